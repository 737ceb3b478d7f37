/*
 * Lets several processes append to one shared file. Open checks for an office lock file beside the
 * target, opens it in append mode and takes a non-waiting write lock on the whole file; Size,
 * EndsWithLineEnd and Append are meant to be called while that lock is held; Close, the destructor
 * or a move-assignment releases it. Append puts the file back as it was when a write fails.
 */
#include "platform/shared_append_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/file_io.h"
#include "platform/file_lock.h"

namespace corvalites {
namespace fs = std::filesystem;
namespace {

std::string ErrorText(const fs::path& path, const char* action, int error) {
    return std::string("Could not ") + action + " " + path.string() + ": " + std::strerror(error);
}

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// Writes all bytes at the end (the descriptor appends); false on any error.
bool WriteAll(int fd, std::string_view bytes, int* error) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        // A write that returns 0 bytes without an errno is reported as ENOSPC, so the caller
        // always gets an error code.
        if (n <= 0) {
            *error = n < 0 ? errno : ENOSPC;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// pread reads from offset 0 without moving the file position. A short read that hits end of file
// counts as a failure.
bool ReadAllFrom(int fd, std::int64_t size, std::string& out) {
    out.assign(static_cast<std::size_t>(size), '\0');
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::pread(fd, out.data() + done, out.size() - done, off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

// For "/data/results.csv", the result is "/data/.~lock.results.csv#".
fs::path OfficeLockFileOf(const fs::path& path) {
    return path.parent_path() / (".~lock." + path.filename().string() + "#");
}

SharedAppendFile::SharedAppendFile(SharedAppendFile&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)) {
    // Setting the source to -1 means its destructor neither unlocks nor closes the descriptor it
    // no longer owns.
    other.fd_ = -1;
}

SharedAppendFile& SharedAppendFile::operator=(SharedAppendFile&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = other.fd_;
        path_ = std::move(other.path_);
        other.fd_ = -1;
    }
    return *this;
}

SharedAppendFile::~SharedAppendFile() { Close(); }

SharedAppendFile::Opened SharedAppendFile::Open(const fs::path& path, std::string* error) {
    // Reopening first releases any file and lock this object already holds.
    Close();
    const auto found = FindFile(path);
    const fs::path target = found ? *found : path;
    // When FindFile returns a path, that spelling is used; otherwise the path is used as given. An
    // office lock file beside the target counts as in use before anything is opened or created.
    if (FileExists(OfficeLockFileOf(target))) return Opened::InUse;
    // Because of O_APPEND, every write goes to the current end, even after another writer has
    // grown or cut the file.
    const int fd = ::open(target.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        SetError(error, ErrorText(target, "open", errno));
        return Opened::Failed;
    }
    struct stat st {};
    // Opening a directory, a FIFO or a device succeeds but is refused here, because only a regular
    // file can take the truncation that Append uses.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        SetError(error, target.string() + " is not a plain file");
        return Opened::Failed;
    }
    if (!SetWholeFileLock(fd, F_WRLCK)) {
        // errno is saved before close can change it. EAGAIN and EACCES are the codes a lock held
        // by another process gives, so they mean InUse rather than a failure.
        const int e = errno;
        ::close(fd);
        if (e == EAGAIN || e == EACCES) return Opened::InUse;
        SetError(error, ErrorText(target, "lock", e));
        return Opened::Failed;
    }
    fd_ = fd;
    path_ = target;
    return Opened::Locked;
}

std::int64_t SharedAppendFile::Size() const {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
    return st.st_size;
}

bool SharedAppendFile::EndsWithLineEnd() const {
    const std::int64_t size = Size();
    // An empty file, or a size that cannot be read, counts as ending with a line end.
    if (size <= 0) return true;
    char last = 0;
    if (::pread(fd_, &last, 1, off_t(size - 1)) != 1) return true;
    return last == '\n';
}

bool SharedAppendFile::Append(std::string_view bytes, bool replaceWhole, std::string* error) {
    if (fd_ < 0) {
        SetError(error, "The file is not open");
        return false;
    }
    const std::int64_t before = Size();
    if (before < 0) {
        SetError(error, ErrorText(path_, "read the size of", errno));
        return false;
    }
    // With replaceWhole, the old content is held in memory and the file is cut to 0; the next
    // write, in append mode, then starts at offset 0.
    std::string kept;
    if (replaceWhole) {
        if (!ReadAllFrom(fd_, before, kept) || ::ftruncate(fd_, 0) != 0) {
            SetError(error, ErrorText(path_, "rewrite", errno));
            return false;
        }
    }
    int e = 0;
    // A full write leaves the file as it is, with no flush or sync here.
    if (WriteAll(fd_, bytes, &e)) return true;
    // Take the torn piece away again and put back what was there.
    if (replaceWhole) {
        // When the file is restored after a failed replacement, a failure of that restore is
        // ignored; the error reported is still the first write's code.
        int ignored = 0;
        if (::ftruncate(fd_, 0) == 0) (void)WriteAll(fd_, kept, &ignored);
    } else {
        (void)::ftruncate(fd_, off_t(before));
    }
    SetError(error, ErrorText(path_, "write", e));
    return false;
}

void SharedAppendFile::Close() {
    // The lock is released before the descriptor is closed, and fd_ is set to -1 so that a second
    // Close does nothing.
    if (fd_ < 0) return;
    (void)SetWholeFileLock(fd_, F_UNLCK);
    ::close(fd_);
    fd_ = -1;
}

}  // namespace corvalites
