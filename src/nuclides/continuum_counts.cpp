// The continuum under the place where a line's peak would be, and the limit
// in gammas per second built on it.

#include <algorithm>
#include <cmath>
#include <memory>

#include "calibration/current_calibration.h"
#include "calibration/energy_tolerance.h"
#include "nuclides/limits_of_detection.h"
#include "numeric/report_format.h"
#include "numeric/whole_number.h"
#include "peaks/fit_region.h"
#include "peaks/region_model.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

// The fitted peak nearest to the energy within its tolerance; 0 when none.
// A negative fitted area still makes it the peak at that energy: it centres
// the window and is no neighbour of itself.
int FittedPeakAt(const Workspace& ws, float energy) {
    const double tol = EnergyTolerance(ws, energy);
    int best = 0;
    double bestDistance = 0.0;
    // Indices start at 1 and stop below kPeakListRoom even when count is larger.
    for (int k = 1; k <= ws.peaks.count && k < kPeakListRoom; ++k) {
        const PeakRecord& p = ws.peaks[k];
        if (p.fitted == 0) continue;
        const double d = std::fabs(ChannelToEnergy(ws, p.centroid) - energy);
        // Only peaks with a nonzero fitted flag are considered. A tie keeps the lower index,
        // because only a strictly smaller distance replaces the best.
        if (d <= tol && (best == 0 || d < bestDistance)) {
            best = k;
            bestDistance = d;
        }
    }
    return best;
}

int LastChannel(const Workspace& ws) {
    // NumChannels is clamped to 1..kMaxChannels first, so the result lies between 0 and
    // kMaxChannels-1.
    return std::clamp<int>(ws.spectrum.info.NumChannels, 1, kMaxChannels) - 1;
}

struct Window {
    int low = 0;
    int high = 0;
};

// Chooses the continuum window around centroid c for a peak width s. With no other peak within n =
// 6.005 widths, the window reaches h + q past c on each side, pulled in to h short of the nearest
// peak found within n + q. With a peak inside n it shrinks to c ± h. Example: c = 1000, s = 2, q =
// 10 give h = 7 and a window of 983..1017; a peak at 1020 (beyond n = 12.01 but within 22.01)
// moves the high edge to 1013.
Window FindWindow(const Workspace& ws, double c, double s, int self) {
    const double n = 6.005 * s;
    const double h = 3.5 * s;
    const double q = ws.params.RegionEndChannels * 2 / 3;
    bool neighbour = false;
    double below = c - h - q;  // low edge
    double above = c + h + q;  // high edge
    bool haveBelow = false, haveAbove = false;
    double highestBelow = 0.0, lowestAbove = 0.0;
    for (int k = 1; k <= ws.peaks.count && k < kPeakListRoom; ++k) {
        // The peak being measured is skipped so that it never narrows its own window.
        if (k == self) continue;
        const double x = ws.peaks[k].centroid;
        if (x >= c - n && x <= c + n) neighbour = true;
        if (x > c - n - q && x <= c && (!haveBelow || x > highestBelow)) {
            highestBelow = x;
            haveBelow = true;
        }
        if (x >= c && x < c + n + q && (!haveAbove || x < lowestAbove)) {
            lowestAbove = x;
            haveAbove = true;
        }
    }
    if (neighbour) {
        below = c - h;
        above = c + h;
    } else {
        if (haveBelow) below = highestBelow + h;
        if (haveAbove) above = lowestAbove - h;
    }
    const int last = LastChannel(ws);
    Window w;
    // The edges are rounded to whole channels and clamped into the spectrum.
    w.low = std::clamp(ClampedWholeNumber<int>(below), 0, last);
    w.high = std::clamp(ClampedWholeNumber<int>(above), 0, last);
    // An inverted window collapses to one channel, so callers always get at least one channel.
    if (w.high < w.low) w.high = w.low;
    return w;
}

// Area of a single peak of the calibrated shape, position and width fixed
// at c, fitted over the window on a straight continuum. A fresh region is
// used, so the region being fitted by the analysis is left as it is.
double SinglePeakArea(const Workspace& ws, Window w, float c) {
    auto region = std::make_unique<FitRegion>();
    FitRegion& r = *region;
    r.startChannel = w.low;
    // The fit is capped at kMaxRegionChannels channels from the low edge, so a wider window loses
    // its top channels.
    r.endChannel = std::min(w.high, w.low + kMaxRegionChannels - 1);
    r.firstPeak = 0;
    r.peakCount = 1;
    r.continuumTerms = 2;
    r.position[0] = c;
    r.width[0] = std::max(PeakWidthAt(ws, c), 0.1f);
    r.lowTail[0] = LowTailAt(ws, c);
    r.highTail[0] = HighTailAt(ws, c);
    // Any result other than 1 from SolveRegion is taken as a failed fit, and the area is then 0.
    if (SolveRegion(ws, r, SolvePass::First) != 1) return 0.0;
    double integral = 0.0;
    // The unit shape is sampled every tenth of a channel across the fit range and summed times
    // 0.1, which is a rectangle-rule integral. The two straight-continuum terms come first in the
    // solution, so the peak amplitude is at index continuumTerms.
    const int steps = (r.endChannel - r.startChannel) * 10;
    for (int i = 0; i <= steps; ++i) integral += RegionPeakShape(r, 0, r.startChannel + i * 0.1);
    const double area = r.solver.solution[r.continuumTerms] * integral * 0.1;
    return std::isfinite(area) ? area : 0.0;
}

}  // namespace

ContinuumCounts ComputeContinuumCounts(Workspace& ws, float energy, bool wantPeak, int type,
                                       std::string* diagnostic) {
    ContinuumCounts out;
    // A fitted peak near the energy supplies the centroid; otherwise the energy is converted to a
    // channel.
    const int self = FittedPeakAt(ws, energy);
    const float c = self > 0 ? ws.peaks[self].centroid : EnergyToChannel(ws, energy);
    const double s = std::max(PeakWidthAt(ws, c), 0.1f);
    const double n = 6.005 * s;
    const Window w = FindWindow(ws, c, s, self);

    // The sum covers every channel of the window, the peak included. channels is at least 1
    // because FindWindow keeps high >= low.
    double sum = 0.0;
    for (int ch = w.low; ch <= w.high; ++ch)
        sum += ws.spectrum.counts[static_cast<std::size_t>(ch)];
    const int channels = w.high - w.low + 1;

    // The peak area is needed when the caller wants it subtracted, or for the kUpperLimit type.
    // With no fitted peak it comes from a single-peak fit, but it is subtracted from the sum only
    // when a fitted peak exists.
    if (wantPeak || type == kUpperLimit) {
        out.peakFound = self > 0;
        out.peakArea = self > 0 ? ws.peaks[self].fittedArea : SinglePeakArea(ws, w, c);
        if (diagnostic)
            AppendFormatted(*diagnostic, " Peak at %6.1f keV. has an area of  %ld  Counts.\r\n",
                            double(energy), static_cast<long>(out.peakArea));
        if (wantPeak && out.peakFound) sum -= out.peakArea;
    }

    const double b = sum / channels;
    // A window narrower than 3.5 widths (only at the ends of the spectrum)
    // would leave no continuum channels beside the peak; one stands in.
    const double twoM = std::max(channels - 3.5 * s, 1.0);
    // b is the mean count per channel, and counts scales it to n channels. Example: s = 2 gives n
    // = 12.01; a 30-channel window gives 2m = 23, so counts = (12.01/23 + 1)*12.01*b ≈ 18.28*b.
    double counts = (n / twoM + 1.0) * n * b;
    if (!std::isfinite(counts)) counts = 0.0;
    if (diagnostic)
        AppendFormatted(*diagnostic,
                        "                                    %6.1f    %6.1f     %6.1f  ( n=%1.0f, "
                        "2m=%1.0f )\r\n",
                        double(ChannelToEnergy(ws, static_cast<float>(w.low))),
                        double(ChannelToEnergy(ws, static_cast<float>(w.high))), counts, n, twoM);

    // Below 30 counts the estimate is replaced by PoissonLimit at the LOD sigma.
    if (counts < 30.0) {
        counts = PoissonLimit(counts, ws.params.LODSigma);
        if (diagnostic)
            AppendFormatted(*diagnostic,
                            "      Using Poisson distribution                         %6.1f\r\n",
                            counts);
    }

    // With background subtraction on, the first finite background peak within the energy tolerance
    // adds its expected counts (rate times live time) to the continuum and removes them from the
    // peak area. The break stops after that one peak.
    if (ws.params.BkgSubtract != 0) {
        const BackgroundRecord& bkg = ws.spectrum.background;
        const double tol = EnergyTolerance(ws, energy);
        const int count = std::clamp<int>(bkg.peakCount, 0, kMaxBackgroundPeaks);
        for (int k = 0; k < count; ++k) {
            const auto i = static_cast<std::size_t>(k);
            if (!std::isfinite(bkg.energy[i]) || !std::isfinite(bkg.rate[i])) continue;
            if (std::fabs(bkg.energy[i] - energy) > tol) continue;
            const double added = bkg.rate[i] * ws.spectrum.info.LiveTime;
            counts += added;
            out.peakArea -= added;
            if (diagnostic)
                AppendFormatted(*diagnostic,
                                " Bkg. Peak found at:- %6.1f, Bkg. LOD Counts:-  %ld\r\n",
                                double(bkg.energy[i]), static_cast<long>(added));
            break;
        }
    }
    out.counts = counts;
    return out;
}

double LimitGammasPerSecond(Workspace& ws, float energy, bool wantPeak, int type,
                            std::string* diagnostic) {
    const ContinuumCounts b = ComputeContinuumCounts(ws, energy, wantPeak, type, diagnostic);
    // LimitCounts gives a limit in counts; dividing by efficiency and live time turns it into
    // gammas per second. An efficiency or live time that is not positive skips its division, and a
    // result that is not finite becomes 0.
    double limit =
        LimitCounts(type, b.counts, b.peakArea, ws.params.LODSigma, ws.params.MaxAreaUncert);
    float uncert = 0.0f;
    const double efficiency = EfficiencyAt(ws, energy, &uncert);
    if (efficiency > 0.0) limit /= efficiency;
    const double liveTime = ws.spectrum.info.LiveTime;
    if (liveTime > 0.0) limit /= liveTime;
    return std::isfinite(limit) ? limit : 0.0;
}

}  // namespace corvalites
