/*
 * Printf-style helpers for report text. FormatNumber formats one value and prints a padded marker
 * for non-finite values. AppendFormatted and Formatted share a varargs helper that tries a stack
 * buffer first and makes an exact-size second pass only when the text does not fit.
 * TwoDigitExponents shortens three-digit exponents that have a leading zero, and CsvText quotes a
 * CSV cell.
 */
#include "numeric/report_format.h"

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace corvalites {

std::string FormatNumber(const char* conversion, int width, double value) {
    if (!std::isfinite(value)) {
        std::string marker = kInvalidNumber;
        const auto w = static_cast<std::size_t>(width > 0 ? width : 0);
        // The marker is right-aligned to width but never cut when longer. Finite values rely on
        // the conversion's own width.
        if (marker.size() < w) marker.insert(0, w - marker.size(), ' ');
        return marker;
    }
    // Numbers nearly always fit a small buffer; a wider one is written whole.
    char buffer[64];
    const int size = std::snprintf(buffer, sizeof buffer, conversion, value);
    // An encoding error or empty output gives an empty string.
    if (size <= 0) return {};
    if (static_cast<std::size_t>(size) < sizeof buffer)
        return std::string(buffer, static_cast<std::size_t>(size));
    // A 100-character result does not fit the 64-byte buffer and is written again into 101 bytes,
    // one for the terminator.
    std::vector<char> text(static_cast<std::size_t>(size) + 1);
    std::snprintf(text.data(), text.size(), conversion, value);
    return std::string(text.data(), static_cast<std::size_t>(size));
}

namespace {

void AppendVFormatted(std::string& out, const char* format, va_list args) {
    va_list again;
    // The first vsnprintf consumes args, so the second pass needs this copy.
    va_copy(again, args);
    // A report line nearly always fits the buffer: one pass instead of two.
    char buffer[256];
    const int size = std::vsnprintf(buffer, sizeof buffer, format, args);
    if (size > 0 && static_cast<std::size_t>(size) < sizeof buffer) {
        out.append(buffer, static_cast<std::size_t>(size));
    } else if (size > 0) {
        const std::size_t start = out.size();
        // One extra byte takes vsnprintf's terminator and is trimmed off afterwards; a size of 0
        // or less appends nothing.
        out.resize(start + static_cast<std::size_t>(size) + 1);
        std::vsnprintf(out.data() + start, static_cast<std::size_t>(size) + 1, format, again);
        out.resize(start + static_cast<std::size_t>(size));
    }
    va_end(again);
}

}  // namespace

void AppendFormatted(std::string& out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    AppendVFormatted(out, format, args);
    va_end(args);
}

std::string Formatted(const char* format, ...) {
    std::string text;
    va_list args;
    va_start(args, format);
    AppendVFormatted(text, format, args);
    va_end(args);
    return text;
}

std::string TwoDigitExponents(std::string text) {
    auto digit = [&](std::size_t i) {
        return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) != 0;
    };
    for (std::size_t i = 0; i + 4 < text.size(); ++i) {
        if (text[i] != 'e' && text[i] != 'E') continue;
        if (text[i + 1] != '+' && text[i + 1] != '-') continue;
        // Only an exponent of exactly three digits starting with 0 is shortened: "1.5e+005"
        // becomes "1.5e+05", while "1.5e+100" and a four-digit exponent stay unchanged.
        if (text[i + 2] != '0' || !digit(i + 3) || !digit(i + 4) || digit(i + 5)) continue;
        if (i == 0 || !digit(i - 1)) continue;  // only the exponent of a number
        text.erase(i + 2, 1);
    }
    return text;
}

// Wraps the text in quotes and doubles each inner quote, so a"b becomes "a""b".
std::string CsvText(const std::string& text) {
    std::string cell = "\"";
    for (const char c : text) {
        if (c == '"') cell += '"';
        cell += c;
    }
    cell += '"';
    return cell;
}

}  // namespace corvalites
