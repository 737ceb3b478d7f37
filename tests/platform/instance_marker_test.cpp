#include "platform/instance_marker.h"

#include <fcntl.h>
#include <gtest/gtest.h>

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

TEST(ActiveFlag, SecondCopyIsRefusedWhileTheFirstLives) {
    ScratchDir dir;
    const fs::path flag = dir / kFlag;
    Pipe ready;
    Pipe release;
    Child holder([&] {
        ActiveFlag mine;
        if (!mine.Acquire(flag)) return 1;
        ready.Send('+');
        if (release.Receive(10000) != 'x') return 2;
        mine.Release();
        return 0;
    });
    ASSERT_EQ(ready.Receive(5000), '+');

    ActiveFlag second;
    EXPECT_FALSE(second.Acquire(flag));
    EXPECT_FALSE(second.held());
    EXPECT_TRUE(fs::exists(flag)) << "a refused copy must leave the holder's file alone";

    release.Send('x');
    ASSERT_EQ(holder.Wait(5000), 0);
    EXPECT_FALSE(fs::exists(flag)) << "Release deletes the flag";

    EXPECT_TRUE(second.Acquire(flag));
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
        if (!mine.Acquire(flag)) return 1;
        ready.Send('+');
        ::pause();  // until killed
        return 0;
    });
    ASSERT_EQ(ready.Receive(5000), '+');
    ActiveFlag other;
    EXPECT_FALSE(other.Acquire(flag));

    EXPECT_EQ(holder.Kill(), 128 + SIGKILL);
    ASSERT_TRUE(fs::exists(flag)) << "a killed copy cannot clean up";
    EXPECT_TRUE(other.Acquire(flag));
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
    ASSERT_TRUE(first.Acquire(flag));
    {
        ActiveFlag second;
        EXPECT_FALSE(second.Acquire(flag));
    }
    Child probe([&] {
        ActiveFlag other;
        return other.Acquire(flag) ? 1 : 0;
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
            if (!mine.Acquire(flag)) continue;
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
    ASSERT_TRUE(mine.Acquire(flag));
    // Someone removed our flag and another copy made its own under the name.
    fs::remove(flag);
    testing_support::WriteText(flag, "newer");
    mine.Release();
    EXPECT_EQ(testing_support::ReadText(flag), "newer");
}

TEST(ActiveFlag, FailsWhenTheDirectoryIsMissing) {
    ScratchDir dir;
    ActiveFlag flag;
    EXPECT_FALSE(flag.Acquire(dir / "missing" / kFlag));
    EXPECT_FALSE(flag.held());
}

}  // namespace
}  // namespace corvalites
