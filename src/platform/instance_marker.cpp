#include "platform/instance_marker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace corvalites {
namespace fs = std::filesystem;
namespace {

// Open-file-description locks conflict between descriptors of one process too
// and are not dropped when some other descriptor of the file is closed, which
// classic process-owned locks are. Kernels without them get the classic lock.
bool LockWholeFile(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
#ifdef F_OFD_SETLK
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return true;
    if (errno != EINVAL) return false;
#endif
    return ::fcntl(fd, F_SETLK, &lock) == 0;
}

// True when `path` still names the file open on `fd`. A holder deletes the
// flag just before it unlocks, so a lock won on an unlinked file is worthless.
bool PathNamesDescriptor(const fs::path& path, int fd) {
    struct stat open {};
    struct stat named {};
    if (::fstat(fd, &open) != 0 || ::stat(path.c_str(), &named) != 0) return false;
    return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

}  // namespace

bool ProveWriteAccess(const fs::path& dir, const std::string& name) {
    const fs::path file = dir / name;
    int fd = ::open(file.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0644);
    fs::path made = file;
    if (fd < 0 && errno == EEXIST) {
        // A copy starting at the same moment (or one that crashed inside this
        // call) owns that name; any new file proves the same thing.
        std::string pattern = (dir / (name + ".XXXXXX")).string();
        fd = ::mkstemp(pattern.data());
        made = pattern;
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

bool ActiveFlag::Acquire(const fs::path& file) {
    if (held()) return false;
    // Each retry means a holder deleted the flag between our open and our
    // lock; a handful covers any real contention.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const int fd = ::open(file.c_str(), O_CREAT | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0) return false;
        if (!LockWholeFile(fd)) {
            // Locked by a live copy (EAGAIN/EACCES) or locks unavailable:
            // either way the file is not ours and stays as it is.
            ::close(fd);
            return false;
        }
        if (PathNamesDescriptor(file, fd)) {
            fd_ = fd;
            file_ = file;
            return true;
        }
        ::close(fd);
    }
    return false;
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
