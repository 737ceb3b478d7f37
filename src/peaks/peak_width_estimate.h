#pragma once
// A first guess of a peak's width straight from the counts, for fits that
// start without a usable shape calibration.

#include <span>

namespace corvalites {

// Width (sigma, channels) of the peak whose highest count lies in channels
// first..last-1: 1.0, plus 0.5 for every channel, walking outwards from the
// maximum on either side (left no further than `first`, right no further
// than `last`), whose count stays at or above 70 % of the way from that
// side's lowest count up to the maximum. An isolated one-channel spike gives
// 1.0. Limits are clamped to the counts; an empty window gives 1.0.
float EstimatePeakWidth(std::span<const double> counts, int first, int last);

}  // namespace corvalites
