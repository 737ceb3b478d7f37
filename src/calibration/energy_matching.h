#pragma once
// Automatic pairing of the listed energies with the peaks of the spectrum:
// a trial linear calibration from two peaks, and the energies that fall on
// peaks under it.

#include "numeric/calibration_points.h"
#include "workspace/peak_list.h"

namespace corvalites {

// What matching needs besides the list and the peaks.
struct MatchSettings {
    float toleranceBase = 0.0f;  // the "Energy Tolerance Base value (keV)" T
    int numChannels = 0;         // M
};

// Maps the first listed energy to peak `low` and the last to peak `high`
// (1-based), and counts for each listed energy the peaks, scanned upwards
// while they come closer, that lie within the tolerance of it: T when
// counting, 2T - |(C - M/2) / M| at the peak's centroid C when assigning.
// With `assign` each such peak becomes the point's peak (the closest wins).
// Peaks with the same centroid, or energies that do not increase from the
// first to the last, give no trial gain and no matches.
int MatchEnergies(CalibrationPoints& list, const PeakList& peaks, const MatchSettings& settings,
                  int low, int high, bool assign);

struct PeakPair {
    int low = 0;
    int high = 0;
    int matches = 0;
};

// The pair of peaks whose trial calibration matches the most energies: high
// from the last peak down while above half the peak count, low below it.
// The search ends early when a pair matches every energy. matches is 0 when
// no pair matched more than one energy.
PeakPair BestMatchingPair(CalibrationPoints& list, const PeakList& peaks,
                          const MatchSettings& settings);

}  // namespace corvalites
