#pragma once
// Directories stored in parameter records. Files made on Windows hold texts
// such as "C:\DATA\"; here '\' becomes '/', a leading drive letter is looked
// up in a drive map ("C:=/srv/data;D:=/mnt/d", from the environment variable
// CORVALITES_DRIVE_MAP), and a relative text is taken under the working
// directory.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace corvalites {

// The drive map setting of this run ("" when none).
std::string DriveMapSetting();

// The root a drive letter stands for in a drive map, or nullopt.
std::optional<std::filesystem::path> MappedDriveRoot(char letter, std::string_view driveMap);

// The path a stored directory text stands for. An empty text is the working
// directory. nullopt when the text names a drive letter the map does not know.
std::optional<std::filesystem::path> StoredDirectoryToPath(std::string_view stored,
                                                           const std::filesystem::path& workingDir,
                                                           std::string_view driveMap);

// The same with the drive map of this run.
std::optional<std::filesystem::path> StoredDirectoryToPath(std::string_view stored,
                                                           const std::filesystem::path& workingDir);

}  // namespace corvalites
