#pragma once
// Trimming texts read from files, dialogue boxes and fixed-width fields.
// What is taken away depends on the source: blanks and tabs by default,
// spaces alone for blank-padded fields, line ends too for text files.

#include <string_view>

namespace corvalites {

inline constexpr std::string_view kBlanks = " \t";
inline constexpr std::string_view kBlanksAndLineEnds = " \t\r\n";
inline constexpr std::string_view kSpacesAndNuls{" \0", 2};

constexpr std::string_view TrimEnd(std::string_view text, std::string_view chars = kBlanks) {
    const auto last = text.find_last_not_of(chars);
    return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

constexpr std::string_view TrimStart(std::string_view text, std::string_view chars = kBlanks) {
    const auto first = text.find_first_not_of(chars);
    return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

constexpr std::string_view Trim(std::string_view text, std::string_view chars = kBlanks) {
    return TrimStart(TrimEnd(text, chars), chars);
}

}  // namespace corvalites
