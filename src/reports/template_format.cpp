/*
 * Formats report values through printf-style formats taken from templates, checking each
 * conversion against its value. FormatChecked copies literal text, turns "%%" into '%', parses
 * each conversion with ParseConversion and prints it with FormatOne. The first bad conversion or
 * mismatched value empties the text and yields an error that quotes the conversion. The count and
 * cut helpers walk conversions the same way, skipping "%%", so a caller can count or split a
 * format by conversion number.
 */
#include "reports/template_format.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <vector>

#include "numeric/report_format.h"

namespace corvalites {
namespace {

// Upper bound on width and precision; larger requests are rejected before anything is printed.
constexpr int kLargestField = 512;

// A width or precision of -1 means the format gave none.
struct Conversion {
    std::string flags;
    int width = -1;
    int precision = -1;
    char type = '\0';
    std::size_t end = 0;  // index after the conversion character
};

bool IsDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// Parses the conversion starting at format[at] == '%'. On failure returns the
// reason in `error`.
bool ParseConversion(std::string_view format, std::size_t at, Conversion& c, std::string& error) {
    std::size_t i = at + 1;
    // Flags may come in any order and may repeat; they are kept as written.
    while (i < format.size() && std::string_view("-+ #0").find(format[i]) != std::string_view::npos)
        c.flags += format[i++];
    auto number = [&](int& out) {
        long long v = 0;
        while (i < format.size() && IsDigit(format[i])) {
            v = v * 10 + (format[i++] - '0');
            // Once past the limit the value sticks at one above it, so a long run of digits cannot
            // overflow. "%99999d" becomes width 513 and is later rejected as too wide.
            if (v > kLargestField) v = kLargestField + 1;
        }
        out = static_cast<int>(v);
    };
    if (i < format.size() && IsDigit(format[i])) number(c.width);
    if (i < format.size() && format[i] == '.') {
        ++i;
        // A '.' with no digits means precision 0, as in printf.
        c.precision = 0;
        if (i < format.size() && IsDigit(format[i])) number(c.precision);
    }
    // c.end marks what an error message quotes: the whole conversion where
    // it can be told, up to the offending character otherwise.
    if (i < format.size() && (format[i] == '*' || format[i] == '$')) {
        error = "uses '" + std::string(1, format[i]) + "', which reports do not allow";
        c.end = i + 1;
        return false;
    }
    // Length modifiers are accepted and dropped: the value kind decides.
    while (i < format.size() &&
           std::string_view("hlLqjzt").find(format[i]) != std::string_view::npos)
        ++i;
    // The format ended before a conversion character, as in "%-5".
    if (i >= format.size()) {
        error = "is not complete";
        c.end = i;
        return false;
    }
    c.type = format[i];
    c.end = i + 1;
    // The width and precision check comes after the type is read, so the error quotes the whole
    // conversion.
    if (c.width > kLargestField || c.precision > kLargestField) {
        error = "has a field wider than " + std::to_string(kLargestField);
        return false;
    }
    if (std::string_view("diuxXocsfFeEgGaA").find(c.type) == std::string_view::npos) {
        error = "is not a conversion reports allow";
        return false;
    }
    return true;
}

// Rebuilds the conversion from its parsed parts, with the template's length modifiers replaced by
// `length`, so the type printf expects matches the C++ value passed. Flags "-", width 8, precision
// 2 and type 'f' give "%-8.2f".
std::string Spec(const Conversion& c, const char* length, char type) {
    std::string s = "%" + c.flags;
    if (c.width >= 0) s += std::to_string(c.width);
    if (c.precision >= 0) s += "." + std::to_string(c.precision);
    s += length;
    s += type;
    return s;
}

template <typename T>
std::string Print(const std::string& spec, T value) {
    // The first call measures the output; the buffer gets one more byte for the terminating null.
    // A size of 0 or an encoding error gives empty text.
    const int size = std::snprintf(nullptr, 0, spec.c_str(), value);
    if (size <= 0) return {};
    std::vector<char> text(static_cast<std::size_t>(size) + 1);
    std::snprintf(text.data(), text.size(), spec.c_str(), value);
    return std::string(text.data(), static_cast<std::size_t>(size));
}

// Text is padded here, not by printf: precision truncates and width pads on the left, or on the
// right with '-'. "%-6.3s" with "Cobalt" gives "Cob   "; other flags have no effect.
std::string PadText(const Conversion& c, std::string text) {
    if (c.precision >= 0 && text.size() > static_cast<std::size_t>(c.precision))
        text.resize(static_cast<std::size_t>(c.precision));
    const auto w = static_cast<std::size_t>(c.width > 0 ? c.width : 0);
    if (text.size() < w) {
        if (c.flags.find('-') != std::string::npos)
            text.append(w - text.size(), ' ');
        else
            text.insert(0, w - text.size(), ' ');
    }
    return text;
}

bool IsRealType(char t) {
    return std::string_view("fFeEgGaA").find(t) != std::string_view::npos;
}
bool IsIntegerType(char t) {
    return std::string_view("diuxXo").find(t) != std::string_view::npos;
}

// One conversion with its value; false (with the reason) on a mismatch.
bool FormatOne(const Conversion& c, const FormatValue& v, std::string& out, std::string& error) {
    using K = FormatValue::Kind;
    if (IsRealType(c.type) && (v.kind == K::Real || v.kind == K::Integer)) {
        // A whole number is accepted by a real conversion and converted to double.
        const double x = v.kind == K::Real ? v.real : static_cast<double>(v.integer);
        out += FormatNumber(Spec(c, "", c.type).c_str(), c.width, x);
        return true;
    }
    if (IsIntegerType(c.type) && v.kind == K::Integer) {
        // Only d and i print signed. u, x, X and o receive the value as unsigned long long, so -1
        // printed with %x shows its 64-bit two's-complement form.
        if (c.type == 'd' || c.type == 'i')
            out += Print(Spec(c, "ll", c.type), v.integer);
        else
            out += Print(Spec(c, "ll", c.type), static_cast<unsigned long long>(v.integer));
        return true;
    }
    // %s takes text or a single character, while %c takes only a character and ignores any
    // precision.
    if (c.type == 's' && (v.kind == K::Text || v.kind == K::Character)) {
        out += PadText(c, v.kind == K::Text ? v.text : std::string(1, v.character));
        return true;
    }
    if (c.type == 'c' && v.kind == K::Character) {
        Conversion plain = c;
        plain.precision = -1;
        out += PadText(plain, std::string(1, v.character));
        return true;
    }
    static const char* const kNames[] = {"a whole number", "a number", "a text", "a character"};
    // The names are indexed by the kind's underlying value, so their order must follow
    // FormatValue::Kind.
    error = "was given " + std::string(kNames[static_cast<int>(v.kind)]);
    return false;
}

}  // namespace

FormatValue FormatValue::Int(long long v) {
    FormatValue f;
    f.kind = Kind::Integer;
    f.integer = v;
    return f;
}

FormatValue FormatValue::Real(double v) {
    FormatValue f;
    f.kind = Kind::Real;
    f.real = v;
    return f;
}

FormatValue FormatValue::Str(std::string v) {
    FormatValue f;
    f.kind = Kind::Text;
    f.text = std::move(v);
    return f;
}

FormatValue FormatValue::Char(char v) {
    FormatValue f;
    f.kind = Kind::Character;
    f.character = v;
    return f;
}

// Counts each '%' not starting "%%": "%5.1f %% %s" has 2, and a lone trailing '%' counts as one.
int CountConversions(std::string_view format) {
    int n = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        if (i + 1 < format.size() && format[i + 1] == '%') {
            ++i;
            continue;
        }
        ++n;
    }
    return n;
}

// Counts every '%', those of "%%" included: "%5.1f %% %s" has 4.
int CountPercentSigns(std::string_view format) {
    int n = 0;
    for (const char c : format) n += c == '%' ? 1 : 0;
    return n;
}

// The text before the nth conversion, counting from 1: n = 2 on "A %d B %s" gives "A %d B ". With
// fewer than n conversions, or n below 1, the whole format is returned.
std::string CutBeforeConversion(std::string_view format, int n) {
    int seen = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        if (i + 1 < format.size() && format[i + 1] == '%') {
            ++i;
            continue;
        }
        if (++seen == n) return std::string(format.substr(0, i));
    }
    return std::string(format);
}

// The text through the end of the nth conversion, or just past its '%' when it does not parse. An
// n of 1 or less selects the first conversion.
std::string CutAfterConversion(std::string_view format, int n) {
    int seen = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        if (i + 1 < format.size() && format[i + 1] == '%') {
            ++i;
            continue;
        }
        if (++seen < n) continue;
        Conversion c;
        std::string reason;
        const std::size_t end = ParseConversion(format, i, c, reason) ? c.end : i + 1;
        return std::string(format.substr(0, std::min(end, format.size())));
    }
    return std::string(format);
}

FormatResult FormatChecked(std::string_view format, std::span<const FormatValue> values) {
    FormatResult result;
    std::size_t next = 0;
    // `next` indexes the values in order; values left over after the last conversion are not an
    // error.
    for (std::size_t i = 0; i < format.size();) {
        if (format[i] != '%') {
            result.text += format[i++];
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            result.text += '%';
            i += 2;
            continue;
        }
        Conversion c;
        std::string reason;
        if (ParseConversion(format, i, c, reason)) {
            // Errors quote exactly the conversion's own text from the format.
            const std::string_view spec = format.substr(i, c.end - i);
            if (next >= values.size()) {
                reason = "has no value to print";
            } else if (FormatOne(c, values[next], result.text, reason)) {
                ++next;
                i = c.end;
                continue;
            }
            result.error = "the conversion '" + std::string(spec) + "' " + reason;
        } else {
            // The quote runs to where parsing stopped, clipped to the format's end.
            const std::size_t end = std::min(format.size(), c.end > i ? c.end : i + 2);
            result.error =
                "the conversion '" + std::string(format.substr(i, end - i)) + "' " + reason;
        }
        result.ok = false;
        // The text is cleared so that a half-formatted line is never used.
        result.text.clear();
        return result;
    }
    return result;
}

std::string FormatErrorText(std::string_view format, const std::string& error) {
    // The message quotes the whole format before the reason.
    return "Error in the report format:- '" + std::string(format) + "', " + error;
}

}  // namespace corvalites
