/*
 * Tests how stored Windows-style directory strings become Linux paths through a drive map. It also
 * tests how CheckDirectory answers for existing, missing, uncreatable and drive-letter
 * directories. CheckDirectory reads its map from the CORVALITES_DRIVE_MAP environment variable, so
 * the test that sets it unsets it again.
 */
#include "platform/stored_paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "analysis/parameters/defaults_load.h"
#include "support/shell_fixture.h"

namespace corvalites {
namespace {

namespace fs = std::filesystem;

TEST(StoredPaths, WindowsDirectoriesBecomeLinuxPaths) {
    const fs::path work = "/work/lab";
    // Entries are letter=path pairs split by semicolons. As the D:\x case shows, drive D is still
    // mapped despite the spaces around d and /mnt/d and the lower-case letter.
    const std::string map = "C:=/srv/data; d = /mnt/d ;E=/media/usb";
    struct Case {
        const char* stored;
        std::optional<fs::path> expected;
    };
    // Blank, "." and empty strings give the working directory. Relative paths are joined to it
    // with .. collapsed, an absolute path is kept, and a drive not in the map gives nullopt.
    const Case cases[] = {
        {"C:\\DATA\\", fs::path("/srv/data/DATA")},
        {"c:\\Spectra\\2024", fs::path("/srv/data/Spectra/2024")},
        {"C:", fs::path("/srv/data")},
        {"C:\\", fs::path("/srv/data")},
        {"D:\\x", fs::path("/mnt/d/x")},
        {"E:", fs::path("/media/usb")},
        {"F:\\DATA", std::nullopt},
        {"", work},
        {"   ", work},
        {".", work},
        {"spectra\\..\\other\\", work / "other"},
        {"spectra\\old", work / "spectra/old"},
        {"/abs/dir", fs::path("/abs/dir")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(StoredDirectoryToPath(c.stored, work, map), c.expected);
    }
    EXPECT_EQ(StoredDirectoryToPath("C:\\DATA", work, ""), std::nullopt);
    // Entries without =, without a letter, or with two letters are skipped, so X finds no root.
    EXPECT_EQ(MappedDriveRoot('X', "garbage;X;=/a;XY=/b"), std::nullopt);
}

class CheckDirectoryTest : public ::testing::Test {
  protected:
    testing::ShellFixture f;
};

TEST_F(CheckDirectoryTest, AnExistingDirectoryPassesSilently) {
    EXPECT_EQ(CheckDirectory(f.ws, false, f.ws.workingDir.string()), 1);
    EXPECT_EQ(CheckDirectory(f.ws, false, ""), 1);
    EXPECT_TRUE(f.prompt.prompts().empty());
}

TEST_F(CheckDirectoryTest, AMissingLocalDirectoryIsCreatedWhenTheUserAgrees) {
    const fs::path dir = f.ws.workingDir / "new" / "spectra";
    f.prompt.Queue(kAnswerNo);
    EXPECT_EQ(CheckDirectory(f.ws, false, dir.string()), 0);
    EXPECT_FALSE(fs::exists(dir));
    const auto& ask = f.prompt.prompts().back();
    EXPECT_EQ(ask.text, "Create a new Directory:- " + dir.string() + " ?");
    EXPECT_EQ(ask.caption, "Could not access this Directory");
    EXPECT_EQ(ask.defaultButton, kAnswerYes);

    f.prompt.Queue(kAnswerYes);
    // The relative backslash form names the same directory, resolved against the working
    // directory.
    EXPECT_EQ(CheckDirectory(f.ws, false, "new\\spectra"), 1);
    EXPECT_TRUE(fs::is_directory(dir));
}

TEST_F(CheckDirectoryTest, CreationFailureIsReported) {
    testing::WriteBytes(f.ws.workingDir / "plainfile", {1});
    // A plain file stands where a parent directory is needed, so creation fails after the Yes.
    const fs::path dir = f.ws.workingDir / "plainfile" / "sub";
    f.prompt.Queue(kAnswerYes);
    EXPECT_EQ(CheckDirectory(f.ws, false, dir.string()), 0);
    EXPECT_EQ(f.prompt.prompts().back().text, "Could not Create Directory:- " + dir.string());
    EXPECT_EQ(f.prompt.prompts().back().style, kOk | kIconWarning);
}

TEST_F(CheckDirectoryTest, AnUnmappedDriveLetterFails) {
    ::unsetenv("CORVALITES_DRIVE_MAP");
    EXPECT_EQ(CheckDirectory(f.ws, true, "C:\\DATA\\"), 0);
    EXPECT_EQ(f.prompt.prompts().back().text,
              "Could not Access Directory:- C:\\DATA\\, (The Drive letter should be specified "
              "to create a Directory)");

    const std::string map = "C:=" + f.ws.workingDir.string();
    ::setenv("CORVALITES_DRIVE_MAP", map.c_str(), 1);
    fs::create_directory(f.ws.workingDir / "DATA");
    EXPECT_EQ(CheckDirectory(f.ws, true, "C:\\DATA\\"), 1);
    ::unsetenv("CORVALITES_DRIVE_MAP");
}

}  // namespace
}  // namespace corvalites
