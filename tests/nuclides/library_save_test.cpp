/*
 * Checks writing libraries back to LIBRARIES through SaveLibrary, SaveLibraryAs, ConfirmDiscard,
 * WriteLibraryBytes and SelectLibrary. Each runs against a fixture whose file dialogues and
 * prompts answer from queues. Most tests reload the saved file with LoadAnalysisLibrary or compare
 * its bytes with a fresh encode. That way they check both the file on disk and the state left in
 * memory.
 */
#include "nuclides/library_save.h"

#include <gtest/gtest.h>

#include <deque>

#include "library_fixture.h"
#include "nuclides/library_load.h"
#include "platform/file_io.h"
#include "support/queued_file_dialogs.h"
#include "workspace/library_files.h"

namespace corvalites {
namespace {

using testing::ShellFixture;

// Points the workspace at the queued dialogues. The dialogs member is built before the constructor
// body runs, so the pointer stays valid for the fixture's lifetime.
struct SaveFixture : ShellFixture {
    SaveFixture() { ws.dialogs = &dialogs; }
    testing::QueuedFileDialogs dialogs;
};

TEST(LibrarySave, SortsEachNuclidesLinesAndKeepsNuclideOrder) {
    SaveFixture f;
    NuclideLibrary& lib = f.ws.library;
    lib.name = "mixed.lib";
    lib.modified = true;
    // Both nuclides get their lines out of order, and their names out of alphabetical order, so
    // the test can tell which order saving changes.
    testing::Add(lib, testing::Nuclide("Zz-1", 1.0f, 'D'),
                 {{900.0f, 0.1f, 0}, {100.0f, 0.2f, 0}, {500.0f, 0.3f, 0}});
    testing::Add(lib, testing::Nuclide("Aa-2", 1.0f, 'D'), {{50.0f, 0.4f, 0}, {40.0f, 0.5f, 0}});
    EXPECT_EQ(SaveLibrary(f.ws), 1);
    EXPECT_FALSE(lib.modified);
    // Sorted in memory too, with emission and uncertainty moved along.
    EXPECT_FLOAT_EQ(lib.lines[0].energy, 100.0f);
    EXPECT_FLOAT_EQ(lib.lines[0].emission, 0.2f);

    ASSERT_EQ(LoadAnalysisLibrary(f.ws, "mixed.lib"), 1);
    std::vector<float> energies;
    for (const GammaLine& l : f.ws.library.lines) energies.push_back(l.energy);
    // Each nuclide's lines come back ascending by energy, while Zz-1 stays before Aa-2.
    EXPECT_EQ(energies, (std::vector<float>{100, 500, 900, 40, 50}));
    EXPECT_EQ(f.ws.library.records[0].name.str(), "Zz-1    ");
}

TEST(LibrarySave, OldestVersionLoadsAndSavesAsCurrent) {
    SaveFixture f;
    testing::PutLibrary(
        f, "old.lib",
        testing::OldLibraryBytes(LibraryVersion::Oldest,
                                 {{"CO-60",
                                   "Cobalt",
                                   "",
                                   5.27f,
                                   'Y',
                                   0.0f,
                                   {{1332.5f, 0.9998f, 0}, {1173.2f, 0.9985f, 0}}}}));
    ASSERT_EQ(LoadAnalysisLibrary(f.ws, "old.lib"), 1);
    const NuclideRecord before = f.ws.library.records[0];
    // The oldest version has no data source, so the loader fills the 30-character field with
    // spaces.
    EXPECT_EQ(before.dataSource.str(), std::string(30, ' '));
    ASSERT_EQ(SaveLibrary(f.ws), 1);
    EXPECT_EQ(LibraryVersionOf(testing::ReadBytes(f.ws.librariesDir() / "old.lib")),
              LibraryVersion::Current);
    ASSERT_EQ(LoadAnalysisLibrary(f.ws, "old.lib"), 1);
    // Reloading the current-version file gives an identical record. Its lines now start with
    // 1173.2 because saving sorted them.
    EXPECT_EQ(f.ws.library.records[0], before);
    EXPECT_FLOAT_EQ(f.ws.library.lines[0].energy, 1173.2f);
}

TEST(LibrarySave, WithoutANameAsksForOne) {
    SaveFixture f;
    testing::Add(f.ws.library, testing::Nuclide("K-40", 1.25e9f, 'Y'), {{1460.8f, 0.1066f, 0}});
    f.ws.library.modified = true;
    // With no name yet, the queued path answers the save dialogue. Its file name "Soil.LIB" is
    // kept as "Soil.lib".
    f.dialogs.answers.push_back("/somewhere/else/Soil.LIB");
    EXPECT_EQ(SaveLibrary(f.ws), 1);
    EXPECT_EQ(f.dialogs.lastTitle, "Save current Library");
    EXPECT_EQ(f.dialogs.lastFilter, "Libraries (*.lib)");
    EXPECT_EQ(f.dialogs.lastStartDir, f.ws.librariesDir());
    // Saved in LIBRARIES whatever directory was chosen, with ".lib".
    EXPECT_EQ(f.ws.library.name, "Soil.lib");
    EXPECT_TRUE(FileExists(f.ws.librariesDir() / "Soil.lib"));
    EXPECT_FALSE(f.ws.library.modified);
}

TEST(LibrarySave, SaveAsRules) {
    struct Case {
        const char* what;
        const char* chosen;  // empty: the dialogue is cancelled
        int answer;          // to "Update the Library ... ?"
        int result;
        const char* name;  // the library's name afterwards
        const char* message;
    };
    // Only a wrong extension is refused, and a missing one gets ".lib". An existing file is
    // overwritten only after Yes to the update question, and a cancelled dialogue changes nothing.
    // Every refusal leaves the name first.lib.
    const std::vector<Case> cases = {
        {"other extension", "soil.txt", 0, 0, "first.lib", "The extension 'lib' should be used"},
        {"no extension", "soil", 0, 1, "soil.lib", nullptr},
        {"existing, No", "two.lib", kAnswerNo, 0, "first.lib", "Update the Library two.lib ?"},
        {"existing, Yes", "two.lib", kAnswerYes, 1, "two.lib", "A Library with this name"},
        {"cancelled", "", 0, 0, "first.lib", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SaveFixture f;
        testing::PutLibrary(f, "two.lib", testing::Bytes(testing::TwoNuclideLibrary()));
        testing::Add(f.ws.library, testing::Nuclide("K-40", 1.0f, 'Y'), {{1460.8f, 0.1f, 0}});
        f.ws.library.name = "first.lib";
        // An empty choice queues no dialogue answer, which stands for cancelling. An answer of 0
        // queues no prompt reply, because no question is expected.
        if (*c.chosen) f.dialogs.answers.push_back(c.chosen);
        if (c.answer) f.prompt.Queue(c.answer);
        EXPECT_EQ(SaveLibraryAs(f.ws), c.result);
        EXPECT_EQ(f.ws.library.name, c.name);
        if (c.message) {
            EXPECT_TRUE(f.prompt.Saw(c.message));
        }
        // A successful save writes exactly what encoding the in-memory library gives, under its
        // new name.
        if (c.result) {
            EXPECT_EQ(testing::ReadBytes(f.ws.librariesDir() / c.name),
                      testing::Bytes(f.ws.library));
        } else {  // nothing was overwritten
            EXPECT_EQ(testing::ReadBytes(f.ws.librariesDir() / "two.lib"),
                      testing::Bytes(testing::TwoNuclideLibrary()));
        }
    }
}

TEST(LibrarySave, ConfirmDiscard) {
    struct Case {
        int answer;
        int result;
        bool saved;
    };
    // Yes saves and clears modified, No clears it without writing, and Cancel returns 0 and leaves
    // the library modified. Exactly one Yes/No/Cancel prompt appears in each case.
    for (const Case c :
         {Case{kAnswerYes, 1, true}, Case{kAnswerNo, 1, false}, Case{kAnswerCancel, 0, false}}) {
        SCOPED_TRACE(c.answer);
        SaveFixture f;
        f.ws.library = testing::TwoNuclideLibrary();
        f.ws.library.modified = true;
        f.prompt.Queue(c.answer);
        EXPECT_EQ(ConfirmDiscard(f.ws), c.result);
        ASSERT_EQ(f.prompt.prompts().size(), 1u);
        EXPECT_EQ(f.prompt.prompts()[0].text, "Save changes to library two.lib ?");
        EXPECT_EQ(f.prompt.prompts()[0].caption, "The Library has been modified");
        EXPECT_EQ(f.prompt.prompts()[0].style, kYesNoCancel);
        EXPECT_EQ(f.ws.library.modified, c.result == 0);
        EXPECT_EQ(FileExists(f.ws.librariesDir() / "two.lib"), c.saved);
    }
    // Nothing to save: no question.
    SaveFixture f;
    EXPECT_EQ(ConfirmDiscard(f.ws), 1);
    EXPECT_TRUE(f.prompt.prompts().empty());
}

TEST(LibrarySave, FailedSaveKeepsChangesAndTheFile) {
    SaveFixture f;
    testing::PutLibrary(f, "two.lib", testing::Bytes(testing::TwoNuclideLibrary()));
    f.ws.library = testing::TwoNuclideLibrary();
    f.ws.library.modified = true;
    // A nuclide with 201 lines makes the save refuse, and two.lib keeps its old bytes.
    AppendNuclide(f.ws.library, testing::Nuclide("Big", 1.0f, 'D'),
                  std::vector<StagedLine>(201, StagedLine{100.0f, 0.01f, 0.0f}));
    EXPECT_EQ(SaveLibrary(f.ws), 0);
    EXPECT_TRUE(f.prompt.Saw("Nuclide Big has more than 200 lines"));
    EXPECT_TRUE(f.ws.library.modified);
    EXPECT_EQ(testing::ReadBytes(f.ws.librariesDir() / "two.lib"),
              testing::Bytes(testing::TwoNuclideLibrary()));

    // A Yes to the discard question whose save fails abandons the operation.
    f.prompt.Queue(kAnswerYes);
    EXPECT_EQ(ConfirmDiscard(f.ws), 0);

    // Without the LIBRARIES folder the file cannot be opened, so the save fails with that message.
    std::filesystem::remove_all(f.ws.librariesDir());
    f.ws.library = testing::TwoNuclideLibrary();
    EXPECT_EQ(SaveLibrary(f.ws), 0);
    EXPECT_TRUE(f.prompt.Saw("Error opening "));
}

// On another drive the library is written to "templib.$$$" first and then
// copied over the file in LIBRARIES.
TEST(LibrarySave, OtherDriveWritesThroughTheWorkingCopy) {
    SaveFixture f;
    const auto bytes = testing::Bytes(testing::TwoNuclideLibrary());
    // true sends the write through the other-drive path, and afterwards the working copy and the
    // LIBRARIES file hold the same bytes.
    ASSERT_TRUE(WriteLibraryBytes(f.ws, "two.lib", bytes, true));
    EXPECT_EQ(testing::ReadBytes(f.ws.workingDir / kLibraryCopyName), bytes);
    EXPECT_EQ(testing::ReadBytes(f.ws.librariesDir() / "two.lib"), bytes);
}

TEST(LibrarySave, SelectLibraryReturnsTheFileName) {
    SaveFixture f;
    f.dialogs.answers.push_back(f.ws.librariesDir() / "Air.lib");
    // The dialogue's full path is cut down to its file name.
    EXPECT_EQ(SelectLibrary(f.ws, "Soil.lib"), "Air.lib");
    EXPECT_EQ(f.dialogs.lastTitle, "Select Library");
    EXPECT_EQ(f.dialogs.lastFilter, "Libraries (*.*)");
    // With no answer queued the dialogue counts as cancelled, and the result is empty.
    EXPECT_FALSE(SelectLibrary(f.ws, "Soil.lib").has_value());
}

}  // namespace
}  // namespace corvalites
