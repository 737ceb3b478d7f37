#pragma once
// File helpers shared by every reader and writer of the system.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvalites {

// Names are written exactly as given; when opening, the exact name is tried
// first and then a case-insensitive match in the same directory, because files
// made on Windows may differ in letter case.
std::optional<std::filesystem::path> FindFile(const std::filesystem::path& path);

// "Does the file exist?" is a stat, never an open for writing.
bool FileExists(const std::filesystem::path& path);
bool DirectoryExists(const std::filesystem::path& path);

// Reads a whole regular file (through FindFile). nullopt when it cannot be
// opened or read, or is not a regular file (a directory, a device); never
// throws.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::filesystem::path& path);

// Writes to a temporary file in the same directory, checking every write, and
// renames it over the target, so a crash never leaves a half-written file.
// Returns false (target untouched) on any failure.
[[nodiscard]] bool WriteFileAtomically(const std::filesystem::path& path,
                                       std::span<const std::uint8_t> bytes);

// Temporary files live beside their target as ".<name>.XXXXXX.$$$", created
// exclusively (never through a link). Returns the open descriptor, or -1;
// *made receives the name.
inline constexpr const char* kTemporarySuffix = ".$$$";
int CreateTemporaryBeside(const std::filesystem::path& target, std::filesystem::path* made);
// True for names CreateTemporaryBeside makes.
bool IsTemporaryName(std::string_view name);
// Removes the temporary files of ours in `dir` (our name pattern, plain files
// of this user) last written before `olderThan`: the leftovers of killed runs.
// Returns how many went.
int RemoveStaleTemporaryFiles(const std::filesystem::path& dir, std::time_t olderThan);

// Last-write time of a file, or nullopt.
std::optional<std::time_t> LastWriteTime(const std::filesystem::path& path);

// Lower-cased copy (ASCII only: file texts are read as bytes).
std::string ToLowerAscii(std::string text);

}  // namespace corvalites
