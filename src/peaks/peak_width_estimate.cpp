/*
 * Estimates a peak's sigma from the raw counts alone: it finds the window's maximum, then counts
 * how far each flank stays close to it, with each side measured against its own lowest count.
 */
#include "peaks/peak_width_estimate.h"

#include <algorithm>

namespace corvalites {

float EstimatePeakWidth(std::span<const double> counts, int first, int last) {
    const int size = static_cast<int>(counts.size());
    first = std::max(first, 0);
    last = std::min(last, size - 1);
    if (last <= first) return 1.0f;
    int top = first;
    // The strict comparison keeps the leftmost of equal maxima, and the loop stops before `last`,
    // so `last` only bounds the right flank.
    for (int c = first + 1; c < last; ++c)
        if (counts[c] > counts[top]) top = c;
    const double highest = counts[top];

    double lowLeft = highest;
    for (int c = first; c < top; ++c) lowLeft = std::min(lowLeft, counts[c]);
    double lowRight = highest;
    for (int c = top; c <= last; ++c) lowRight = std::min(lowRight, counts[c]);

    float width = 1.0f;
    const double leftLevel = lowLeft + 0.7 * (highest - lowLeft);
    for (int c = top; c > first && counts[c - 1] >= leftLevel; --c) width += 0.5f;
    const double rightLevel = lowRight + 0.7 * (highest - lowRight);
    for (int c = top; c < last && counts[c + 1] >= rightLevel; ++c) width += 0.5f;
    return width;
}

}  // namespace corvalites
