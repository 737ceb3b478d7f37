#include "peaks/region_areas.h"

#include <algorithm>
#include <cmath>

#include "calibration/current_calibration.h"
#include "peaks/fit_region.h"
#include "peaks/multiplet_covariance.h"
#include "peaks/region_model.h"
#include "workspace/peak_list.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

constexpr double kSmallestWidth = 0.1;

int LastChannel(const Workspace& ws) {
    return std::clamp<int>(ws.spectrum.info.NumChannels, 1, kMaxChannels) - 1;
}

int RegionIndex(const FitRegion& r, int peak) {
    const int j = peak - r.firstPeak;
    return j >= 0 && j < r.peakCount && j < kMaxGrowingPeaks ? j : -1;
}

bool Finite(double value) {
    return std::isfinite(value);
}

// The region reaches at least one channel beyond the peak's limits on
// either side, where the background is measured.
void HoldPeakLimits(const Workspace& ws, FitRegion& r, const PeakRecord& p) {
    const int top = LastChannel(ws);
    if (r.startChannel >= p.peakStart) r.startChannel = std::max(p.peakStart - 1, 0);
    if (r.endChannel <= p.peakEnd) r.endChannel = std::min(p.peakEnd + 1, top);
}

}  // namespace

void SetSummationLimits(Workspace& ws, FitRegion& r, int peak) {
    PeakRecord& p = ws.peaks[peak];
    const int top = LastChannel(ws);
    const int j = RegionIndex(r, peak);
    const double sigma =
        std::max<double>(j >= 0 ? r.width[j] : PeakWidthAt(ws, p.centroid), kSmallestWidth);
    const double low =
        std::max<double>(j >= 0 ? r.lowTail[j] : LowTailAt(ws, p.centroid), kSmallestWidth);
    const double factor = ws.params.WidthFactor;
    const double half = sigma * 2.355 * factor * 0.5;
    // A low tail that starts inside the half-width carries counts further
    // out on the low side.
    const double lowSide = low < half ? (10.6 * sigma * sigma / low + low) * 0.5 +
                                            sigma * 2.355 * (factor - 2.55) * 0.5
                                      : half;
    p.peakEnd = std::clamp(static_cast<int>(p.centroid + half + 0.5), 0, top);
    p.peakStart = std::clamp(static_cast<int>(p.centroid - lowSide + 0.5), 0, p.peakEnd);
    HoldPeakLimits(ws, r, p);
}

int ComputeFittedAreas(Workspace& ws, FitRegion& r, int firstPeak) {
    if (!r.haveSolution || firstPeak != r.firstPeak || r.peakCount < 1) return 0;
    const auto& b = r.solver.solution;
    const auto& v = r.solver.inverse;
    const int t = r.continuumTerms;
    const double k = ws.params.AreaSigma;
    const double constantError = std::sqrt(std::fabs(v[0][0]));
    const auto withPositions = AmplitudeVariancesWithPositions(ws, r);
    for (int j = 0; j < r.peakCount && j < kMaxGrowingPeaks; ++j) {
        const int peak = firstPeak + j;
        PeakRecord& p = ws.peaks[peak];
        double from = r.startChannel;
        double to = r.endChannel;
        if (ws.params.AreaBySum != 0) {
            // Limits the user set stay, as they do for the summed area.
            if (ws.fitting.peakLimitsSet)
                HoldPeakLimits(ws, r, p);
            else
                SetSummationLimits(ws, r, peak);
            from = p.peakStart;
            to = p.peakEnd;
        }
        const double sigma = r.width[j];
        const double amplitude = b[t + j];
        double integral = 0.0;
        const int steps = static_cast<int>(std::lround((to - from) * 10.0));
        for (int i = 0; i <= steps; ++i) {
            const double x = from + i * 0.1;
            if (std::fabs(x - r.position[j]) < 10.0 * sigma) integral += RegionCoreShape(r, j, x);
        }
        integral *= 0.1;
        // The spectrum's long tail belongs to the peak whole, also where it
        // runs out of the region (or the summation limits).
        integral += r.longTailRatio[j] * sigma * kSqrtTwoPi;
        double area = amplitude * integral;
        // Close peaks: the positions' share of the uncertainty counts too.
        const double amplitudeVariance = std::max(std::fabs(v[t + j][t + j]), withPositions[j]);
        double u = amplitude != 0.0 ? std::sqrt(amplitudeVariance) / std::fabs(amplitude) : 1.0;
        if (!Finite(area) || std::fabs(area) < 1.0) area = 1.0;
        if (!Finite(u) || u > 1.0) u = 1.0;
        const double background = constantError * sigma * 10.0;
        double percent =
            std::sqrt(area * u * area * u + background * background) / std::fabs(area) * k * 100.0;
        if (!Finite(percent)) percent = 0.0;
        p.fittedArea = static_cast<float>(area);
        p.fittedAreaUncert = static_cast<float>(percent);
    }
    return 1;
}

int SummationArea(Workspace& ws, FitRegion& r, int peak) {
    PeakRecord& p = ws.peaks[peak];
    const std::vector<double>& y = ws.spectrum.counts;
    const int top = LastChannel(ws);
    if (!ws.fitting.peakLimitsSet)
        SetSummationLimits(ws, r, peak);
    else
        HoldPeakLimits(ws, r, p);
    r.startChannel = std::clamp(r.startChannel, 0, top);
    r.endChannel = std::clamp(r.endChannel, r.startChannel, top);
    const int ps = std::clamp(p.peakStart, 0, top);
    const int pe = std::clamp(p.peakEnd, ps, top);

    // A straight background through the region channels beside the peak,
    // in x = channel - start + 1.
    double n = 0.0, sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
    for (int c = r.startChannel; c <= r.endChannel; ++c) {
        if (c >= ps && c <= pe) continue;
        const double x = c - r.startChannel + 1;
        n += 1.0;
        sx += x;
        sy += y[c];
        sxx += x * x;
        sxy += x * y[c];
    }
    const double det = n * sxx - sx * sx;
    if (n < 2.0 || !(std::fabs(det) > 0.0)) return 0;
    const double slope = (n * sxy - sx * sy) / det;
    const double intercept = (sy - slope * sx) / n;
    const auto line = [&](int c) { return intercept + slope * (c - r.startChannel + 1); };

    double gross = 0.0;
    double background = 0.0;
    for (int c = ps; c <= pe; ++c) {
        gross += y[c];
        background += line(c);
    }
    const double area = gross - background;
    const double peakChannels = pe - ps + 1;
    double percent = 0.0;
    if (area != 0.0) {
        const double variance = std::max(gross + background * (peakChannels / n), 0.0);
        percent = std::sqrt(variance) / std::fabs(area) * ws.params.AreaSigma * 100.0;
    }
    p.fittedArea = static_cast<float>(area);
    p.fittedAreaUncert = static_cast<float>(percent);
    if (r.summation) {
        // The user asked for summation: there is no fit, and the display
        // shows the background line in place of the residuals. The Currie
        // critical limit of a summed area rests on its background alone.
        r.criticalLimit = static_cast<float>(ws.params.AreaSigma *
                                             std::sqrt(std::max(background, 0.0) *
                                                       (1.0 + peakChannels / n)));
        r.goodnessOfFit = 0.0f;
        for (int c = r.startChannel; c <= r.endChannel && c - r.startChannel < kMaxRegionChannels;
             ++c)
            r.residuals[c - r.startChannel] = static_cast<float>(line(c));
    }
    return 1;
}

int StandardisedResiduals(const Workspace& ws, FitRegion& r) {
    const int top = LastChannel(ws);
    if (!r.haveSolution || r.startChannel < 0 || r.endChannel > top ||
        r.endChannel - r.startChannel >= kMaxRegionChannels)
        return 0;
    ComputeBasisTable(r);
    const std::vector<double>& y = ws.spectrum.counts;
    for (int c = r.startChannel; c <= r.endChannel; ++c) {
        const double model = RegionModelAt(r, c);
        // Small models would blow single counts up into large residuals.
        const double divisor = model > 10.0 ? std::sqrt(model) : 3.16;
        r.residuals[c - r.startChannel] = static_cast<float>((y[c] - model) / divisor);
    }
    return 1;
}

}  // namespace corvalites
