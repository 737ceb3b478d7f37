#pragma once
// File choosers of the desktop program. Unattended runs have none, and a step
// that would need one is treated as cancelled.

#include <filesystem>
#include <optional>
#include <string>

namespace corvalites {

class FileDialogs {
  public:
    virtual ~FileDialogs() = default;
    // Returns the chosen path, or nullopt when cancelled.
    virtual std::optional<std::filesystem::path> ChooseSaveFile(
        const std::string& title, const std::string& filter, const std::filesystem::path& startDir,
        const std::string& suggestedName) = 0;
    // An existing file to open; nullopt when cancelled. Choosers that cannot
    // open files treat it as cancelled.
    virtual std::optional<std::filesystem::path> ChooseOpenFile(
        const std::string& /*title*/, const std::string& /*filter*/,
        const std::filesystem::path& /*startDir*/, const std::string& /*initialName*/) {
        return std::nullopt;
    }
};

}  // namespace corvalites
