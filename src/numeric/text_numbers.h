#pragma once
// Lines, words and numbers read from text files (library listings, the
// auxiliary peaks file), the way the C library reads them but independent of
// the user's locale.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvalites {

// Lines of a text read as bytes; CR, LF and CR LF all end a line.
std::vector<std::string> SplitTextLines(std::string_view text);

// Blank- or tab-separated words.
std::vector<std::string> Tokens(std::string_view line);

// The number that starts at `at` (blanks skipped first); *end is set past it.
// Only finite numbers count.
std::optional<double> NumberAt(std::string_view text, std::size_t at, std::size_t* end = nullptr);

// A whole word read as a finite number ("12abc", "nan" and "inf" are not).
std::optional<double> WholeWordNumber(std::string_view word);

// The same for a number that a float field will hold: one beyond the float
// range is refused (converting it would be undefined, or give inf).
std::optional<float> WholeWordFloat(std::string_view word);

// The first number anywhere in the text (a digit, or '.' before a digit,
// starts it).
std::optional<double> FirstNumber(std::string_view text, std::size_t* end = nullptr);

// "%f %f": two numbers at the start of the line, blanks between.
[[nodiscard]] bool ReadTwoNumbers(std::string_view line, double& first, double& second);

}  // namespace corvalites
