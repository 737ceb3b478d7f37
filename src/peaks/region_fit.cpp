#include "peaks/region_fit.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "calibration/current_calibration.h"
#include "calibration/energy_tolerance.h"
#include "peaks/fit_region.h"
#include "peaks/region_areas.h"
#include "peaks/region_model.h"
#include "peaks/region_setup.h"
#include "workspace/peak_list.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

// A split region is fitted afresh; this many restarts cover any region of
// 20 peaks, each split taking at least one peak away.
constexpr int kMaxRestarts = kMaxRegionPeaks + 1;

bool Solve(Workspace& ws, FitRegion& r) {
    return SolveRegion(ws, r, SolvePass::First) == 1 && std::isfinite(r.goodnessOfFit);
}

double AmplitudeSum(const FitRegion& r) {
    double sum = 0.0;
    for (int j = 0; j < r.peakCount; ++j) sum += r.solver.solution[r.continuumTerms + j];
    return sum;
}

// Channels of the region where no peak's shape reaches 0.02: where the
// continuum is seen on its own.
int ChannelsWithoutPeak(const FitRegion& r) {
    int count = 0;
    for (int c = r.startChannel; c <= r.endChannel; ++c) {
        bool under = false;
        for (int j = 0; j < r.peakCount && !under; ++j) under = RegionPeakShape(r, j, c) > 0.02;
        if (!under) ++count;
    }
    return count;
}

// Chooses between a straight and a curved continuum and leaves the region
// solved with the choice.
bool ChooseContinuum(Workspace& ws, FitRegion& r, const RegionFitOptions& options) {
    const AnalysisParameters& p = ws.params;
    if (r.continuumFixed) return Solve(ws, r);
    r.stepContinuum = false;
    r.continuumTerms = 2;
    if (p.ContLinear == 0 && (p.ContNonLinear != 0 || r.peakCount > 1)) r.continuumTerms = 3;
    if (p.ContFindBest != 0 && r.linearAdequate) r.continuumTerms = 2;
    // A strong single peak whose last accepted fit was curved starts from
    // settled positions and widths.
    const bool refitOfCurved =
        r.peakCount == 1 && r.largestSignificance > 25.0f && options.acceptedTerms == 3 &&
        std::fabs(options.acceptedCentroid - ws.peaks[r.firstPeak].centroid) < 0.5f;
    if (refitOfCurved && !IterateRegion(ws, r, options)) return false;
    if (!Solve(ws, r)) return false;
    if (p.ContFindBest == 0 || r.linearAdequate) return true;
    const bool single = r.peakCount == 1;
    if (single && r.goodnessOfFit < 1.0f) return true;
    if (r.solver.solution[0] < 25.0) {
        // Too little continuum to tell a curve from noise.
        if (single || r.continuumTerms == 2) return true;
        r.continuumTerms = 2;
        return Solve(ws, r);
    }
    const int firstTerms = r.continuumTerms;
    const double firstGoodness = r.goodnessOfFit;
    const double firstSum = AmplitudeSum(r);
    const bool curvedUp = firstTerms == 3 && r.solver.solution[2] > 0.0;
    // The single-peak rule reads the third parameter of the first solution
    // whatever it is: for a straight first fit, the peak's amplitude.
    const bool thirdPositive = r.solver.solution[2] > 0.0;
    const int otherTerms = single ? 3 : 2;
    if (otherTerms == firstTerms) return true;
    r.continuumTerms = otherTerms;
    if (!Solve(ws, r)) return false;
    const double otherGoodness = r.goodnessOfFit;
    const double otherSum = AmplitudeSum(r);
    const double linearGoodness = otherTerms == 2 ? otherGoodness : firstGoodness;
    const double quadraticGoodness = otherTerms == 3 ? otherGoodness : firstGoodness;
    const bool positiveCurve = otherTerms == 3 ? r.solver.solution[2] > 0.0 : curvedUp;
    bool quadratic;
    if (single) {
        quadratic = quadraticGoodness <= (thirdPositive ? 0.7 : 0.9) * linearGoodness;
    } else {
        quadratic = !(linearGoodness < 1.0) &&
                    linearGoodness > (positiveCurve ? 1.4 : 1.15) * quadraticGoodness;
    }
    if (quadratic) {
        const double small = std::max(1e-30, std::min(std::fabs(firstSum), std::fabs(otherSum)));
        const double ratio = std::max(std::fabs(firstSum), std::fabs(otherSum)) / small;
        int limit = static_cast<int>(2.5 * r.width[0]) + 3;
        if (!single) limit = limit * 2 / 3;
        limit = std::max(limit, 5);
        if (ratio < 2.0 && ChannelsWithoutPeak(r) < limit) quadratic = false;
    }
    const int wanted = quadratic ? 3 : 2;
    if (r.continuumTerms == wanted) return true;
    r.continuumTerms = wanted;
    return Solve(ws, r);
}

// Moves region ends with large residuals inwards, one channel at a time.
bool TrimEnds(Workspace& ws, FitRegion& r) {
    if (!Solve(ws, r)) return false;
    const PeakList& list = ws.peaks;
    const int first = r.firstPeak;
    const int last = r.firstPeak + r.peakCount - 1;
    const Extent fe = PeakExtent(ws, r, first);
    const Extent le = PeakExtent(ws, r, last);
    const double sigmaF = r.width[0];
    const double sigmaL = r.width[r.peakCount - 1];
    // The start may come no further in than the first peak's extent (less
    // a width when nothing lies close before it), the end no further than
    // the last peak's extent plus a width. The width is taken off after the
    // start limit is made whole, so that limit need not be a whole channel.
    double lowest = static_cast<int>(list[first].centroid - fe.left);
    const bool isolated =
        first == 1 || list[first].centroid - list[first - 1].centroid > 3.0 * fe.left;
    if (isolated) lowest -= sigmaF;
    const int highest = static_cast<int>(list[last].centroid + le.right + sigmaL);
    const int maxStart = static_cast<int>(2.0 * sigmaF) + 4;
    const int maxEnd = static_cast<int>(2.0 * sigmaL) + 4;
    const double startLevel = 2.5 + 0.005 * list[first].significance;
    const double endLevel = 2.5 + 0.005 * list[last].significance;
    int movedStart = 0;
    int movedEnd = 0;
    while (!ws.stop.Requested() && StandardisedResiduals(ws, r) == 1) {
        const double rs = r.residuals[0];
        const double re = r.residuals[static_cast<std::size_t>(r.channelCount() - 1)];
        const bool canStart =
            rs > startLevel && movedStart < maxStart && r.startChannel + 1 <= lowest;
        const bool canEnd = re > endLevel && movedEnd < maxEnd && r.endChannel > highest;
        if (!canStart && !canEnd) break;
        if (canStart && (!canEnd || rs >= re)) {
            ++r.startChannel;
            ++movedStart;
        } else {
            --r.endChannel;
            ++movedEnd;
        }
        if (!Solve(ws, r)) return false;
    }
    return true;
}

// Rejects a curved continuum that dips below the data under the peaks:
// returns true when the region was refitted with a straight one.
bool QuadraticRejected(Workspace& ws, FitRegion& r, const RegionFitOptions& options, bool* ok) {
    *ok = true;
    if (r.continuumTerms != 3 || r.stepContinuum || r.solver.solution[2] < 0.0) return false;
    const int first = r.firstPeak;
    const int last = r.firstPeak + r.peakCount - 1;
    const Extent fe = PeakExtent(ws, r, first);
    const Extent le = PeakExtent(ws, r, last);
    const int lo = std::max(r.startChannel, static_cast<int>(ws.peaks[first].centroid - fe.left));
    const int hi = std::min(r.endChannel, static_cast<int>(ws.peaks[last].centroid + le.right) + 1);
    if (hi < lo) return false;
    double largest = 0.0;
    for (int j = 0; j < r.peakCount; ++j)
        largest = std::max(largest, r.solver.solution[r.continuumTerms + j]);
    double curveLow = std::numeric_limits<double>::max();
    const auto& b = r.solver.solution;
    for (int c = lo + static_cast<int>(le.left * 0.5); c <= hi - static_cast<int>(le.right * 0.5);
         ++c) {
        const double x = c - r.centre;
        curveLow = std::min(curveLow, b[0] + b[1] * x + b[2] * x * x);
    }
    double countsLow = std::numeric_limits<double>::max();
    for (int c = lo; c <= hi; ++c) countsLow = std::min(countsLow, ws.spectrum.counts[c]);
    if (!(curveLow + 0.5 * std::sqrt(largest) < countsLow)) return false;
    r.continuumTerms = 2;
    *ok = Solve(ws, r) && IterateRegion(ws, r, options) && TrimEnds(ws, r);
    return true;
}

// Splits a multiplet at its first wide gap and sets up the first part as a
// forced region. Returns true when it split.
bool SplitRegion(Workspace& ws, FitRegion& r) {
    if (r.peakCount < 2 || r.userRegion || r.forced) return false;
    const double sigma = r.width[0];
    const double gap = std::max(5.0 * sigma, 5.0);
    for (int j = 0; j + 1 < r.peakCount; ++j) {
        const float a = ws.peaks[r.firstPeak + j].centroid;
        const float b = ws.peaks[r.firstPeak + j + 1].centroid;
        if (b - a <= gap) continue;
        const FitRegion saved = r;
        r.endChannel = static_cast<int>((a + b) * 0.5 + 0.5);
        r.forced = true;
        if (SetUpRegion(ws, r).ok == 1) return true;
        r = saved;
        return false;
    }
    return false;
}

// After a switch to a straight continuum a split needs a poor fit.
bool SplitAfterSwitch(Workspace& ws, FitRegion& r) {
    if (r.goodnessOfFit < 3.0f + 0.02f * r.largestSignificance) return false;
    return SplitRegion(ws, r);
}

// The region peak nearest 511 keV, within 1.5 tolerances; -1 when none.
int AnnihilationPeak(const Workspace& ws, const FitRegion& r) {
    const float tol = 1.5f * EnergyTolerance(ws, 511.0f);
    int best = -1;
    float distance = tol;
    for (int j = 0; j < r.peakCount; ++j) {
        const float d = std::fabs(ChannelToEnergy(ws, r.position[j]) - 511.0f);
        if (d <= distance) {
            distance = d;
            best = j;
        }
    }
    return best;
}

// Annihilation radiation is Doppler broadened: its peak may fit better
// twice as wide.
bool TryDoubleWidth(Workspace& ws, FitRegion& r) {
    const int j = AnnihilationPeak(ws, r);
    if (j < 0) return true;
    const int terms = r.continuumTerms;
    const bool step = r.stepContinuum;
    if (!r.continuumFixed) {
        r.continuumTerms = 2;
        r.stepContinuum = false;
    }
    if (!Solve(ws, r)) return false;
    const float normal = r.goodnessOfFit;
    const float width = r.width[j];
    const float low = r.lowTail[j];
    const float high = r.highTail[j];
    r.width[j] = 2.0f * width;
    r.lowTail[j] = r.highTail[j] = 10.0f * r.width[j];
    const bool solved = Solve(ws, r);
    if (solved && r.goodnessOfFit <= normal) {
        r.doubleWidth511 = true;
        r.stepLike = false;
        if (!r.userRegion) SetRegionLimits(ws, r);  // the user's limits stand
    } else {
        r.width[j] = width;
        r.lowTail[j] = low;
        r.highTail[j] = high;
    }
    r.continuumTerms = terms;
    r.stepContinuum = step;
    return true;
}

// A single peak on a background that steps across it: the step continuum
// stays only when it fits clearly better. Returns false when the solve of
// the restored continuum fails.
bool TryStepContinuum(Workspace& ws, FitRegion& r) {
    const int terms = r.continuumTerms;
    const double before = r.goodnessOfFit;
    const auto positions = r.position;
    const float centroid = ws.peaks[r.firstPeak].centroid;
    const int nearest = ws.peaks[r.firstPeak].nearestChannel;
    r.stepContinuum = true;
    r.continuumTerms = 2;
    // The first solve follows the counts, the second the fitted peak. The
    // position found under the other continuum is off by the step's pull,
    // so it is refined before the comparison.
    const bool solved = Solve(ws, r) && Solve(ws, r) && FitPositions(ws, r);
    if (solved && r.goodnessOfFit <= 0.9 * before) return true;
    r.stepContinuum = false;
    r.continuumTerms = terms;
    r.position = positions;
    ws.peaks[r.firstPeak].centroid = centroid;
    ws.peaks[r.firstPeak].nearestChannel = nearest;
    return Solve(ws, r);
}

bool Limits(const FitRegion& r, int* start, int* end) {
    const bool changed = r.startChannel != *start || r.endChannel != *end;
    *start = r.startChannel;
    *end = r.endChannel;
    return changed;
}

// An end of the region still cuts through a peak.
bool EndCutsPeak(const FitRegion& r) {
    const int last = r.peakCount - 1;
    const bool lastCut = r.solver.solution[r.continuumTerms + last] > 0.0 &&
                         RegionPeakShape(r, last, r.endChannel) > 0.05;
    return lastCut || RegionPeakShape(r, 0, r.startChannel) > 0.05;
}

enum class Stage { Failed, Restart, Done };

Stage FitOnce(Workspace& ws, FitRegion& r, const RegionFitOptions& options) {
    for (int j = 0; j < r.peakCount; ++j) r.position[j] = ws.peaks[r.firstPeak + j].centroid;
    r.doubleWidth511 = false;
    if (ws.params.Double511 != 0 && !TryDoubleWidth(ws, r)) return Stage::Failed;
    if (!ChooseContinuum(ws, r, options) || !IterateRegion(ws, r, options)) return Stage::Failed;
    const bool findBest = ws.params.ContFindBest != 0 && !r.continuumFixed;
    bool ok = true;
    if (!r.userRegion && !r.forced) {
        if (!TrimEnds(ws, r)) return Stage::Failed;
        int start = r.startChannel;
        int end = r.endChannel;
        SetRegionLimits(ws, r, options.shapeCalibration);
        if (!Solve(ws, r)) return Stage::Failed;
        if (Limits(r, &start, &end)) {
            if (!IterateRegion(ws, r, options) || !TrimEnds(ws, r)) return Stage::Failed;
            if (findBest && QuadraticRejected(ws, r, options, &ok)) {
                if (!ok) return Stage::Failed;
                if (SplitAfterSwitch(ws, r)) return Stage::Restart;
            }
        }
    }
    if (options.shapeCalibration && (!IterateRegion(ws, r, options) || !TrimEnds(ws, r)))
        return Stage::Failed;
    if (findBest || (!r.continuumFixed && r.stepLike)) {
        const int terms = r.continuumTerms;
        if (findBest && !ChooseContinuum(ws, r, options)) return Stage::Failed;
        if (r.stepLike && ws.params.TryStepCont != 0 && r.peakCount == 1 &&
            !TryStepContinuum(ws, r))
            return Stage::Failed;
        const bool changed = r.continuumTerms != terms || r.stepContinuum;
        if (changed && (!IterateRegion(ws, r, options) || !TrimEnds(ws, r))) return Stage::Failed;
        if (findBest && QuadraticRejected(ws, r, options, &ok)) {
            if (!ok) return Stage::Failed;
            if (SplitAfterSwitch(ws, r)) return Stage::Restart;
        }
    }
    return Stage::Done;
}

}  // namespace

RegionFitResult FitCurrentRegion(Workspace& ws, FitRegion& r, const RegionFitOptions& options) {
    RegionFitResult result;
    Stage stage = Stage::Restart;
    for (int round = 0; round < kMaxRestarts && stage == Stage::Restart; ++round) {
        if (r.peakCount < 1) return result;
        stage = FitOnce(ws, r, options);
    }
    if (stage != Stage::Done) {
        r.haveSolution = false;
        return result;
    }
    if (EndCutsPeak(r) && SplitRegion(ws, r)) {
        result.split = true;
        return result;
    }
    if (StandardisedResiduals(ws, r) != 1) return result;
    // The covariance comes from robust weights; the amplitudes stay those
    // of the ordinary fit.
    const auto firstPass = r.solver.solution;
    const float goodness = r.goodnessOfFit;
    if (SolveRegion(ws, r, SolvePass::Second) != 1) {
        r.haveSolution = false;
        return result;
    }
    for (int j = 0; j < r.peakCount + r.tailCount; ++j)
        r.solver.solution[r.continuumTerms + j] = firstPass[r.continuumTerms + j];
    r.goodnessOfFit = goodness;
    result.ok = 1;
    return result;
}

}  // namespace corvalites
