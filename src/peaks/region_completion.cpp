/*
 * Keeps one fit's progress in ws.fitProgress and tells the FitObserver as the fit opens, as each
 * region is completed and as it closes. OpenFit must come first, because CompleteRegion does
 * nothing while the fit is closed. CompleteRegion walks the peaks of the region fitted last, from
 * ws.fitting.previousFirst over previousCount peaks. From the region's solution it stores each
 * peak's width, net area, goodness of fit and rate, and flags widths far from the calibration. It
 * then hands the collected entries to the observer. TwoSigmaBackground sums the fitted continuum
 * over about two sigma on each side of a centroid.
 */
#include "peaks/region_completion.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "calibration/current_calibration.h"
#include "peaks/background_file.h"
#include "peaks/fit_observer.h"
#include "peaks/gammas_per_second.h"
#include "peaks/region_model.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

// Gaussian FWHM per sigma; the sigma in channels is scaled by the gain to give the stored FWHM.
constexpr double kFwhmPerSigma = 2.355;
constexpr double kAnnihilationEnergy = 511.0;

}  // namespace

double TwoSigmaBackground(const FitRegion& r, double centroid, double sigma) {
    if (!r.haveSolution || !std::isfinite(centroid) || !std::isfinite(sigma)) return 0.0;
    const auto& b = r.solver.solution;
    // The window stays on the spectrum whatever a damaged width says.
    const double limit = double(kMaxChannels);
    // Truncation toward zero sets the window; e.g. centroid 100.3 and sigma 2 give channels 96 to
    // 104.
    const int first = static_cast<int>(std::clamp(centroid - 2.0 * sigma, -1.0, limit));
    const int last = static_cast<int>(std::clamp(centroid + 2.0 * sigma, -1.0, limit));
    // Clamped so that terms + peak index stays inside the solution vector.
    const int terms = std::clamp(r.continuumTerms, 0, kMaxSolverSize - r.peakCount);
    const int peaks = std::clamp(r.peakCount, 0, kMaxGrowingPeaks);
    double sum = 0.0;
    for (int c = first; c <= last; ++c) {
        if (r.stepContinuum) {
            // The step form is defined per region channel: the region model
            // without its peaks, held at the region's edges beyond them.
            const int k = std::clamp(c, r.startChannel, r.endChannel);
            // Beyond the region, the edge channel's value is used again; the break keeps the basis
            // row index in range.
            if (k - r.startChannel >= kMaxRegionChannels) break;
            double value = RegionModelAt(r, k);
            const auto& row = r.basis[static_cast<std::size_t>(k - r.startChannel)];
            // Taking each peak's amplitude times its basis value off the model leaves only the
            // continuum.
            for (int j = 0; j < peaks; ++j) value -= b[terms + j] * row[j];
            sum += value;
            continue;
        }
        // A polynomial in channel - region centre.
        const double x = c - double(r.centre);
        double power = 1.0;
        // With three terms this sums b0 + b1·x + b2·x².
        for (int k = 0; k < terms; ++k, power *= x) sum += b[k] * power;
    }
    return sum;
}

void OpenFit(Workspace& ws, FitObserver& observer) {
    // No region reported yet means a fresh fit, told to the observer as true; with no peaks it is
    // closed at once.
    if (!ws.fitProgress.regionReported) {
        ws.fitProgress.open = true;
        observer.FitOpened(ws, true);
        if (ws.peaks.count <= 0) {
            CloseFit(ws, observer);
            return;
        }
    } else if (!ws.fitProgress.open) {
        ws.fitProgress.open = true;
        observer.FitOpened(ws, false);
    }
    ws.fitProgress.widthLimitLegend = false;
}

void CompleteRegion(Workspace& ws, const FitRegion& r, FitObserver& observer) {
    if (!ws.fitProgress.open) return;
    const int first = ws.fitting.previousFirst;
    const int last = first + ws.fitting.previousCount - 1;
    std::vector<CompletedPeak> completed;
    for (int i = first; i <= last; ++i) {
        const int j = i - first;
        // Skips list numbers outside the list and peaks beyond the region's per-peak arrays.
        if (i < 1 || i > ws.peaks.count || j >= kMaxGrowingPeaks) continue;
        PeakRecord& p = ws.peaks[i];
        // A centroid that is zero, negative or NaN leaves the peak out.
        if (!(p.centroid > 0.0f)) continue;
        ws.fitProgress.regionReported = true;

        CompletedPeak& c = completed.emplace_back();
        c.number = i;
        c.energy = ChannelToEnergy(ws, p.centroid);
        const double sigma = r.width[static_cast<std::size_t>(j)];
        c.background = TwoSigmaBackground(r, p.centroid, sigma);

        const float gain = ws.spectrum.calibration.energyCoeff[1];
        // A gain that is not positive leaves the FWHM in channels.
        p.fwhm = static_cast<float>(kFwhmPerSigma * sigma * (gain > 0.0f ? gain : 1.0f));
        p.netArea = p.fittedArea;
        p.netAreaUncert = p.fittedAreaUncert;
        p.goodnessOfFit = r.goodnessOfFit;
        ComputeGammasPerSecond(ws, static_cast<float>(c.energy), i);

        // The annihilation peak is Doppler broadened: half its width is
        // compared with the calibration.
        double widthForMark = sigma;
        if (r.doubleWidth511 &&
            std::fabs(c.energy - kAnnihilationEnergy) < double(ws.params.EnergyTol))
            widthForMark *= 0.5;
        const double expected = PeakWidthAt(ws, p.centroid);
        p.widthAtLimit = false;
        // Flagged when the relative deviation passes 98% of the allowed change; e.g. expected 2.0
        // and width 2.5 give 0.25, flagged below a limit of about 0.255.
        if (expected > 0.0 && std::fabs(widthForMark - expected) / expected >
                                  0.98 * double(ws.workingMaxWidthChange)) {
            c.widthAtLimit = p.widthAtLimit = true;
            ws.fitProgress.widthLimitLegend = true;
        }
        c.shown = p;
        SubtractBackground(ws, i, last, c.subtraction);
    }
    observer.RegionCompleted(ws, r, completed);
}

void CloseFit(Workspace& ws, FitObserver& observer) {
    observer.FitClosed(ws);
    ws.fitProgress.open = false;
    // Commands that need a finished fit become available from here.
    ws.fitProgress.quantitativeCommandsEnabled = true;
}

}  // namespace corvalites
