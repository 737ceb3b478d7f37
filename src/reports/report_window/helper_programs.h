#pragma once
// The programs the report window hands files to: a text editor for files the
// window cannot hold, the spreadsheet for the results database and the file
// manager. Each is a setting (an environment variable); unset, the desktop's
// own choice for the file is used. A setting is split into words here, never
// by a shell, and the file is added as one more argument.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvalites {

struct HelperPrograms {
    std::string editor{};       // CORVALITES_EDITOR
    std::string spreadsheet{};  // CORVALITES_SPREADSHEET
    std::string fileManager{};  // CORVALITES_FILE_MANAGER
};
HelperPrograms ReadHelperPrograms();

// Splits a command setting into words: blanks separate them, single or double
// quotes keep blanks inside one and a backslash takes the next character as
// it is. nullopt for an unclosed quote; an empty list for a blank setting.
std::optional<std::vector<std::string>> SplitCommandSetting(std::string_view setting);

}  // namespace corvalites
