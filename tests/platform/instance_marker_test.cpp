#include "platform/instance_marker.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>

#include <functional>

#include "platform/test_support.h"

namespace corvalites {
namespace {

namespace fs = std::filesystem;
using testing_support::Child;
using testing_support::Pipe;
using testing_support::ScratchDir;

constexpr const char* kFlag = "activeflag.$$$";

TEST(ProveWriteAccess, CreatesAndRemovesItsFile) {
    ScratchDir dir;
    EXPECT_TRUE(ProveWriteAccess(dir.path(), "templib.$$$"));
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(ProveWriteAccess, LeftoverOfTheSameNameNeitherBlocksNorIsTouched) {
    ScratchDir dir;
    testing_support::WriteText(dir / "templib.$$$", "left by a crashed copy");
    EXPECT_TRUE(ProveWriteAccess(dir.path(), "templib.$$$"));
    EXPECT_EQ(testing_support::ReadText(dir / "templib.$$$"), "left by a crashed copy");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(ProveWriteAccess, FailsWhereNoFileCanBeMade) {
    ScratchDir dir;
    testing_support::WriteText(dir / "plain", "a file, not a directory");
    // Root ignores permission bits, so the failures used are structural.
    EXPECT_FALSE(ProveWriteAccess(dir / "missing", "templib.$$$"));
    EXPECT_FALSE(ProveWriteAccess(dir / "plain", "templib.$$$"));
}

bool Took(FlagAttempt attempt) {
    return attempt == FlagAttempt::Taken;
}

TEST(ActiveFlag, SecondCopyIsRefusedWhileTheFirstLives) {
    ScratchDir dir;
    const fs::path flag = dir / kFlag;
    Pipe ready;
    Pipe release;
    Child holder([&] {
        ActiveFlag mine;
        if (!Took(mine.Acquire(flag))) return 1;
        ready.Send('+');
        if (release.Receive(10000) != 'x') return 2;
        mine.Release();
        return 0;
    });
    ASSERT_EQ(ready.Receive(5000), '+');

    ActiveFlag second;
    EXPECT_FALSE(Took(second.Acquire(flag)));
    EXPECT_FALSE(second.held());
    EXPECT_TRUE(fs::exists(flag)) << "a refused copy must leave the holder's file alone";

    release.Send('x');
    ASSERT_EQ(holder.Wait(5000), 0);
    EXPECT_FALSE(fs::exists(flag)) << "Release deletes the flag";

    EXPECT_TRUE(Took(second.Acquire(flag)));
    EXPECT_TRUE(second.held());
    second.Release();
    EXPECT_FALSE(second.held());
    EXPECT_FALSE(fs::exists(flag));
}

TEST(ActiveFlag, FlagOfAKilledCopyIsTakenOver) {
    ScratchDir dir;
    const fs::path flag = dir / kFlag;
    Pipe ready;
    Child holder([&] {
        ActiveFlag mine;
        if (!Took(mine.Acquire(flag))) return 1;
        ready.Send('+');
        ::pause();  // until killed
        return 0;
    });
    ASSERT_EQ(ready.Receive(5000), '+');
    ActiveFlag other;
    EXPECT_FALSE(Took(other.Acquire(flag)));

    EXPECT_EQ(holder.Kill(), 128 + SIGKILL);
    ASSERT_TRUE(fs::exists(flag)) << "a killed copy cannot clean up";
    EXPECT_TRUE(Took(other.Acquire(flag)));
    {
        ActiveFlag moved(std::move(other));
        EXPECT_FALSE(other.held());
        EXPECT_TRUE(moved.held());
        other.Release();  // nothing to release: the file stays
        EXPECT_TRUE(fs::exists(flag));
    }
    EXPECT_FALSE(fs::exists(flag)) << "the destructor releases";
}

TEST(ActiveFlag, TwoHoldersInOneProcessExcludeEachOther) {
    // Process-owned locks would let a second descriptor of the same process
    // "acquire" again, and closing it would silently drop the first lock.
    ScratchDir dir;
    const fs::path flag = dir / kFlag;
    ActiveFlag first;
    ASSERT_TRUE(Took(first.Acquire(flag)));
    {
        ActiveFlag second;
        EXPECT_FALSE(Took(second.Acquire(flag)));
    }
    Child probe([&] {
        ActiveFlag other;
        return Took(other.Acquire(flag)) ? 1 : 0;
    });
    EXPECT_EQ(probe.Wait(5000), 0) << "the first holder must still hold its lock";
}

TEST(ActiveFlag, CopiesRacingForTheFlagNeverHoldItTogether) {
    // A copy that opened the flag just before its holder deleted it must not
    // count a lock on the deleted file as holding the flag.
    ScratchDir dir;
    const fs::path flag = dir / kFlag;
    const fs::path inside = dir / "inside";
    auto contend = [&] {
        int held = 0;
        for (int i = 0; i < 3000 && held < 150; ++i) {
            ActiveFlag mine;
            if (!Took(mine.Acquire(flag))) continue;
            ++held;
            const int fd = ::open(inside.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0644);
            if (fd < 0) return 1;  // someone else holds it too
            ::close(fd);
            ::unlink(inside.c_str());
        }
        return 0;
    };
    Child a(contend), b(contend), c(contend);
    EXPECT_EQ(a.Wait(20000), 0);
    EXPECT_EQ(b.Wait(20000), 0);
    EXPECT_EQ(c.Wait(20000), 0);
    EXPECT_FALSE(fs::exists(flag));
}

TEST(ActiveFlag, ReleaseLeavesANewerFlagAlone) {
    ScratchDir dir;
    const fs::path flag = dir / kFlag;
    ActiveFlag mine;
    ASSERT_TRUE(Took(mine.Acquire(flag)));
    // Someone removed our flag and another copy made its own under the name.
    fs::remove(flag);
    testing_support::WriteText(flag, "newer");
    mine.Release();
    EXPECT_EQ(testing_support::ReadText(flag), "newer");
}

TEST(ActiveFlag, FailsWhenTheDirectoryIsMissing) {
    ScratchDir dir;
    ActiveFlag flag;
    EXPECT_EQ(flag.Acquire(dir / "missing" / kFlag), FlagAttempt::Unusable);
    EXPECT_FALSE(flag.held());
}

// What is planted at the flag's name is never used, written through or waited
// on, and the refusal says what is wrong with it.
TEST(ActiveFlag, ANameThatIsNoPlainFileIsRefusedWithItsReason) {
    ScratchDir dir;
    const fs::path flag = dir / kFlag;
    const fs::path target = dir / "target";
    const struct {
        const char* what;
        std::function<void()> plant;
        const char* reason;
    } cases[] = {
        {"link to a missing file", [&] { fs::create_symlink(target, flag); }, "symbolic link"},
        {"link to a file",
         [&] {
             testing_support::WriteText(target, "theirs");
             fs::create_symlink(target, flag);
         },
         "symbolic link"},
        {"directory", [&] { fs::create_directory(flag); }, "directory"},
        {"fifo", [&] { ::mkfifo(flag.c_str(), 0666); }, "not a plain file"},
    };
    for (const auto& c : cases) {
        fs::remove_all(flag);
        fs::remove(target);
        c.plant();
        ActiveFlag mine;
        std::string problem;
        EXPECT_EQ(mine.Acquire(flag, &problem), FlagAttempt::Unusable) << c.what;
        EXPECT_NE(problem.find(c.reason), std::string::npos) << c.what << ": " << problem;
        EXPECT_FALSE(mine.held());
        // Nothing created or written through a link.
        if (fs::exists(target))
            EXPECT_EQ(testing_support::ReadText(target), "theirs") << c.what;
        else
            EXPECT_NE(std::string(c.what), "link to a file");
    }
}

constexpr uid_t kNobody = 65534;

// Another user's flag we may not open: obeyed while its lock lives, taken over
// when stale and the directory allows its removal, else refused with why.
TEST(ActiveFlag, AnotherUsersFlagCountsOnlyWhileItsLockLives) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as two users";
    ScratchDir dir;
    const fs::path flag = dir / kFlag;
    auto asNobody = [&](FlagAttempt expected, const char* reason) {
        Child child([&] {
            // All of the other user: no group of ours left either.
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                return 10;
            ActiveFlag theirs;
            std::string problem;
            const FlagAttempt got = theirs.Acquire(flag, &problem);
            if (got != expected || problem.find(reason) == std::string::npos) {
                std::fprintf(stderr, "got %d: %s\n", static_cast<int>(got), problem.c_str());
                return 11;
            }
            return 0;
        });
        return child.Wait(5000);
    };
    fs::permissions(dir.path(), fs::perms::all);

    // Ours, stale (no lock) and not writable by them.
    testing_support::WriteText(flag, "");
    fs::permissions(flag, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
    EXPECT_EQ(asNobody(FlagAttempt::Taken, ""), 0) << "a stale flag is taken over";
    EXPECT_FALSE(fs::exists(flag)) << "and released again";

    // The same, but the sticky bit forbids removing other users' files.
    testing_support::WriteText(flag, "");
    fs::permissions(flag, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    fs::permissions(dir.path(), fs::perms::all | fs::perms::sticky_bit);
    EXPECT_EQ(asNobody(FlagAttempt::Unusable, "another user"), 0);
    EXPECT_TRUE(fs::exists(flag));
    fs::remove(flag);

    // Held by a live copy: obeyed.
    ActiveFlag mine;
    ASSERT_TRUE(Took(mine.Acquire(flag)));
    fs::permissions(flag, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    EXPECT_EQ(asNobody(FlagAttempt::Held, ""), 0);
    EXPECT_TRUE(mine.held());
}

}  // namespace
}  // namespace corvalites
