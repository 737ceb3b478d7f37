#pragma once
// Floating-point numbers as integers. Casting a NaN, an infinity or a value
// beyond the integer's range is undefined behaviour, so a number that comes
// from a file (or was computed from one) is converted through these.

#include <cmath>
#include <concepts>
#include <limits>
#include <optional>

namespace corvalites {

// The value truncated toward zero, as a cast truncates it; nullopt when it is
// not finite or its whole part lies outside Int.
template <std::integral Int, std::floating_point Float>
std::optional<Int> WholeNumber(Float value) {
    // 2^digits is exact in every floating type; the integer's maximum is not.
    const Float beyond = std::ldexp(Float(1), std::numeric_limits<Int>::digits);
    const Float lowest = std::numeric_limits<Int>::is_signed ? -beyond : Float(0);
    const Float whole = std::trunc(value);
    if (!(whole >= lowest && whole < beyond)) return std::nullopt;
    return static_cast<Int>(whole);
}

// The same, held at Int's limits, a NaN giving 0: for values that only have
// to stay bounded.
template <std::integral Int, std::floating_point Float>
Int ClampedWholeNumber(Float value) {
    if (std::isnan(value)) return 0;
    if (const auto whole = WholeNumber<Int>(value)) return *whole;
    return value < 0 ? std::numeric_limits<Int>::min() : std::numeric_limits<Int>::max();
}

}  // namespace corvalites
