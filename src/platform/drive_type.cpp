/*
 * Classifies the storage a path lies on and tests whether two paths share one file system. Both
 * functions start from the nearest existing ancestor of the absolute path, so a directory not yet
 * created is judged by where it would be made. DriveTypeOf asks statfs for the file-system magic
 * number and treats the listed network kinds as remote. Otherwise the canonical path's prefix
 * chooses removable or fixed. OnSameDrive compares the device numbers that stat reports.
 */
#include "platform/drive_type.h"

#include <sys/stat.h>
#include <sys/vfs.h>

#include <string>

namespace corvalites {
namespace fs = std::filesystem;
namespace {

// File system magic numbers (linux/magic.h), spelt out so the header is not
// needed.
constexpr unsigned long kNfs = 0x6969;
constexpr unsigned long kSmb = 0x517B;
constexpr unsigned long kCifs = 0xFF534D42;
constexpr unsigned long kSmb2 = 0xFE534D42;
constexpr unsigned long kFuse = 0x65735546;
constexpr unsigned long kAfs = 0x5346414F;
constexpr unsigned long kCoda = 0x73757245;
constexpr unsigned long kNcp = 0x564C;
constexpr unsigned long kCeph = 0x00C36400;

bool StartsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

// The path itself or its nearest existing ancestor; empty when none.
fs::path NearestExisting(const fs::path& path) {
    std::error_code ec;
    fs::path probe = fs::absolute(path, ec);
    if (ec) return {};
    while (!fs::exists(probe, ec)) {
        if (!probe.has_parent_path() || probe.parent_path() == probe) return {};
        probe = probe.parent_path();
    }
    return probe;
}

}  // namespace

DriveType DriveTypeOf(const fs::path& path) {
    std::error_code ec;
    fs::path probe = fs::absolute(path, ec);
    if (ec) return DriveType::Unknown;
    // Walks upward until something exists: "/a/b/c" with only "/a" present probes "/a". At the
    // root, parent_path equals the path itself, so the loop ends there.
    while (!fs::exists(probe, ec)) {
        if (!probe.has_parent_path() || probe.parent_path() == probe) return DriveType::Unknown;
        probe = probe.parent_path();
    }
    struct statfs info {};
    if (::statfs(probe.c_str(), &info) != 0) return DriveType::Unknown;
    // Keeps only the low 32 bits, so a value that arrives sign-extended still matches. For
    // example, 0xFFFFFFFFFF534D42 becomes 0xFF534D42 and matches kCifs.
    const auto magic = static_cast<unsigned long>(info.f_type) & 0xFFFFFFFFul;
    switch (magic) {
        case kNfs:
        case kSmb:
        case kCifs:
        case kSmb2:
        case kFuse:
        case kAfs:
        case kCoda:
        case kNcp:
        case kCeph:
            return DriveType::Remote;
        default:
            break;
    }
    // Resolving links lets a symbolic link into /media count as removable. On error the result is
    // empty and falls through to Fixed.
    const std::string canonical = fs::weakly_canonical(probe, ec).string();
    if (StartsWith(canonical, "/media/") || StartsWith(canonical, "/run/media/"))
        return DriveType::Removable;
    return DriveType::Fixed;
}

bool OnSameDrive(const fs::path& a, const fs::path& b) {
    const fs::path pa = NearestExisting(a);
    const fs::path pb = NearestExisting(b);
    struct stat sa {};
    struct stat sb {};
    // A path with no existing ancestor, or a failed stat, gives false rather than a guess.
    if (pa.empty() || pb.empty() || ::stat(pa.c_str(), &sa) != 0 || ::stat(pb.c_str(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev;
}

}  // namespace corvalites
