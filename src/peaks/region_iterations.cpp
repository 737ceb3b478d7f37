/*
 * Refines the non-linear parameters of a solved region through repeated linear solves. Each trial
 * sets positions, widths or low tails in the FitRegion, runs SolveRegion's first pass and compares
 * the goodness of fit. FitPositions takes Gauss-Newton steps from finite-difference derivatives of
 * the model. FitWidthsAndTails moves all widths together along a three-point parabola and then
 * shortens the low tails, and IterateRegion chains the two. The helpers end with the region solved
 * at the parameters they keep; a false return means a solve failed, and the user's abort ends
 * their loops early.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "calibration/current_calibration.h"
#include "peaks/region_fit.h"
#include "peaks/region_model.h"
#include "workspace/peak_list.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

// At most four Gauss-Newton steps per call, each costing one solve per free peak plus up to three
// more.
constexpr int kPositionRounds = 4;
// Upper bound on low-tail trials in one FitTails call.
constexpr int kTailSteps = 5;

// Success needs the first pass to succeed and give a finite goodness, so a NaN or infinite
// goodness from a diverged shape counts as failure.
bool Solve(Workspace& ws, FitRegion& r) {
    return SolveRegion(ws, r, SolvePass::First) == 1 && std::isfinite(r.goodnessOfFit);
}

bool Stopped(const Workspace& ws) {
    return ws.stop.Requested();
}

// The switch differs for single- and multi-peak regions; even when it is on, a region whose peaks
// all have fixed positions has nothing to move.
bool PositionFittingEnabled(const Workspace& ws, const FitRegion& r) {
    const bool on = r.peakCount == 1 ? ws.params.IterPosSingle != 0 : ws.params.IterPosMulti != 0;
    if (!on) return false;
    for (int j = 0; j < r.peakCount; ++j)
        if (ws.peaks[r.firstPeak + j].fixedPosition == 0) return true;
    return false;
}

// Per region channel; only the region's channels are filled and read.
using ChannelValues = std::array<double, kMaxRegionChannels>;

// Uses the current solver amplitudes and basis tables, so the values describe the shapes of the
// most recent solve.
void ModelOf(const FitRegion& r, ChannelValues& model) {
    for (int c = r.startChannel; c <= r.endChannel; ++c)
        model[c - r.startChannel] = RegionModelAt(r, c);
}

// Sets every peak's width to base + delta and solves; the goodness, or a
// huge value when the solve fails so that the step is never taken.
double GoodnessWithWidth(Workspace& ws, FitRegion& r,
                         const std::array<float, kMaxGrowingPeaks>& base, double delta) {
    // Every peak gets the same absolute change; the 0.1 floor keeps a large negative trial from
    // giving zero or negative widths.
    for (int j = 0; j < r.peakCount; ++j)
        r.width[j] = static_cast<float>(std::max(base[j] + delta, 0.1));
    return Solve(ws, r) ? r.goodnessOfFit : 1e30;
}

}  // namespace

bool FitPositions(Workspace& ws, FitRegion& r) {
    if (!PositionFittingEnabled(ws, r)) return true;
    if (!Solve(ws, r)) return false;
    const int n = r.peakCount;
    const int t = r.continuumTerms;
    const double sigma0 = r.width[0];
    // The derivative step and the shift limit scale with the first peak's width: sigma0 = 2 gives
    // a 0.02-channel derivative step and shifts of at most one channel.
    const double delta = 0.01 * sigma0;
    const std::vector<double>& y = ws.spectrum.counts;
    // Filled before use each round (a solved region has at most 300
    // channels), so left uninitialised.
    ChannelValues base;
    std::array<ChannelValues, kMaxGrowingPeaks> derivative;
    std::array<int, kMaxGrowingPeaks> free;
    // An abort seen here leaves the region at the last accepted positions, already solved at them.
    for (int round = 0; round < kPositionRounds && !Stopped(ws); ++round) {
        const double before = r.goodnessOfFit;
        const auto start = r.position;
        ModelOf(r, base);
        int m = 0;
        for (int j = 0; j < n; ++j) {
            if (ws.peaks[r.firstPeak + j].fixedPosition != 0) continue;
            // Each derivative re-solves the amplitudes with one peak moved, so it includes the
            // response of the linear parameters as well as the shape change.
            r.position[j] = static_cast<float>(start[j] + delta);
            if (!Solve(ws, r)) return false;
            ChannelValues& dj = derivative[m];
            ModelOf(r, dj);
            for (int k = 0; k < r.channelCount(); ++k) dj[k] = (dj[k] - base[k]) / delta;
            r.position[j] = start[j];
            free[m++] = j;
        }
        SolverWork& work = r.scratch;
        work.Reset(m);
        // Normal equations for the free positions, fitted to the residual against the model at the
        // round's starting positions.
        for (int c = r.startChannel; c <= r.endChannel; ++c) {
            const int k = c - r.startChannel;
            // Roughly inverse Poisson variance, with weight 1 for channels of one count or fewer,
            // so empty channels get no infinite weight.
            const double w = y[c] > 1.0 ? 1.0 / y[c] : 1.0;
            for (int a = 0; a < m; ++a) {
                const double da = derivative[a][k];
                work.rhs[a] += w * da * (y[c] - base[k]);
                for (int b = 0; b < m; ++b) work.normal[a][b] += w * da * derivative[b][k];
            }
        }
        // Flat data give no direction to move in: the positions stay.
        if (!InvertMatrix(work, m)) return Solve(ws, r);
        double largest = 0.0;
        for (int a = 0; a < m; ++a) {
            const double shift = std::clamp(work.solution[a], -0.5 * sigma0, 0.5 * sigma0);
            const int j = free[a];
            r.position[j] = static_cast<float>(start[j] + shift);
            largest = std::max(largest, std::fabs(shift));
        }
        if (!Solve(ws, r)) return false;
        // A peak driven negative or against a region end is not a fit of it.
        bool moved = false;
        for (int a = 0; a < m; ++a) {
            const int j = free[a];
            // A peak must stay 1.5 of its own widths inside both ends: width 2 keeps its centroid
            // at least 3 channels from each end. The amplitude index t + j skips the continuum
            // terms.
            const double edge = 1.5 * r.width[j];
            if (r.solver.solution[t + j] < 0.0 || r.position[j] < r.startChannel + edge ||
                r.position[j] > r.endChannel - edge) {
                r.position[j] = start[j];
                moved = true;
            }
        }
        if (moved && !Solve(ws, r)) return false;
        const double after = r.goodnessOfFit;
        // The negated test also rejects a NaN goodness; all positions then return to the round's
        // start and are solved there again.
        if (!(after < before)) {
            r.position = start;
            return Solve(ws, r);
        }
        // Only accepted positions reach the peak list, with nearestChannel as the rounded
        // centroid.
        for (int j = 0; j < n; ++j) {
            PeakRecord& p = ws.peaks[r.firstPeak + j];
            p.centroid = r.position[j];
            p.nearestChannel = static_cast<int>(std::lround(r.position[j]));
        }
        // Stops when the goodness improved by less than 0.5% or no shift exceeded 0.002 channels:
        // before 2.0 and after 1.995 give 0.0025 and stop.
        const double relative = before > 0.0 ? (before - after) / before : 0.0;
        if (relative < 0.005 || largest < 0.002) break;
    }
    return true;
}

namespace {

// One round of the common width change; returns the improvement made, or a
// negative value when the fit got worse and was undone.
bool WidthRound(Workspace& ws, FitRegion& r, const RegionFitOptions& options, float* improvement) {
    // The return value only reports whether the solves succeeded; the gain goes out through the
    // pointer and is negative when the change was undone.
    const double sigma0 = r.width[0];
    const bool calibration = options.calibrationMode || options.shapeCalibration;
    // Trial step: 10% of sigma0 in calibration, 1% otherwise.
    const double h = (calibration ? 0.1 : 0.01) * sigma0;
    const auto base = r.width;
    const double minus = GoodnessWithWidth(ws, r, base, -h);
    const double plus = GoodnessWithWidth(ws, r, base, h);
    const double centre = GoodnessWithWidth(ws, r, base, 0.0);
    if (centre >= 1e30) return false;
    // The goodness values at -h, 0 and +h define a parabola whose vertex lies (minus - plus) * h /
    // (2 * curvature) from the centre. Example: h 0.02, minus 1.10, centre 1.00, plus 1.02 give
    // curvature 0.12 and delta 0.0016 / 0.24, about 0.0067. With the absolute curvature, a concave
    // set of points still steps towards the lower side.
    const double curvature = std::fabs(minus + plus - 2.0 * centre);
    // A flat parabola gives a fixed step of 10% of sigma0 towards the lower neighbour, or upwards
    // on a tie.
    double delta = curvature < 1e-10 ? (minus < plus ? -0.1 : 0.1) * sigma0
                                     : (minus - plus) * h / (2.0 * curvature);
    delta = std::clamp(delta, -0.1 * sigma0, 0.1 * sigma0);
    if (!calibration && !options.widthEstimated) {
        // The working value: doubled for spectra with a high dead time.
        const double change = ws.workingMaxWidthChange;
        const double expected = r.expectedWidth > 0.0f ? r.expectedWidth : sigma0;
        // Outside calibration the common width stays within the working fraction of the expected
        // width. Expected 2.0 and change 0.2 give bounds 1.6 to 2.4, so sigma0 2.3 wanting 2.53 is
        // held at 2.4 and widthLimitReached is set.
        double high = expected * (1.0 + change);
        for (int j = 0; j < r.peakCount; ++j) {
            const float e = ChannelToEnergy(ws, r.position[j]);
            const float q = ws.peaks[r.firstPeak + j].significance;
            // A peak between 510 and 512 in energy, with more than a quarter of the region's
            // largest significance, removes the upper bound.
            if (e > 510.0f && e < 512.0f && q > 0.25f * r.largestSignificance) high = 1e30;
        }
        // The lower bound never drops under 0.5 channels; max(low, high) keeps the clamp range
        // valid when a small expected width puts high below that.
        const double low = std::max(0.5, expected * (1.0 - change));
        const double wanted = sigma0 + delta;
        const double bounded = std::clamp(wanted, low, std::max(low, high));
        r.widthLimitReached = bounded != wanted;
        delta = bounded - sigma0;
    }
    const double now = GoodnessWithWidth(ws, r, base, delta);
    double gain = centre - now;
    // Below a goodness of 5 the gain is relative: centre 2.0 and now 1.9 give 0.05, above the
    // 0.025 that continues the rounds.
    if (centre < 5.0 && centre > 0.0) gain /= centre;
    if (gain < 0.0) {
        // Back to where it was, or one small step to a side seen to be better.
        double fallback = 0.0;
        // A loss over 0.02 takes one trial step towards a neighbour that beat the centre, minus on
        // a tie; smaller losses, or no better neighbour, put the widths back to base.
        if (-gain > 0.02) {
            if (minus < centre && minus <= plus)
                fallback = -h;
            else if (plus < centre)
                fallback = h;
        }
        // This solve leaves the region at the widths kept.
        if (GoodnessWithWidth(ws, r, base, fallback) >= 1e30) return false;
        *improvement = static_cast<float>(gain);
        return true;
    }
    *improvement = static_cast<float>(gain);
    return true;
}

bool TailsWanted(const Workspace& ws, const FitRegion& r, const RegionFitOptions& options) {
    if (options.shapeCalibration) return true;
    return ws.params.IterTailing != 0 && !r.doubleWidth511 &&
           (r.largestSignificance > 25.0f || options.widthEstimated);
}

// Low tails of all peaks moved together towards a steeper tail while the
// fit improves.
bool FitTails(Workspace& ws, FitRegion& r, const RegionFitOptions& options) {
    const double sigma0 = r.width[0];
    // The tails stop at the smaller of 2 sigma0 and 80% of the expected low tail, but never under
    // sigma0: sigma0 1.5 and expected 3.0 give 2.4.
    double lowest = std::min(2.0 * sigma0, 0.8 * r.expectedLowTail);
    if (options.shapeCalibration || lowest < sigma0) lowest = sigma0;
    // Nothing to do when the first peak's tail is already at or under that floor; the negated test
    // also returns on a NaN tail.
    if (!(r.lowTail[0] > lowest)) return true;
    if (!Solve(ws, r)) return false;
    auto best = r.lowTail;
    double bestGoodness = r.goodnessOfFit;
    // First trial: 5% of the current tail, for example 0.15 from 3.0.
    double step = 0.05 * r.lowTail[0];
    bool lastIsBest = true;
    for (int k = 0; k < kTailSteps && !Stopped(ws); ++k) {
        const auto before = r.lowTail;
        const double previous = r.goodnessOfFit;
        // Against the distance left, a shortening step never passes the floor: 3.0 over a 2.4
        // floor allows at most 0.6. After a reversal the step is negative and the tails lengthen.
        const double applied = std::min(step, r.lowTail[0] - lowest);
        for (int j = 0; j < r.peakCount; ++j)
            r.lowTail[j] = static_cast<float>(std::max<double>(r.lowTail[j] - applied, lowest));
        if (!Solve(ws, r)) return false;
        const double now = r.goodnessOfFit;
        if (now < bestGoodness) {
            best = r.lowTail;
            bestGoodness = now;
            lastIsBest = true;
            // A first success switches to a finer step, 2% of the tail before it.
            if (k == 0) step = 0.02 * before[0];
        } else {
            r.lowTail = before;
            lastIsBest = false;
            // A worse trial is undone and the search turns back at 30% of the step.
            step = -0.3 * step;
        }
        // Stops once a trial changes the goodness by less than 2% of the value before it.
        if (previous > 0.0 && std::fabs(previous - now) / previous < 0.02) break;
    }
    // The solution must match the best tails, so it is solved again unless the last trial kept is
    // that best.
    if (!lastIsBest || r.lowTail != best) {
        r.lowTail = best;
        return Solve(ws, r);
    }
    return true;
}

}  // namespace

bool FitWidthsAndTails(Workspace& ws, FitRegion& r, const RegionFitOptions& options,
                       float* lastImprovement) {
    *lastImprovement = 0.0f;
    // Skipped when the switch is off, when the strongest peak has significance under 10, or when
    // all peaks came from the library search; lastImprovement then stays 0.
    if (ws.params.IterWidth == 0 || r.largestSignificance < 10.0f || options.libraryInsertedOnly)
        return true;
    // Default or calibration-driven widths get up to 60 rounds, others 6; a round gaining 0.025 or
    // less ends them.
    const int rounds = options.shapeCalibration || options.widthEstimated ? 60 : 6;
    for (int round = 0; round < rounds && !Stopped(ws); ++round) {
        float gain = 0.0f;
        if (!WidthRound(ws, r, options, &gain)) return false;
        *lastImprovement = gain;
        if (TailsWanted(ws, r, options) && !FitTails(ws, r, options)) return false;
        if (!(gain > 0.025f)) break;
    }
    return Solve(ws, r);
}

bool IterateRegion(Workspace& ws, FitRegion& r, const RegionFitOptions& options) {
    if (!FitPositions(ws, r)) return false;
    float improvement = 0.0f;
    if (!FitWidthsAndTails(ws, r, options, &improvement)) return false;
    if (!FitPositions(ws, r)) return false;
    // A second width pass follows the second position fit when the first pass's last round still
    // gained more than 0.025, and in calibration or with estimated widths.
    if (improvement > 0.025f || options.calibrationMode || options.shapeCalibration ||
        options.widthEstimated) {
        if (!FitWidthsAndTails(ws, r, options, &improvement)) return false;
    }
    return Solve(ws, r);
}

}  // namespace corvalites
