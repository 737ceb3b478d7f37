#pragma once
// Names that end up in file paths. A name read from a defaults file, a
// command line or a dialogue must never reach outside the directory it is
// meant for.

#include <string>
#include <string_view>

namespace corvalites {

// The longest application name (the field holds 15 characters and a NUL).
inline constexpr std::size_t kMaxApplicationName = 15;

// A file name without any directory part: no '/', no '\\', no NUL, not "."
// or "..". An empty name is not plain.
bool IsPlainFileName(std::string_view name);

// Application names: 1-15 letters, digits, '_' and '-'.
bool IsValidApplicationName(std::string_view name);

// True when both names are equal without regard to ASCII letter case, the
// way names of files made on Windows compare.
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

}  // namespace corvalites
