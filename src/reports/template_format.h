#pragma once
// Print formats taken from user templates (the activity, limits, library and
// custom report lines). A format is never handed to printf as it stands: each
// conversion is parsed, checked against the value it is given, rebuilt from
// its parts and printed on its own, so a stray "%n" or "%s" for a number gives
// an error line in the report instead of undefined behaviour.

#include <span>
#include <string>
#include <string_view>

namespace corvalites {

// One value handed to a format conversion.
struct FormatValue {
    enum class Kind { Integer, Real, Text, Character };
    Kind kind = Kind::Real;
    long long integer = 0;
    double real = 0.0;
    std::string text;
    char character = ' ';

    static FormatValue Int(long long v);
    static FormatValue Real(double v);
    static FormatValue Str(std::string v);
    static FormatValue Char(char v);
};

struct FormatResult {
    bool ok = true;
    std::string text;   // the formatted text when ok
    std::string error;  // what was wrong, when not ok
};

// The number of conversions of a format (each '%' that does not start "%%").
int CountConversions(std::string_view format);

// The number of '%' characters, "%%" counting twice.
int CountPercentSigns(std::string_view format);

// The format cut just before its n-th conversion (from 1); the whole format
// when it has fewer.
std::string CutBeforeConversion(std::string_view format, int n);

// The format cut just after its n-th conversion (from 1); the whole format
// when it has fewer.
std::string CutAfterConversion(std::string_view format, int n);

// Formats the values with the format. Integers are accepted by the floating
// conversions, and a character by "%s"; any other mismatch, an unknown or
// unsafe conversion ("%n", "%p", "*" widths, positional arguments) or a
// conversion without a value fails. Widths and precisions above 512 fail.
// A number that is not finite is written as kInvalidNumber in its field.
FormatResult FormatChecked(std::string_view format, std::span<const FormatValue> values);

// The report line written in place of a format that failed (no line end).
std::string FormatErrorText(std::string_view format, const std::string& error);

}  // namespace corvalites
