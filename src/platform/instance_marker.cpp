#include "platform/instance_marker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/file_io.h"
#include "platform/file_lock.h"

namespace corvalites {
namespace fs = std::filesystem;
namespace {

// True when some process holds a lock on the file open on `fd`.
bool IsLocked(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
#ifdef F_OFD_GETLK
    if (::fcntl(fd, F_OFD_GETLK, &lock) == 0) return lock.l_type != F_UNLCK;
    if (errno != EINVAL) return true;  // cannot tell: a live holder is the safe guess
    lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
#endif
    if (::fcntl(fd, F_GETLK, &lock) != 0) return true;
    return lock.l_type != F_UNLCK;
}

std::string DescribeUnopenable(const fs::path& file, int error) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        return file.string() + " is a symbolic link, which is never followed: remove it";
    if (error == EISDIR) return file.string() + " is a directory: remove it";
    return "Could not open " + file.string() + ": " + std::strerror(error);
}

// True when `path` still names the file open on `fd`. A holder deletes the
// flag just before it unlocks, so a lock won on an unlinked file is worthless.
bool PathNamesDescriptor(const fs::path& path, int fd) {
    struct stat open {};
    struct stat named {};
    if (::fstat(fd, &open) != 0 || ::stat(path.c_str(), &named) != 0) return false;
    return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// A flag file we may not write: another user's.
enum class ForeignState { Locked, Removed, Unusable };

ForeignState ForeignFlag(const fs::path& file, std::string* problem) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        *problem = DescribeUnopenable(file, errno);
        return ForeignState::Unusable;
    }
    // Testing for a lock needs no write access.
    const bool locked = IsLocked(fd);
    ::close(fd);
    if (locked) return ForeignState::Locked;
    if (::unlink(file.c_str()) == 0 || errno == ENOENT) return ForeignState::Removed;
    *problem = file.string() +
               " was left by another user's copy that has ended, and this directory does not "
               "let it be removed: its owner or an administrator must delete it";
    return ForeignState::Unusable;
}

}  // namespace

bool ProveWriteAccess(const fs::path& dir, const std::string& name) {
    const fs::path file = dir / name;
    int fd = ::open(file.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0644);
    fs::path made = file;
    if (fd < 0 && errno == EEXIST) {
        // A copy starting at the same moment (or one that crashed inside this
        // call) owns that name; any new file proves the same thing.
        fd = CreateTemporaryBeside(file, &made);
    }
    if (fd < 0) return false;
    const bool removed = ::unlink(made.c_str()) == 0;
    const bool closed = ::close(fd) == 0;
    return removed && closed;
}

ActiveFlag::ActiveFlag(ActiveFlag&& other) noexcept
    : fd_(other.fd_), file_(std::move(other.file_)) {
    other.fd_ = -1;
    other.file_.clear();
}

ActiveFlag& ActiveFlag::operator=(ActiveFlag&& other) noexcept {
    if (this != &other) {
        Release();
        fd_ = other.fd_;
        file_ = std::move(other.file_);
        other.fd_ = -1;
        other.file_.clear();
    }
    return *this;
}

ActiveFlag::~ActiveFlag() {
    Release();
}

FlagAttempt ActiveFlag::Acquire(const fs::path& file, std::string* problem) {
    std::string ignored;
    if (!problem) problem = &ignored;
    if (held()) return FlagAttempt::Held;
    // Each retry means a holder deleted the flag between our open and our
    // lock, or a stale flag was removed; a handful covers any real contention.
    for (int attempt = 0; attempt < 16; ++attempt) {
        // O_NONBLOCK: a FIFO planted at the name must not stall the open.
        const int fd = ::open(file.c_str(),
                              O_CREAT | O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
        if (fd < 0) {
            const int error = errno;
            if (error == EACCES || error == EPERM) {
                // Somebody else's flag: obeyed while its lock stands, else stale.
                switch (ForeignFlag(file, problem)) {
                    case ForeignState::Locked: return FlagAttempt::Held;
                    case ForeignState::Removed: continue;
                    case ForeignState::Unusable: return FlagAttempt::Unusable;
                }
            }
            *problem = DescribeUnopenable(file, error);
            return FlagAttempt::Unusable;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            *problem = file.string() + " is not a plain file: remove it";
            return FlagAttempt::Unusable;
        }
        if (!SetWholeFileLock(fd, F_WRLCK)) {
            const int error = errno;
            ::close(fd);
            if (error == EAGAIN || error == EACCES) return FlagAttempt::Held;
            *problem = "Could not lock " + file.string() + ": " + std::strerror(error);
            return FlagAttempt::Unusable;
        }
        if (PathNamesDescriptor(file, fd)) {
            fd_ = fd;
            file_ = file;
            return FlagAttempt::Taken;
        }
        ::close(fd);
    }
    return FlagAttempt::Held;
}

void ActiveFlag::Release() {
    if (fd_ < 0) return;
    // Delete while still locked, so nobody can take the old file over; and
    // only when the name is still ours, never a newer copy's flag.
    if (PathNamesDescriptor(file_, fd_)) ::unlink(file_.c_str());
    ::close(fd_);  // closing drops the lock
    fd_ = -1;
    file_.clear();
}

}  // namespace corvalites
