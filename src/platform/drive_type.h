#pragma once
// What kind of storage a path lies on: shared working directories on network
// drives and removable media are treated differently from local disks.

#include <filesystem>

namespace corvalites {

enum class DriveType { Unknown, Removable, Fixed, Remote };

// NFS, SMB/CIFS and FUSE network file systems count as remote; mounts under
// /media and /run/media as removable; others as fixed. Looks at the nearest
// existing ancestor, so it works for a directory that is yet to be created.
DriveType DriveTypeOf(const std::filesystem::path& path);

// True when both paths lie on the same file system (the "same drive" of a
// Windows path), judged by their nearest existing ancestors. False when either
// cannot be examined.
bool OnSameDrive(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace corvalites
