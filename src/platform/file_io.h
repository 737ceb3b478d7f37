#pragma once
// File helpers shared by every reader and writer of the system.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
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

// Appends to an existing file (a report growing while an analysis runs),
// checking every write. Returns false when the file cannot be opened or
// written; it is not created.
[[nodiscard]] bool AppendToFile(const std::filesystem::path& path,
                                std::span<const std::uint8_t> bytes);

// Last-write time of a file, or nullopt.
std::optional<std::time_t> LastWriteTime(const std::filesystem::path& path);

// Lower-cased copy (ASCII only: file texts are read as bytes).
std::string ToLowerAscii(std::string text);

}  // namespace corvalites
