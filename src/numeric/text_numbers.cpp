/*
 * Splits text into lines and blank-separated words and reads finite doubles from it with
 * std::from_chars, which does not depend on the locale. NumberAt is the one reader: it skips
 * blanks and a single leading '+'. FirstNumber, ReadTwoNumbers, WholeWordNumber and WholeWordFloat
 * only choose where it starts and how much of the text it must use up. No state is kept between
 * calls.
 */
#include "numeric/text_numbers.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace corvalites {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

// "a\r\nb" gives "a" and "b", while "a\n\nb" keeps an empty middle line. Unterminated text after
// the last break is kept only when non-empty, so a trailing newline adds no empty line.
std::vector<std::string> SplitTextLines(std::string_view text) {
    std::vector<std::string> lines;
    std::string current;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(std::move(current));
            current.clear();
            // Without this skip a CR LF pair would end two lines.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty()) lines.push_back(std::move(current));
    return lines;
}

// Only spaces and tabs separate words, so a CR or other whitespace stays inside a word.
std::vector<std::string> Tokens(std::string_view line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !IsBlank(line[i])) ++i;
        // The guard drops the empty span left by blanks at the end of the line.
        if (i > start) words.emplace_back(line.substr(start, i - start));
    }
    return words;
}

// from_chars refuses a leading '+' but takes '-', so "+-1" fails. An overflowing value such as
// "1e999" gives an error, and a parsed "nan" or "inf" fails the finite check. On failure *end is
// left unchanged.
std::optional<double> NumberAt(std::string_view text, std::size_t at, std::size_t* end) {
    while (at < text.size() && IsBlank(text[at])) ++at;
    if (at < text.size() && text[at] == '+') ++at;
    double value = 0.0;
    const char* first = text.data() + at;
    const char* last = text.data() + text.size();
    if (at >= text.size()) return std::nullopt;
    const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ec != std::errc() || !std::isfinite(value)) return std::nullopt;
    if (end) *end = static_cast<std::size_t>(ptr - text.data());
    return value;
}

std::optional<double> FirstNumber(std::string_view text, std::size_t* end) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool starts =
            IsDigit(text[i]) || (text[i] == '.' && i + 1 < text.size() && IsDigit(text[i + 1]));
        // The result of the first start found is returned even when it fails; later text is not
        // searched. A '-' before the digit is not included, so "x -3" gives 3.
        if (starts) return NumberAt(text, i, end);
    }
    return std::nullopt;
}

// The first number must end at a blank or at the line end ("1,2" fails). Anything may follow the
// second ("1 2abc" gives 1 and 2). The outputs are written only on success.
bool ReadTwoNumbers(std::string_view line, double& first, double& second) {
    std::size_t end = 0;
    const auto a = NumberAt(line, 0, &end);
    if (!a || (end < line.size() && !IsBlank(line[end]))) return false;
    const auto b = NumberAt(line, end);
    if (!b) return false;
    first = *a;
    second = *b;
    return true;
}

std::optional<double> WholeWordNumber(std::string_view word) {
    std::size_t end = 0;
    const auto value = NumberAt(word, 0, &end);
    // "12abc" stops at the 'a', so end is short of the size.
    if (!value || end != word.size()) return std::nullopt;
    return value;
}

std::optional<float> WholeWordFloat(std::string_view word) {
    const auto value = WholeWordNumber(word);
    // The negated comparison also rejects a NaN. For example, 1e39 is beyond the float maximum and
    // is refused.
    if (!value || !(std::fabs(*value) <= std::numeric_limits<float>::max())) return std::nullopt;
    return static_cast<float>(*value);
}

}  // namespace corvalites
