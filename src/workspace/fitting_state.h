#pragma once
// What the peak analysis of the current spectrum remembers between regions
// and commands: the region fitted last, the continuum the driver accepted
// last, the low end of the search range, and where the search and the fit
// stand. The region being fitted itself belongs to whoever fits it.

namespace corvalites {

// The long low-energy tail of this spectrum's peaks (charge lost in the
// crystal), measured on its strongest isolated peaks before the fit: a share
// of each peak's area, in proportion to its Gaussian core, in an exponential
// of `slopeWidths` Gaussian widths convolved with the core. No peaks
// measured: no long tail, the peaks keep the calibrated shape alone.
struct LongTailModel {
    int peaksMeasured = 0;
    // Tail area over core area: ratio0 + ratio1 x energy (keV), never below 0.
    double ratio0 = 0.0;
    double ratio1 = 0.0;
    double slopeWidths = 0.0;
    // The core is a plain Gaussian (the calibrated short tail fitted worse).
    bool pureCore = false;

    double RatioAt(double energyKeV) const {
        if (peaksMeasured == 0) return 0.0;
        const double r = ratio0 + ratio1 * energyKeV;
        return r > 0.0 ? r : 0.0;
    }
};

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
    LongTailModel longTail;
};

}  // namespace corvalites
