/*
 * Builds the drawn form of a fitted region and the labels of the listed peaks in view.
 * CurvesOfRegion multiplies each peak's basis column, and the long tails assigned to it, by the
 * solved amplitudes. It takes the total from RegionModelAt and leaves the continuum as the
 * difference, so peaks plus continuum always equal the total. PeakMarkers labels each peak in the
 * window with its energy or channel and any attributed nuclide.
 */
#include "display/fitted_region.h"

#include <algorithm>
#include <cmath>

#include "calibration/current_calibration.h"
#include "display/plot_texts.h"
#include "numeric/report_format.h"
#include "peaks/fit_region.h"
#include "peaks/region_model.h"
#include "workspace/workspace.h"

namespace corvalites {

FittedRegionCurves CurvesOfRegion(const FitRegion& region) {
    FittedRegionCurves curves;
    curves.channels = {region.startChannel, region.endChannel};
    // A step continuum takes precedence; otherwise more than two continuum terms count as
    // non-linear.
    curves.continuum = region.stepContinuum        ? ContinuumKind::kStep
                       : region.continuumTerms > 2 ? ContinuumKind::kNonLinear
                                                   : ContinuumKind::kLinear;
    curves.chiSquare = region.goodnessOfFit;
    curves.summation = region.summation;
    curves.criticalLimit = region.criticalLimit;

    const int n = region.channelCount();
    const int t = region.continuumTerms;
    const int peaks = region.peakCount;
    // With no solution, or with limits beyond the arrays, only the limits, kind and statistics are
    // returned.
    if (!region.haveSolution || n < 1 || n > kMaxRegionChannels || peaks < 1 ||
        peaks > kMaxGrowingPeaks || region.startChannel < 0 ||
        t + peaks + region.tailCount > kMaxSolverSize)
        return curves;

    // The solution holds t continuum terms, then one amplitude per peak, then one per tail.
    const auto& b = region.solver.solution;
    curves.background.resize(static_cast<std::size_t>(n));
    curves.total.resize(static_cast<std::size_t>(n));
    curves.peaks.assign(static_cast<std::size_t>(peaks), std::vector<double>(static_cast<std::size_t>(n)));
    for (int k = 0; k < n; ++k) {
        const auto& row = region.basis[static_cast<std::size_t>(k)];
        const auto& tails = region.tailBasis[static_cast<std::size_t>(k)];
        double peakSum = 0.0;
        for (int j = 0; j < peaks; ++j) {
            // With 2 continuum terms, peak j's amplitude is b[2 + j]. A tail l belonging to it
            // adds b[2 + peaks + l] times its tail basis.
            double value = b[t + j] * row[j];
            // A peak's free long tail is part of the peak as drawn.
            for (int l = 0; l < region.tailCount; ++l)
                if (region.tailPeak[l] == j) value += b[t + peaks + l] * tails[l];
            curves.peaks[j][k] = value;
            peakSum += value;
        }
        const double total = RegionModelAt(region, region.startChannel + k);
        curves.total[k] = total;
        // The background is the total minus the peaks, so it holds whatever RegionModelAt adds
        // besides the peak terms.
        curves.background[k] = total - peakSum;
    }
    return curves;
}

std::vector<PeakMarker> PeakMarkers(const Workspace& ws, ChannelWindow window) {
    std::vector<PeakMarker> markers;
    const bool energy = EnergyCalibrated(ws);
    const auto& attribution = ws.quant.peakAttribution;
    // Peaks are numbered from 1, and the count is bounded by the list's room.
    for (int i = 1; i <= std::min(ws.peaks.count, kPeakListRoom - 1); ++i) {
        const PeakRecord& p = ws.peaks[i];
        // The end plus one keeps a centroid such as 199.6 in the window 0–199. The negated test
        // also skips a NaN centroid.
        if (!(p.centroid >= window.first && p.centroid <= window.last + 1)) continue;
        PeakMarker m;
        m.number = i;
        m.centroid = p.centroid;
        m.fitted = p.fitted != 0;
        m.label = energy ? Formatted("%.1f", ChannelToEnergy(ws, p.centroid))
                         : Formatted("%d", static_cast<int>(p.centroid + 0.5f));
        const std::size_t at = static_cast<std::size_t>(i);
        // A nuclide is appended only for an attribution that indexes the library; -1 or an index
        // out of range leaves the plain label.
        if (at < attribution.size() && attribution[at] >= 0 &&
            attribution[at] < ws.library.nuclideCount())
            m.label += " " + DisplayName(ws.library.records[static_cast<std::size_t>(attribution[at])]);
        markers.push_back(std::move(m));
    }
    return markers;
}

}  // namespace corvalites
