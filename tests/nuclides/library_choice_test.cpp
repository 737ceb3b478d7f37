/*
 * Tests choosing the analysis, peak search and detection limit libraries. ApplyLibraryChoice loads
 * the analysis library and records all three names. It warns about a large library newly put into
 * a search or detection limit role, and it changes no name when the analysis library is refused.
 * OpenAnalysisLibraryFile loads a file picked through the workspace's dialogs. Each test starts
 * with two.lib in every role.
 */
#include "nuclides/library_choice.h"

#include <gtest/gtest.h>

#include "library_fixture.h"
#include "nuclides/library_load.h"

namespace corvalites {
namespace {

using testing::ShellFixture;

// Answers "Select Library" with a file of LIBRARIES, or cancels.
struct ChosenLibrary : FileDialogs {
    // nullopt makes the open dialog read as cancelled; a path makes it read as chosen.
    std::optional<std::filesystem::path> answer;
    std::optional<std::filesystem::path> ChooseSaveFile(const std::string&, const std::string&,
                                                        const std::filesystem::path&,
                                                        const std::string&) override {
        // Every save question is answered as cancelled.
        return std::nullopt;
    }
    std::optional<std::filesystem::path> ChooseOpenFile(const std::string&, const std::string&,
                                                        const std::filesystem::path&,
                                                        const std::string&) override {
        return answer;
    }
};

// LIBRARIES holds a small "two.lib" and "other.lib" and a "big.lib" of more
// than 10000 bytes; "two.lib" is the analysis library in force.
struct ChoiceTest : ::testing::Test {
    // The fixture writes the three libraries and loads two.lib, so each test judges a change
    // against it. The dialogs member outlives nothing the workspace points to, since both live in
    // the fixture.
    ChoiceTest() {
        testing::PutLibrary(f, "two.lib", testing::Bytes(testing::TwoNuclideLibrary()));
        testing::PutLibrary(f, "other.lib", testing::Bytes(testing::TwoNuclideLibrary()));
        NuclideLibrary big;
        for (int i = 0; i < 100; ++i)
            testing::Add(big, testing::Nuclide("N" + std::to_string(i), 1.0f, 'D'),
                         {{100.0f + static_cast<float>(i), 0.5f, 0.0f}});
        testing::PutLibrary(f, "big.lib", testing::Bytes(big));
        f.ws.params.AnalysisLib.set("two.lib");
        f.ws.params.PeakSearchLib.set("two.lib");
        f.ws.params.LODLib.set("two.lib");
        EXPECT_EQ(LoadAnalysisLibrary(f.ws, "two.lib"), 1);
        f.ws.dialogs = &dialogs;
    }
    ShellFixture f;
    ChosenLibrary dialogs;
};

TEST_F(ChoiceTest, ChoiceIsPutInForceAndLargeShortLibrariesAreWarnedAbout) {
    // The order is analysis, peak search, detection limit, as CurrentLibraries reports them back.
    // Only the peak search role warns here: the analysis role takes any size and other.lib is
    // small.
    ASSERT_EQ(ApplyLibraryChoice(f.ws, {"big.lib", "big.lib", "other.lib"}), 1);
    EXPECT_EQ(f.ws.library.name, "big.lib");
    EXPECT_EQ(f.ws.library.nuclideCount(), 100);
    const LibraryChoice now = CurrentLibraries(f.ws);
    EXPECT_EQ(now.analysis, "big.lib");
    EXPECT_EQ(now.peakSearch, "big.lib");
    EXPECT_EQ(now.detectionLimit, "other.lib");
    ASSERT_EQ(f.prompt.prompts().size(), 1u);
    EXPECT_EQ(f.prompt.prompts()[0].text,
              "Warning, this Library seems large for a Peak Search Library");

    f.prompt.Clear();
    ASSERT_EQ(ApplyLibraryChoice(f.ws, {"big.lib", "big.lib", "big.lib"}), 1);
    ASSERT_EQ(f.prompt.prompts().size(), 1u);  // only the changed one is judged
    EXPECT_EQ(f.prompt.prompts()[0].text,
              "Warning, this Library seems large for a Limit of Detection Library");
}

// A cancelled save question or an unreadable library changes no name.
TEST_F(ChoiceTest, RefusedAnalysisLibraryLeavesEveryNameAsItWas) {
    // A modified analysis library first brings up a save question. Cancelling it refuses the whole
    // choice with 0.
    f.ws.library.modified = true;
    f.prompt.Queue(kAnswerCancel);
    EXPECT_EQ(ApplyLibraryChoice(f.ws, {"other.lib", "big.lib", "big.lib"}), 0);
    EXPECT_TRUE(f.prompt.Saw("Save changes to library two.lib ?"));
    f.ws.library.modified = false;

    // An unreadable analysis library also returns 0, and the other two names keep two.lib although
    // big.lib was asked for.
    EXPECT_EQ(ApplyLibraryChoice(f.ws, {"missing.lib", "big.lib", "big.lib"}), 0);
    EXPECT_EQ(f.ws.library.name, "two.lib");
    EXPECT_EQ(f.ws.library.nuclideCount(), 2);
    const LibraryChoice now = CurrentLibraries(f.ws);
    EXPECT_EQ(now.analysis, "two.lib");
    EXPECT_EQ(now.peakSearch, "two.lib");
    EXPECT_EQ(now.detectionLimit, "two.lib");
}

TEST_F(ChoiceTest, OpenAnalysisLibraryLoadsTheChosenFile) {
    EXPECT_EQ(OpenAnalysisLibraryFile(f.ws), 0);  // cancelled
    EXPECT_EQ(f.ws.library.name, "two.lib");

    // A chosen file replaces only the analysis library, and its name is stored without the
    // directory.
    dialogs.answer = f.ws.librariesDir() / "other.lib";
    ASSERT_EQ(OpenAnalysisLibraryFile(f.ws), 1);
    EXPECT_EQ(f.ws.library.name, "other.lib");
    EXPECT_EQ(f.ws.params.AnalysisLib.str(), "other.lib");
    EXPECT_EQ(f.ws.params.PeakSearchLib.str(), "two.lib");
}

}  // namespace
}  // namespace corvalites
