// Appending to a file several programs share: a write that fails part way
// takes nothing away from the file.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "platform/shared_append_file.h"
#include "support/temp_dir.h"

namespace corvalites {
namespace {

// Runs the appends in a child whose file size limit lets only a few bytes
// more in; true when the child saw both appends fail.
bool AppendsFailUnderSizeLimit(const std::filesystem::path& file) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = 24;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
        SharedAppendFile f;
        if (f.Open(file) != SharedAppendFile::Opened::Locked) ::_exit(3);
        const std::string row(100, 'r');
        const bool appended = f.Append(row, false);
        const bool replaced = f.Append(row, true);
        ::_exit(!appended && !replaced ? 0 : 1);
    }
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(SharedAppendFile, AFailedWriteLeavesTheFileAsItWas) {
    testing::TempDir dir;
    const auto file = dir / "db.csv";
    const std::string before = "header\r\nrow 1\r\n";
    testing::WriteBytes(file, {before.begin(), before.end()});
    ASSERT_TRUE(AppendsFailUnderSizeLimit(file));
    EXPECT_EQ(testing::ReadText(file), before);
}

TEST(SharedAppendFile, OneWriterAtATime) {
    testing::TempDir dir;
    SharedAppendFile first, second;
    ASSERT_EQ(first.Open(dir / "db.csv"), SharedAppendFile::Opened::Locked);
    // Another spelling finds the same file.
    EXPECT_EQ(second.Open(dir / "DB.CSV"), SharedAppendFile::Opened::InUse);
    ASSERT_TRUE(first.Append("a\r\n", false));
    first.Close();
    ASSERT_EQ(second.Open(dir / "db.csv"), SharedAppendFile::Opened::Locked);
    EXPECT_TRUE(second.EndsWithLineEnd());
    ASSERT_TRUE(second.Append("b", false));
    EXPECT_FALSE(second.EndsWithLineEnd());
    EXPECT_EQ(second.Size(), 4);
    second.Close();
    EXPECT_EQ(testing::ReadText(dir / "db.csv"), "a\r\nb");
}

}  // namespace
}  // namespace corvalites
