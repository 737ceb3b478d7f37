/*
 * Turns text into lines, trims blanks and tabs, splits lines on a separator or on whitespace, and
 * parses CSV rows and finite numbers. Every function except CsvCells returns views into the
 * caller's text, so that text must outlive the results; CsvCells copies its cells into strings
 * because undoubling quotes changes their content.
 */
#include "scoring/text_fields.h"

#include <cmath>
#include <cstdlib>

namespace corvalites::scoring {

// A final line ending adds no empty line, so "a\nb\n" gives two lines, but "a\n\nb" keeps the
// empty middle one.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find_first_of("\r\n");
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        // Only a CR directly followed by LF is taken as one ending, so "a\r\rb" yields "a", "",
        // "b".
        const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
        text.remove_prefix(end + (crlf ? 2 : 1));
    }
    return lines;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool Number(std::string_view field, double* value) {
    // The copy gives strtod a NUL-terminated buffer, which a string_view need not have.
    const std::string s(Trim(field));
    if (s.empty()) return false;
    char* end = nullptr;
    *value = std::strtod(s.c_str(), &end);
    // Trailing text such as "12kg" fails, and so do "inf" and "nan", which strtod accepts.
    return end == s.c_str() + s.size() && std::isfinite(*value);
}

// Empty fields are kept: "a,,b" gives "a", "", "b", and an empty line gives one empty field.
std::vector<std::string_view> Split(std::string_view line, char separator) {
    std::vector<std::string_view> fields;
    for (;;) {
        const auto at = line.find(separator);
        fields.push_back(line.substr(0, at));
        if (at == std::string_view::npos) break;
        line.remove_prefix(at + 1);
    }
    return fields;
}

std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    for (;;) {
        line = Trim(line);
        if (line.empty()) break;
        const auto at = line.find_first_of(" \t");
        words.push_back(line.substr(0, at));
        if (at == std::string_view::npos) break;
        // Only the word is removed here; the Trim at the top of the loop drops the run of blanks,
        // so repeated blanks make no empty words.
        line.remove_prefix(at);
    }
    return words;
}

bool CsvCells(std::string_view line, std::vector<std::string>* cells) {
    cells->clear();
    std::string cell;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c != '"') {
                cell += c;
            } else if (i + 1 < line.size() && line[i + 1] == '"') {
                cell += '"';
                ++i;
            } else {
                quoted = false;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            cells->push_back(cell);
            cell.clear();
        } else {
            cell += c;
        }
    }
    // The last cell is pushed even when empty, so a trailing comma gives an empty final cell.
    cells->push_back(cell);
    return !quoted;
}

std::string LineError(int line, std::string_view what) {
    return "line " + std::to_string(line) + ": " + std::string(what);
}

}  // namespace corvalites::scoring
