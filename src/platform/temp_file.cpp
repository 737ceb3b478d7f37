/*
 * Scratch files owned by one object through a descriptor. Create makes a named file with O_EXCL
 * and O_NOFOLLOW and removes that name at Close only if the name still points to the same inode.
 * CreateUnnamed makes a file that never has a name, or loses it at once. Write, ReadAll and
 * Truncate all work on the shared file position. Moves hand over both the descriptor and the name,
 * so exactly one object closes the file.
 */
#include "platform/temp_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace corvalites {
namespace fs = std::filesystem;
namespace {

void SetError(std::string* error, const std::string& what, const fs::path& path, int code) {
    if (error) *error = what + " " + path.string() + ": " + std::strerror(code);
}

}  // namespace

std::optional<TempFile> TempFile::Create(const fs::path& path, std::string* error) {
    // Only a plain leftover is cleared; O_EXCL and O_NOFOLLOW below refuse
    // anything else in the way (a symbolic link is never followed).
    struct stat st {};
    // lstat does not follow links, so only a regular file at the path is unlinked. A directory or
    // symbolic link left in place makes the O_EXCL open below fail.
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
    // If anything appears at the path between the unlink and this open, the open fails rather than
    // reusing it.
    const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        SetError(error, "Could not create the temporary file", path, errno);
        return std::nullopt;
    }
    return TempFile(fd, path);
}

std::optional<TempFile> TempFile::CreateUnnamed(const fs::path& dir, std::string* error) {
    int fd = -1;
#ifdef O_TMPFILE
    // O_TMPFILE needs a directory path and a file system that supports it; on failure fd stays
    // negative and the fallback runs.
    fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#endif
    if (fd < 0) {
        // File systems without O_TMPFILE: make a file and drop its name at once.
        std::string pattern = (dir / "scratch.XXXXXX").string();
        // mkostemp overwrites the XXXXXX in pattern with the chosen name, so the unlink removes
        // exactly the file it created.
        fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd >= 0) ::unlink(pattern.c_str());
    }
    if (fd < 0) {
        SetError(error, "Could not create a temporary file in", dir, errno);
        return std::nullopt;
    }
    // An empty path marks the file as unnamed, so Close skips the unlink.
    return TempFile(fd, {});
}

TempFile::TempFile(TempFile&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) {
    other.fd_ = -1;
    // Clearing the source's path, as well as its fd, leaves the moved-from object with nothing to
    // unlink.
    other.path_.clear();
}

TempFile& TempFile::operator=(TempFile&& other) noexcept {
    if (this != &other) {
        // Whatever this object held is closed, and its name removed, before it takes over the
        // other's file.
        Close();
        fd_ = other.fd_;
        path_ = std::move(other.path_);
        other.fd_ = -1;
        other.path_.clear();
    }
    return *this;
}

TempFile::~TempFile() {
    Close();
}

bool TempFile::Write(std::span<const std::uint8_t> bytes) {
    if (fd_ < 0) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool TempFile::Write(std::string_view text) {
    return Write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::optional<std::vector<std::uint8_t>> TempFile::ReadAll() {
    // ReadAll always starts at offset 0, so a caller can write and then read without seeking;
    // afterwards the position is at the end.
    if (fd_ < 0 || ::lseek(fd_, 0, SEEK_SET) != 0) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    std::uint8_t block[8192];
    for (;;) {
        const ssize_t n = ::read(fd_, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        // A read of 0 bytes is end of file. An empty file gives an empty vector, not nullopt.
        if (n == 0) return bytes;
        bytes.insert(bytes.end(), block, block + n);
    }
}

bool TempFile::Truncate() {
    // ftruncate does not move the file position, so the seek is needed; otherwise the next Write
    // would leave a hole of zero bytes before its data.
    return fd_ >= 0 && ::ftruncate(fd_, 0) == 0 && ::lseek(fd_, 0, SEEK_SET) == 0;
}

void TempFile::Close() {
    if (fd_ < 0) return;
    if (!path_.empty()) {
        // Remove the name only while it still denotes our file.
        struct stat open {};
        struct stat named {};
        // The name is removed only if device and inode match the open descriptor; a file put in
        // its place since creation is left alone.
        if (::fstat(fd_, &open) == 0 && ::lstat(path_.c_str(), &named) == 0 &&
            open.st_dev == named.st_dev && open.st_ino == named.st_ino)
            ::unlink(path_.c_str());
    }
    ::close(fd_);
    fd_ = -1;
    path_.clear();
}

}  // namespace corvalites
