#pragma once
// Small formatting helpers shared by the text reports and CSV files.

#include <string>

namespace corvalites {

// Text written in place of a number that is not finite, so that no "nan" or
// "inf" ever reaches a report or a CSV row.
inline constexpr const char* kInvalidNumber = "n/a";

// One printf conversion of a single floating-point value ("%9.0f",
// "%12.4e"); a value wider than its field is written whole. A value that is
// not finite gives kInvalidNumber right-aligned in `width`.
std::string FormatNumber(const char* conversion, int width, double value);

// Shortens every three-digit exponent with a leading 0 ("e+003" becomes
// "e+03"); two-digit exponents stay as they are.
std::string TwoDigitExponents(std::string text);

// printf into a string: appends to `out`, or returns the text. A value wider
// than its field widens the line (nothing is cut).
void AppendFormatted(std::string& out, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
std::string Formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A CSV text cell: the text in double quotes, embedded quotes doubled.
std::string CsvText(const std::string& text);

}  // namespace corvalites
