#pragma once
// A NUL-terminated text field of a fixed-layout record. The whole field is
// kept, bytes after the terminator included, so a record read and written
// again is unchanged byte for byte.

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace corvalites {

template <std::size_t N>
struct FixedText {
    std::array<char, N> bytes{};

    // The text up to the first NUL, or all N characters when there is none
    // (four-character unit fields use every byte).
    std::string str() const {
        const auto end = std::find(bytes.begin(), bytes.end(), '\0');
        return std::string(bytes.begin(), end);
    }
    // Stores at most N-1 characters followed by NUL padding.
    void set(std::string_view text) { fill(text, N - 1); }
    // Stores at most N characters; a full field has no terminator.
    void setUnterminated(std::string_view text) { fill(text, N); }
    void forceTerminator() { bytes[N - 1] = '\0'; }
    bool empty() const { return bytes[0] == '\0'; }
    void clear() { bytes.fill('\0'); }

    friend bool operator==(const FixedText&, const FixedText&) = default;

  private:
    void fill(std::string_view text, std::size_t limit) {
        bytes.fill('\0');
        const auto n = std::min(text.size(), limit);
        std::copy_n(text.begin(), n, bytes.begin());
    }
};

}  // namespace corvalites
