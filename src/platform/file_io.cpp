#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace corvalites {
namespace fs = std::filesystem;

std::string ToLowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::optional<fs::path> FindFile(const fs::path& path) {
    std::error_code ec;
    if (fs::exists(path, ec)) return path;
    const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const std::string wanted = ToLowerAscii(path.filename().string());
    // increment(ec), not ++: a directory that fails mid-scan must not throw.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path name = it->path().filename();
        if (ToLowerAscii(name.string()) == wanted)
            return path.has_parent_path() ? dir / name : name;
    }
    return std::nullopt;
}

bool FileExists(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const fs::path& path) {
    const auto found = FindFile(path);
    if (!found) return std::nullopt;
    // System calls, not a stream: a stream buffer throws on a read error (a
    // directory in the file's place, an I/O error), and a read error is the
    // caller's failure to report. Only regular files are read: a device or a
    // pipe could deliver without end.
    // O_NONBLOCK: a FIFO in the file's place must not stall the open.
    const int fd = ::open(found->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(std::max<off_t>(st.st_size, 0)));
    std::uint8_t block[65536];
    for (;;) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
        bytes.insert(bytes.end(), block, block + got);
    }
    ::close(fd);
    return bytes;
}

int CreateTemporaryBeside(const fs::path& target, fs::path* made) {
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string pattern = (dir / ("." + target.filename().string() + ".XXXXXX" +
                                  kTemporarySuffix)).string();
    const int fd = ::mkstemps(pattern.data(), static_cast<int>(std::strlen(kTemporarySuffix)));
    if (fd >= 0 && made) *made = pattern;
    return fd;
}

bool IsTemporaryName(std::string_view name) {
    // "." + a name + "." + six letters or digits + the suffix.
    const std::string_view suffix = kTemporarySuffix;
    constexpr std::size_t kUnique = 6;
    if (name.size() < 2 + 1 + kUnique + suffix.size() || name.front() != '.') return false;
    if (name.substr(name.size() - suffix.size()) != suffix) return false;
    const std::string_view unique = name.substr(name.size() - suffix.size() - kUnique, kUnique);
    if (name[name.size() - suffix.size() - kUnique - 1] != '.') return false;
    return std::all_of(unique.begin(), unique.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

int RemoveStaleTemporaryFiles(const fs::path& dir, std::time_t olderThan) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) return 0;
    int removed = 0;
    for (const auto& entry : it) {
        const std::string name = entry.path().filename().string();
        if (!IsTemporaryName(name)) continue;
        struct stat st {};
        // Only plain files of ours, last written before this run began.
        if (::lstat(entry.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid() || st.st_mtime >= olderThan)
            continue;
        if (::unlink(entry.path().c_str()) == 0) ++removed;
    }
    return removed;
}

bool WriteFileAtomically(const fs::path& path, std::span<const std::uint8_t> bytes) {
    fs::path temporary;
    const int fd = CreateTemporaryBeside(path, &temporary);
    if (fd < 0) return false;
    bool ok = true;
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            ok = false;
        else
            done += static_cast<std::size_t>(n);
    }
    // Keep the permissions of a file being replaced; new files get the umask.
    struct stat st {};
    if (ok && ::stat(path.c_str(), &st) == 0)
        ::fchmod(fd, st.st_mode & 07777);
    else if (ok) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

std::optional<std::time_t> LastWriteTime(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return st.st_mtime;
}

}  // namespace corvalites
