/*
 * Checks TempFile, a scratch file that either has a name or none. A named file replaces any
 * leftover at its path, takes arbitrary bytes, and is readable by name while open with mode 0600.
 * It can be truncated, and it goes with whichever object owns it after a move. Creation refuses a
 * symbolic link or a missing directory, and closing never removes a file that has since taken its
 * name.
 */
#include "platform/temp_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/test_support.h"

namespace corvalites {
namespace {

namespace fs = std::filesystem;
using testing_support::ScratchDir;

// A failed read becomes "<failed>", so it shows up as a mismatch rather than as an empty result.
std::string AsText(const std::optional<std::vector<std::uint8_t>>& bytes) {
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<failed>");
}

TEST(TempFile, NamedFileLivesUntilClosed) {
    ScratchDir dir;
    const fs::path name = dir / "tempfile.$$$";
    testing_support::WriteText(name, "stale content of a crashed run");
    {
        auto file = TempFile::Create(name);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->path(), name);
        EXPECT_EQ(AsText(file->ReadAll()), "") << "a leftover is replaced, not reused";
        ASSERT_TRUE(file->Write("line 1\r\n"));
        // The explicit length of 2 keeps the NUL byte, so 8 + 2 = 10 bytes are expected.
        ASSERT_TRUE(file->Write(std::string_view("\0\xFF", 2)));
        EXPECT_EQ(AsText(file->ReadAll()), std::string("line 1\r\n\0\xFF", 10));
        EXPECT_EQ(testing_support::ReadText(name), std::string("line 1\r\n\0\xFF", 10))
            << "readable by name while open";
        struct stat st {};
        ASSERT_EQ(::stat(name.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);

        ASSERT_TRUE(file->Truncate());
        ASSERT_TRUE(file->Write("b"));
        EXPECT_EQ(AsText(file->ReadAll()), "b");

        // The move hands the file to moved, so closing the moved-from object must not remove it.
        TempFile moved = std::move(*file);
        file->Close();  // moved-from: owns nothing
        EXPECT_TRUE(fs::exists(name));
        EXPECT_TRUE(moved.is_open());
    }
    EXPECT_FALSE(fs::exists(name)) << "removed when its owner goes";
}

TEST(TempFile, NeverFollowsALinkOrRemovesAnotherFile) {
    ScratchDir dir;
    testing_support::WriteText(dir / "precious", "keep");
    fs::create_symlink(dir / "precious", dir / "temptext.$$$");
    std::string error;
    EXPECT_FALSE(TempFile::Create(dir / "temptext.$$$", &error));
    EXPECT_NE(error.find("temptext.$$$"), std::string::npos) << error;
    EXPECT_EQ(testing_support::ReadText(dir / "precious"), "keep");

    auto file = TempFile::Create(dir / "tempfile.$$$");
    ASSERT_TRUE(file);
    // The name now points to a different file, which Close must leave in place.
    fs::remove(dir / "tempfile.$$$");
    testing_support::WriteText(dir / "tempfile.$$$", "someone else's");
    file->Close();
    EXPECT_EQ(testing_support::ReadText(dir / "tempfile.$$$"), "someone else's");
    EXPECT_FALSE(file->Write("x")) << "closed";

    EXPECT_FALSE(TempFile::Create(dir / "missing" / "tempfile.$$$"));
}

TEST(TempFile, UnnamedFileLeavesNoName) {
    ScratchDir dir;
    auto file = TempFile::CreateUnnamed(dir.path());
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->path().empty());
    // No entry appears in the directory at any point.
    EXPECT_TRUE(fs::is_empty(dir.path()));
    ASSERT_TRUE(file->Write("scratch"));
    EXPECT_EQ(AsText(file->ReadAll()), "scratch");
    file->Close();
    EXPECT_FALSE(file->is_open());
    EXPECT_TRUE(fs::is_empty(dir.path()));

    std::string error;
    EXPECT_FALSE(TempFile::CreateUnnamed(dir / "missing", &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace corvalites
