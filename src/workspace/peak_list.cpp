/*
 * Binary searches over peaks 1 to count, which rely on their centroids being in ascending order;
 * entry 0 is skipped.
 */
#include "workspace/peak_list.h"

#include <algorithm>

namespace corvalites {

int FirstPeakAbove(const PeakList& list, double x) {
    const auto begin = list.entries.begin() + 1;
    const auto end = begin + list.count;
    const auto it = std::upper_bound(
        begin, end, x, [](double value, const PeakRecord& peak) { return value < peak.centroid; });
    // Measured from entries.begin(), so the result is a peak number; it is count + 1 when no
    // centroid exceeds x.
    return static_cast<int>(it - list.entries.begin());
}

bool PeakWithin(const PeakList& list, double x, double t) {
    const auto begin = list.entries.begin() + 1;
    const auto end = begin + list.count;
    const auto it = std::lower_bound(begin, end, x - t, [](const PeakRecord& peak, double value) {
        return peak.centroid < value;
    });
    return it != end && it->centroid <= x + t;
}

}  // namespace corvalites
