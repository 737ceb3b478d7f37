/*
 * Runs LoadAnalysisLibrary and LibraryReader against files placed in a fixture's LIBRARIES folder.
 * The tests cover a clean load, the nuclide and line limits with their warning, and failures that
 * keep the library already in memory. They also cover a record cut off at the end, the name rules,
 * one-by-one reading and an empty library. The last two check the size warning for short libraries
 * and reading through a working copy when libraries sit on another drive.
 */
#include "nuclides/library_load.h"

#include <gtest/gtest.h>

#include "library_fixture.h"
#include "workspace/library_files.h"
#include "workspace/library_reader.h"

namespace corvalites {
namespace {

using testing::ShellFixture;

TEST(LibraryLoad, LoadsEveryNuclideWithItsLines) {
    ShellFixture f;
    testing::PutLibrary(f, "two.lib", testing::Bytes(testing::TwoNuclideLibrary()));
    EXPECT_EQ(LoadAnalysisLibrary(f.ws, "two.lib"), 1);
    const NuclideLibrary& lib = f.ws.library;
    EXPECT_EQ(lib.name, "two.lib");
    EXPECT_FALSE(lib.modified);
    ASSERT_EQ(lib.nuclideCount(), 2);
    ASSERT_EQ(lib.lineCount(), 3);
    // Loaded names come back padded to 8 characters.
    EXPECT_EQ(lib.records[1].name.str(), "Ba-137m ");
    EXPECT_EQ(lib.lines[2].nuclide, 1);
    EXPECT_FLOAT_EQ(lib.lines[2].energy, 661.657f);
    EXPECT_EQ(f.status.shown.front(), "Reading Analysis Library");
    // A clean load asks the user nothing.
    EXPECT_TRUE(f.prompt.prompts().empty());
}

TEST(LibraryLoad, SixHundredNuclidesLoadTheFirst498AndWarn) {
    ShellFixture f;
    NuclideLibrary big;
    // The file holds 600 one-line nuclides. Only the first kLoadNuclideLimit (498, N0 to N497) are
    // kept and the rest are dropped with a warning, yet the load still returns 1.
    for (int i = 0; i < 600; ++i)
        testing::Add(big, testing::Nuclide("N" + std::to_string(i), 1.0f, 'D'),
                     {{100.0f + static_cast<float>(i), 0.5f, 0.0f}});
    testing::PutLibrary(f, "big.lib", testing::Bytes(big));
    EXPECT_EQ(LoadAnalysisLibrary(f.ws, "big.lib"), 1);
    EXPECT_EQ(f.ws.library.nuclideCount(), kLoadNuclideLimit);
    EXPECT_EQ(f.ws.library.records.back().name.str(), "N497    ");
    EXPECT_TRUE(f.prompt.Saw("Warning - Library was too big"));
}

TEST(LibraryLoad, LineTableStopsAt16382) {
    ShellFixture f;
    NuclideLibrary big;
    const std::vector<StagedLine> lines(200, StagedLine{500.0f, 0.1f, 0.0f});
    for (int i = 0; i < 90; ++i)  // 18000 lines
        AppendNuclide(big, testing::Nuclide("L" + std::to_string(i), 1.0f, 'D'), lines);
    testing::PutLibrary(f, "lines.lib", testing::Bytes(big));
    EXPECT_EQ(LoadAnalysisLibrary(f.ws, "lines.lib"), 1);
    // 81 whole nuclides hold 16200 lines, so the 82nd gets the remaining 182 of the 16382 allowed,
    // and the last 8 nuclides are dropped.
    EXPECT_EQ(f.ws.library.lineCount(), kLoadLineLimit);
    EXPECT_EQ(f.ws.library.nuclideCount(), 82);  // the 82nd lost its last 18 lines
    EXPECT_EQ(LinesOf(f.ws.library, 81).size(), 182u);
    EXPECT_TRUE(f.prompt.Saw("Warning - Library was too big"));
}

// A failed load tells why and leaves the library in memory as it was.
TEST(LibraryLoad, FailuresKeepTheLoadedLibrary) {
    const auto good = testing::Bytes(testing::TwoNuclideLibrary());
    auto tooMany = good;
    // This byte becomes the first nuclide's line count, 201, which is one over the 200 a nuclide
    // may have, as the damaged message states.
    tooMany[8 + 90] = 201;
    struct Case {
        const char* file;
        std::vector<std::uint8_t> bytes;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"text.lib", {'N', 'u', 'c', 'l', 'i', 'd', 'e', 's', '\n'}, "Can only read Binary Files"},
        {"short.lib", {'F', 'F', 'F'}, "Can only read Binary Files"},
        {"damaged.lib", tooMany, "is damaged: nuclide 1 declares 201 lines"},
        {"missing.lib", {}, "Error 2 opening "},
    };
    // Each case starts from a fresh fixture with two.lib loaded and then tries the bad file.
    // missing.lib has no bytes, so no file is written and opening it fails.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ShellFixture f;
        testing::PutLibrary(f, "two.lib", good);
        ASSERT_EQ(LoadAnalysisLibrary(f.ws, "two.lib"), 1);
        if (!c.bytes.empty()) testing::PutLibrary(f, c.file, c.bytes);
        EXPECT_EQ(LoadAnalysisLibrary(f.ws, c.file), 0);
        EXPECT_TRUE(f.prompt.Saw(c.message));
        EXPECT_EQ(f.status.last(), "Failed to Read Analysis Library");
        EXPECT_EQ(f.ws.library.name, "two.lib");
        EXPECT_EQ(f.ws.library.nuclideCount(), 2);
    }
}

TEST(LibraryLoad, RecordCutShortAtTheEndIsLeftOutWithAWarning) {
    ShellFixture f;
    auto bytes = testing::Bytes(testing::TwoNuclideLibrary());
    bytes.resize(bytes.size() - 8 - 4);  // no trailer, half the last line
    testing::PutLibrary(f, "cut.lib", bytes);
    // The load still succeeds with Co-60, which ends before the cut.
    EXPECT_EQ(LoadAnalysisLibrary(f.ws, "cut.lib"), 1);
    EXPECT_EQ(f.ws.library.nuclideCount(), 1);
    EXPECT_TRUE(f.prompt.Saw("ends in the middle of nuclide 2"));
}

TEST(LibraryLoad, NameIsFoundWithoutRegardToCaseButMustBePlain) {
    ShellFixture f;
    testing::PutLibrary(f, "SOIL.LIB", testing::Bytes(testing::TwoNuclideLibrary()));
    // The lookup ignores case, but a name with directory parts is refused with a message.
    EXPECT_EQ(LoadAnalysisLibrary(f.ws, "soil.lib"), 1);
    EXPECT_EQ(LoadAnalysisLibrary(f.ws, "../program/LIBRARIES/SOIL.LIB"), 0);
    EXPECT_TRUE(f.prompt.Saw("should be a plain file name"));
}

TEST(LibraryReader, DeliversNuclidesOneByOne) {
    ShellFixture f;
    testing::PutLibrary(f, "two.lib", testing::Bytes(testing::TwoNuclideLibrary()));
    LibraryReader reader;
    std::vector<std::string> names;
    std::vector<std::size_t> counts;
    // Open and Next return 0 while a record is ready and 1 at the end; record() and lines()
    // describe the current nuclide.
    for (int end = reader.Open(f.ws, "two.lib"); end == 0; end = reader.Next()) {
        names.push_back(reader.record().name.str());
        counts.push_back(reader.lines().size());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Co-60   ", "Ba-137m "}));
    EXPECT_EQ(counts, (std::vector<std::size_t>{2, 1}));
    EXPECT_FALSE(reader.failed());
    EXPECT_EQ(reader.Next(), 1);  // stays at the end

    // A second open starts again from the first nuclide.
    EXPECT_EQ(reader.Open(f.ws, "two.lib"), 0);
    EXPECT_EQ(reader.record().name.str(), "Co-60   ");
    // After Close, Next reports the end.
    reader.Close();
    EXPECT_EQ(reader.Next(), 1);
}

TEST(LibraryReader, EmptyLibraryEndsWithoutError) {
    ShellFixture f;
    testing::PutLibrary(f, "empty.lib", testing::Bytes(NuclideLibrary{}));
    LibraryReader reader;
    // An empty library reaches the end at once without setting failed(), and loading it succeeds
    // with no nuclides.
    EXPECT_EQ(reader.Open(f.ws, "empty.lib"), 1);
    EXPECT_FALSE(reader.failed());
    EXPECT_EQ(LoadAnalysisLibrary(f.ws, "empty.lib"), 1);
    EXPECT_EQ(f.ws.library.nuclideCount(), 0);
}

// A library on another drive is read through "templib.$$$" in the working
// directory, which is left in place.
TEST(LibraryFiles, OtherDriveReadsThroughTheWorkingCopy) {
    ShellFixture f;
    const auto bytes = testing::Bytes(testing::TwoNuclideLibrary());
    testing::PutLibrary(f, "two.lib", bytes);
    EXPECT_FALSE(LibrariesOnOtherDrive(f.ws));  // both lie in one scratch directory
    // true sends the read through the other-drive path. The bytes come back unchanged and the copy
    // stays in the working directory.
    const auto read = ReadLibraryBytes(f.ws, "two.lib", true);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, bytes);
    EXPECT_EQ(testing::ReadBytes(f.ws.workingDir / kLibraryCopyName), bytes);

    // When the copy cannot be made the read fails with its message.
    std::filesystem::remove(f.ws.workingDir / kLibraryCopyName);
    // A directory under the copy's name stops the copy from being written, so the read returns
    // nothing and reports the error.
    std::filesystem::create_directory(f.ws.workingDir / kLibraryCopyName);
    EXPECT_FALSE(ReadLibraryBytes(f.ws, "two.lib", true).has_value());
    EXPECT_TRUE(f.prompt.Saw("Error creating "));
}

}  // namespace
}  // namespace corvalites

namespace corvalites {
namespace {

TEST(LibraryFiles, LargeShortLibrariesAreWarnedAbout) {
    testing::ShellFixture f;
    // The two sizes straddle the threshold: 10000 bytes pass silently and 10001 warn. A missing
    // file gives neither a warning nor a prompt, and each kind of short library has its own
    // wording.
    testing::PutLibrary(f, "small.lib", std::vector<std::uint8_t>(10000, 0));
    testing::PutLibrary(f, "large.lib", std::vector<std::uint8_t>(10001, 0));
    EXPECT_FALSE(WarnIfLibraryLarge(f.ws, "small.lib", ShortLibrary::PeakSearch));
    EXPECT_FALSE(WarnIfLibraryLarge(f.ws, "absent.lib", ShortLibrary::PeakSearch));
    EXPECT_TRUE(f.prompt.prompts().empty());
    EXPECT_TRUE(WarnIfLibraryLarge(f.ws, "large.lib", ShortLibrary::PeakSearch));
    EXPECT_TRUE(f.prompt.Saw("Warning, this Library seems large for a Peak Search Library"));
    EXPECT_TRUE(WarnIfLibraryLarge(f.ws, "large.lib", ShortLibrary::DetectionLimit));
    EXPECT_TRUE(f.prompt.Saw("Warning, this Library seems large for a Limit of Detection Library"));
}

}  // namespace
}  // namespace corvalites
