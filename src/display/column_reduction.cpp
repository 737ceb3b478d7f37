/*
 * Reduces a channel range to the smallest and largest count under each plot column.
 */
#include "display/column_reduction.h"

#include <algorithm>
#include <cstdint>

namespace corvalites {

std::vector<ColumnExtent> ReduceToColumns(std::span<const double> counts, int first, int last,
                                          int columns) {
    std::vector<ColumnExtent> out;
    if (columns < 1 || last < first) return out;
    out.resize(static_cast<std::size_t>(columns));
    // 64-bit so that x * n cannot overflow on wide ranges.
    const std::int64_t n = std::int64_t{last} - first + 1;
    const auto size = static_cast<std::int64_t>(counts.size());
    for (std::int64_t x = 0; x < columns; ++x) {
        const std::int64_t from = first + x * n / columns;
        const std::int64_t to =
            std::max(from, first + ((x + 1) * n + columns - 1) / columns - 1);
        double low = 0.0;
        double high = 0.0;
        for (std::int64_t c = from; c <= to; ++c) {
            // Negative channels and channels past the counts read as 0.
            const double v = c >= 0 && c < size ? counts[static_cast<std::size_t>(c)] : 0.0;
            if (c == from || v < low) low = v;
            if (c == from || v > high) high = v;
        }
        out[static_cast<std::size_t>(x)] = {low, high};
    }
    return out;
}

}  // namespace corvalites
