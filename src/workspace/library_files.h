#pragma once
// Where library files live and how their bytes are fetched and stored. A
// library on another drive than the working directory (removable media, a
// network share) is read from and written through the copy "templib.$$$" in
// the working directory, so the library is touched once, whole.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace corvalites {

struct Workspace;

inline constexpr const char* kLibraryCopyName = "templib.$$$";

// The file of that name in "LIBRARIES" under the program directory (the
// existing file when only its letter case differs).
std::filesystem::path LibraryPath(const Workspace& ws, const std::string& name);

// True when "LIBRARIES" lies on another drive than the working directory.
bool LibrariesOnOtherDrive(const Workspace& ws);

// The whole file, or nullopt after the user was told why ("Error %d opening
// %s", "Error creating %s", ...). A name with a directory in it is refused.
std::optional<std::vector<std::uint8_t>> ReadLibraryBytes(Workspace& ws, const std::string& name,
                                                          bool throughCopy);
std::optional<std::vector<std::uint8_t>> ReadLibraryBytes(Workspace& ws, const std::string& name);

// Replaces the library file whole (never half-written); false after telling
// the user.
[[nodiscard]] bool WriteLibraryBytes(Workspace& ws, const std::string& name,
                                     std::span<const std::uint8_t> bytes, bool throughCopy);
[[nodiscard]] bool WriteLibraryBytes(Workspace& ws, const std::string& name,
                                     std::span<const std::uint8_t> bytes);

// The peak search and limit-of-detection libraries are read again for every
// analysis and are meant to be short. When the parameters dialogue chooses
// one whose file is larger than 10000 bytes the user is warned (the choice
// stands). Returns true when warned.
enum class ShortLibrary { PeakSearch, DetectionLimit };
bool WarnIfLibraryLarge(Workspace& ws, const std::string& name, ShortLibrary role);

}  // namespace corvalites
