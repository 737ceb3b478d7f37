#pragma once
// printf-style appending for the working lines of the limits of detection.

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace corvalites {

// Appends one formatted line; a value wider than its field widens the line.
__attribute__((format(printf, 2, 3))) inline void AppendFormatted(std::string& out,
                                                                  const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int size = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (size > 0) {
        std::vector<char> text(static_cast<std::size_t>(size) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        out.append(text.data(), static_cast<std::size_t>(size));
    }
    va_end(again);
}

}  // namespace corvalites
