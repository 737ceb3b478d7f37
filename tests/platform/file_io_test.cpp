/*
 * Tests the file helpers against real files in a scratch directory. FindFile and ReadWholeFile
 * look names up exactly first, then in any letter case, and ReadWholeFile refuses anything that is
 * not a regular file. Temporaries made by CreateTemporaryBeside must match IsTemporaryName, which
 * rejects near-misses. WriteFileAtomically must create a file, replace it while keeping its mode,
 * and leave no temporaries. When it fails part way or at the rename, the old file stays as it was.
 */
#include "platform/file_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>

#include "platform/test_support.h"

namespace corvalites {
namespace {

namespace fs = std::filesystem;
using testing_support::ScratchDir;

// Copies byte for byte, so a string built with an explicit length keeps its embedded NUL.
std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// Sorted so the comparison does not depend on directory order; used to prove no temporaries were
// left behind.
std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(FindFile, ExactNameFirstThenAnyLetterCase) {
    ScratchDir dir;
    testing_support::WriteText(dir / "Normal.000", "n");
    testing_support::WriteText(dir / "DET_01.CAL", "c");
    testing_support::WriteText(dir / "det_02.cal", "lower");
    testing_support::WriteText(dir / "DET_02.CAL", "upper");
    // Two files that differ only in case are each found by their exact name. Otherwise any case
    // matches, as "NORMAL.000" finds "Normal.000". A different digit or a shorter name finds
    // nothing.
    const struct {
        const char* asked;
        const char* found;  // nullptr: not found
    } cases[] = {
        {"Normal.000", "Normal.000"}, {"NORMAL.000", "Normal.000"}, {"normal.000", "Normal.000"},
        {"Det_01.cal", "DET_01.CAL"}, {"det_02.cal", "det_02.cal"}, {"DET_02.CAL", "DET_02.CAL"},
        {"Normal.001", nullptr},      {"Normal.00", nullptr},
    };
    for (const auto& c : cases) {
        const auto found = FindFile(dir / c.asked);
        if (c.found) {
            ASSERT_TRUE(found) << c.asked;
            EXPECT_EQ(*found, dir / c.found) << c.asked;
        } else {
            EXPECT_FALSE(found) << c.asked;
        }
    }
    // A missing directory on the way gives an empty result, not an exception.
    EXPECT_FALSE(FindFile(dir / "missing" / "Normal.000"));

    // Reading goes through the same case-insensitive lookup, so "nOrMaL.000" reads the one byte of
    // Normal.000.
    const auto bytes = ReadWholeFile(dir / "nOrMaL.000");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, Bytes("n"));
    EXPECT_FALSE(ReadWholeFile(dir / "absent.dat"));
}

// A directory where a file is expected, or a device, is a failed read, not an
// exception that ends the program.
TEST(FileIo, ReadingWhatIsNotARegularFileFails) {
    ScratchDir dir;
    std::filesystem::create_directory(dir / "X.dat");
    EXPECT_FALSE(ReadWholeFile(dir / "X.dat"));
    EXPECT_FALSE(ReadWholeFile(dir / "x.DAT"));  // found by its letter case, still a directory
    EXPECT_FALSE(ReadWholeFile("/dev/zero"));
    EXPECT_FALSE(ReadWholeFile("/dev/null"));
    // A FIFO without a writer would block the open itself for ever.
    ASSERT_EQ(::mkfifo((dir / "template.tpl").c_str(), 0600), 0);
    EXPECT_FALSE(ReadWholeFile(dir / "template.tpl"));
}

// Our temporary names, and what is not one of them (a user's hidden files).
TEST(FileIo, TemporaryNamesAreRecognisedExactly) {
    ScratchDir dir;
    std::filesystem::path made;
    // Returns an open descriptor, which the caller closes, and stores the name it made in made.
    const int fd = CreateTemporaryBeside(dir / "Main Report.txt", &made);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_TRUE(IsTemporaryName(made.filename().string())) << made;
    // Accepted: a leading dot, the target's name, a dot, six letters or digits, then ".$$$".
    // Rejected: no leading dot, an empty name, five characters, a dash among them, no suffix.
    for (const char* name : {".Main Report.txt.a1B2c3.$$$", ".x.000000.$$$"})
        EXPECT_TRUE(IsTemporaryName(name)) << name;
    for (const char* name : {".bashrc.backup", "Main Report.txt.a1B2c3.$$$", "..a1B2c3.$$$",
                             ".x.a1B2c.$$$", ".x.a1B2c-.$$$", ".x.a1B2c3", "user.$$$"})
        EXPECT_FALSE(IsTemporaryName(name)) << name;
}

TEST(FileIo, ExistenceIsByKind) {
    ScratchDir dir;
    testing_support::WriteText(dir / "f", "x");
    EXPECT_TRUE(FileExists(dir / "f"));
    // Existence is by kind: a directory is not a file, and a file is not a directory.
    EXPECT_FALSE(FileExists(dir.path()));
    EXPECT_FALSE(FileExists(dir / "g"));
    EXPECT_TRUE(DirectoryExists(dir.path()));
    EXPECT_FALSE(DirectoryExists(dir / "f"));

    const std::time_t when = 1'000'000'000;
    // The seconds are set exactly, with zero nanoseconds, so LastWriteTime can be compared with
    // equality; a missing file gives an empty result.
    const timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "f").c_str(), times, 0), 0);
    EXPECT_EQ(LastWriteTime(dir / "f"), when);
    EXPECT_FALSE(LastWriteTime(dir / "g"));

    // Only A to Z change; the two bytes above ASCII pass through unchanged.
    EXPECT_EQ(ToLowerAscii("ABC.Dat \xC4\xE4"), "abc.dat \xC4\xE4");
}

TEST(WriteFileAtomically, WritesNewAndReplacesKeepingPermissions) {
    ScratchDir dir;
    const fs::path target = dir / "Det_01.cal";
    ASSERT_TRUE(WriteFileAtomically(target, Bytes("first")));
    EXPECT_EQ(testing_support::ReadText(target), "first");

    // The mode is set before the replacement, and the stat below shows the new file carries 0640.
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    ASSERT_TRUE(WriteFileAtomically(target, Bytes(std::string("sec\0nd", 6))));
    EXPECT_EQ(testing_support::ReadText(target), std::string("sec\0nd", 6));
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // An empty buffer gives a zero-length file, not a failure.
    ASSERT_TRUE(WriteFileAtomically(target, {}));
    EXPECT_EQ(fs::file_size(target), 0u);
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"Det_01.cal"}) << "no temporaries left";
}

TEST(WriteFileAtomically, FailureKeepsTheOldFile) {
    ScratchDir dir;
    const fs::path target = dir / "Normal.000";
    testing_support::WriteText(target, "old record");

    // A missing parent directory fails without touching the existing target.
    EXPECT_FALSE(WriteFileAtomically(dir / "missing" / "Normal.000", Bytes("new")));

    // A disk that fills up half way: the file-size limit makes write fail.
    testing_support::Child child([&] {
        // With SIGXFSZ ignored, going over the size limit makes write return an error instead of
        // killing the child.
        std::signal(SIGXFSZ, SIG_IGN);
        // Four bytes cannot hold the 24-byte record. Exit 0 means the write reported failure, 1
        // that it claimed success, and 2 that the limit could not be set.
        const rlimit limit{4, 4};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
        return WriteFileAtomically(target, Bytes("a much longer new record")) ? 1 : 0;
    });
    EXPECT_EQ(child.Wait(5000), 0);
    // The failed write never reached the rename, so the target still holds its old text.
    EXPECT_EQ(testing_support::ReadText(target), "old record");

    // A directory in the way of the rename.
    fs::create_directory(dir / "sub");
    // The rename onto a directory fails, the directory survives, and the temporary is removed.
    EXPECT_FALSE(WriteFileAtomically(dir / "sub", Bytes("new")));
    EXPECT_TRUE(fs::is_directory(dir / "sub"));
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"Normal.000", "sub"}))
        << "no temporaries left";
}

}  // namespace
}  // namespace corvalites
