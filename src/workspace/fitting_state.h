#pragma once
// What the peak analysis of the current spectrum remembers between regions
// and commands: the region fitted last, the continuum the driver accepted
// last, the low end of the search range, and where the search and the fit
// stand. The region being fitted itself belongs to whoever fits it.

namespace corvalites {

struct FittingState {
    // The region fitted last, by its peak numbers: reported when the driver
    // moves on, and set up again with its fitted widths and tails. A count
    // of 0 once a change to the list makes the numbers name other peaks.
    int previousFirst = 0;
    int previousCount = 0;
    // The continuum terms of the last accepted region (1: the step) and the
    // centroid of its first peak: a strong single peak last fitted curved is
    // iterated before the continuum choice solves it again.
    int acceptedTerms = 0;
    float acceptedCentroid = -1.0f;
    // The Peak Search Start Channel, lowered to a fitted region's first
    // centroid - 3 widths when that is lower.
    float searchLowLimit = 0.0f;

    bool peakLimitsSet = false;  // by Set Peak Limits
    // Requests of the region in progress: a peak was just removed or added.
    bool peakRemoved = false;
    bool peakAdded = false;
    bool searchDone = false;
    bool peaksFitted = false;
};

}  // namespace corvalites
