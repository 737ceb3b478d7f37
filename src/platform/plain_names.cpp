/*
 * Checks names before they become parts of file paths: one test refuses any directory part, one
 * allows only a short ASCII alphabet, and one compares two names with ASCII case folded.
 */
#include "platform/plain_names.h"

#include <algorithm>

namespace corvalites {
namespace {

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool IsPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    // The explicit length of 3 keeps the NUL inside the view; a bare "\0" literal would end the
    // search set at '/' and '\\'.
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

bool IsValidApplicationName(std::string_view name) {
    if (name.empty() || name.size() > kMaxApplicationName) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-';
    });
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    // Comparing sizes first lets std::equal read b safely, because it walks only a's length. For
    // example, "Data.CSV" and "data.csv" are equal, while "data" and "data " are not.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return LowerAscii(x) == LowerAscii(y);
           });
}

}  // namespace corvalites
