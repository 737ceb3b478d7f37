#include "calibration/energy_matching.h"

#include <algorithm>
#include <cmath>

namespace corvalites {
namespace {

// The scan of the peaks starts from a distance no real one reaches.
constexpr double kFarDistance = 1000000.0;

int ListedCount(const CalibrationPoints& list) {
    return std::clamp(list.count, 0, kMaxCalibrationPoints);
}

}  // namespace

int MatchEnergies(CalibrationPoints& list, const PeakList& peaks, const MatchSettings& settings,
                  int low, int high, bool assign) {
    const int n = ListedCount(list);
    if (n < 1 || low < 1 || high < 1 || low > peaks.count || high > peaks.count) return 0;
    const double span = static_cast<double>(peaks[high].centroid) - peaks[low].centroid;
    const double firstEnergy = list.points[0].energy;
    const double lastEnergy = list.points[static_cast<std::size_t>(n - 1)].energy;
    // Equal centroids would divide by zero; a gain not above 0 puts every
    // energy on the same peak.
    if (span == 0.0) return 0;
    const double gain = (lastEnergy - firstEnergy) / span;
    if (!(gain > 0.0) || !std::isfinite(gain)) return 0;
    const double offset = firstEnergy - gain * peaks[low].centroid;

    const double base = settings.toleranceBase;
    const double m = std::max(settings.numChannels, 1);
    const double middle = settings.numChannels / 2;
    int matches = 0;
    for (int i = 0; i < n; ++i) {
        CalibrationPoint& point = list.points[static_cast<std::size_t>(i)];
        double previous = kFarDistance;
        for (int p = 1; p <= peaks.count; ++p) {
            const double c = peaks[p].centroid;
            const double d = std::fabs(point.energy - (gain * c + offset));
            if (!(d < previous)) break;
            previous = d;
            // Assigning is stricter towards the ends of the spectrum, where a
            // linear trial calibration strays most.
            const double tolerance = assign ? 2.0 * base - std::fabs((c - middle) / m) : base;
            if (d < tolerance) {
                ++matches;
                if (assign) point.peakIndex = p;
            }
        }
    }
    return matches;
}

PeakPair BestMatchingPair(CalibrationPoints& list, const PeakList& peaks,
                          const MatchSettings& settings) {
    const int n = ListedCount(list);
    PeakPair best;
    int bestCount = 1;  // a pair must match more than one energy
    for (int high = peaks.count; high > peaks.count / 2; --high) {
        for (int low = 1; low < high; ++low) {
            const int count = MatchEnergies(list, peaks, settings, low, high, false);
            if (count > bestCount) {
                bestCount = count;
                best = {low, high, count};
                if (count >= n) return best;
            }
        }
    }
    return best;
}

}  // namespace corvalites
