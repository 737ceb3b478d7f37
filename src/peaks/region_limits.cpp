// The channel limits of a fitting region and the test of the background
// beside it.

#include <algorithm>
#include <cmath>
#include <optional>

#include "calibration/current_calibration.h"
#include "numeric/invert_matrix.h"
#include "numeric/whole_number.h"
#include "peaks/fit_region.h"
#include "peaks/region_setup.h"
#include "workspace/peak_list.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

// Marks a continuum too irregular to judge from its windows.
constexpr float kIrregularStep = 999.9f;

// Index of the last usable channel, kept in [0, kMaxChannels - 1] even for an empty or oversized
// channel count.
int LastChannel(const Workspace& ws) {
    return std::clamp<int>(ws.spectrum.info.NumChannels, 1, kMaxChannels) - 1;
}

int Trunc(double value) {
    return ClampedWholeNumber<int>(value);  // a diverged fit never casts out of range
}

// Clipping can leave a window empty, with last below first, so callers test length().
ChannelWindow Clamped(ChannelWindow w, int top) {
    w.first = std::max(w.first, 0);
    w.last = std::min(w.last, top);
    return w;
}

struct Measures {
    double left = 0.0;
    double right = 0.0;
};

// How far a window's three-channel means stray from a curve, relative to
// its counts (0 for a window of 10 counts or less).
double Measure(const std::vector<double>& y, int top, ChannelWindow w, int origin,
               const SolverWork& fit, int terms) {
    double counts = 0.0;
    double squares = 0.0;
    for (int c = w.first; c <= w.last; ++c) {
        counts += y[c];
        // At channel 0 and at top the channel itself stands in for its missing neighbour; x uses
        // the same origin as FitWindows.
        const double mean = (y[std::max(c - 1, 0)] + y[c] + y[std::min(c + 1, top)]) / 3.0;
        const double x = c - origin + 1;
        double curve = 0.0;
        double power = 1.0;
        for (int i = 0; i < terms; ++i, power *= x) curve += fit.solution[i] * power;
        squares += (mean - curve) * (mean - curve);
    }
    return counts > 10.0 ? squares / counts : 0.0;
}

// One unweighted polynomial (2 or 3 terms) through both windows together,
// x counted from 1 at the left window's first channel; the measures of the
// windows against it. Nothing when the points cannot fix the curve.
std::optional<Measures> FitWindows(const Workspace& ws, FitRegion& r, ChannelWindow left,
                                   ChannelWindow right, int terms) {
    const std::vector<double>& y = ws.spectrum.counts;
    const int top = LastChannel(ws);
    // The region's scratch solver is overwritten, so it holds no earlier result after this call.
    SolverWork* fit = &r.scratch;
    fit->Reset(terms);
    const int origin = left.first;
    // Both windows feed one fit; the channels between them, where the region's peaks lie,
    // contribute nothing.
    for (const ChannelWindow& w : {left, right}) {
        for (int c = w.first; c <= w.last; ++c) {
            const double x = c - origin + 1;
            double g[3] = {1.0, x, x * x};
            for (int i = 0; i < terms; ++i) {
                fit->rhs[i] += g[i] * y[c];
                for (int l = 0; l < terms; ++l) fit->normal[i][l] += g[i] * g[l];
            }
        }
    }
    if (!InvertMatrix(*fit, terms)) return std::nullopt;
    return Measures{Measure(y, top, left, origin, *fit, terms),
                    Measure(y, top, right, origin, *fit, terms)};
}

double Mean(const std::vector<double>& y, ChannelWindow w) {
    double sum = 0.0;
    for (int c = w.first; c <= w.last; ++c) sum += y[c];
    // Called only after both windows are known to be non-empty.
    return sum / w.length();
}

// Whether a peak of significance above 10 reaches into a window.
bool SignificantPeakIn(const Workspace& ws, const FitRegion& r, ChannelWindow w) {
    // Peaks are numbered 1 to count; each one's extent around its centroid is tested for overlap
    // with the window.
    for (int k = 1; k <= ws.peaks.count; ++k) {
        const PeakRecord& p = ws.peaks[k];
        if (!(p.significance > 10.0f)) continue;
        const Extent e = PeakExtent(ws, r, k);
        if (p.centroid - e.left <= w.last && p.centroid + e.right >= w.first) return true;
    }
    return false;
}

// The channel of lowest count in [lo, hi] (the first of equal minima), or -1.
int LowestChannel(const std::vector<double>& y, int lo, int hi) {
    int best = -1;
    for (int c = lo; c <= hi; ++c)
        if (best < 0 || y[c] < y[best]) best = c;
    return best;
}

}  // namespace

// Returns 0 when the continuum is irregular or the last peak lies under 100 in energy, and 1
// otherwise. On the way it sets the window levels and, for a good straight line, linearAdequate.
int TestBackgroundWindows(const Workspace& ws, FitRegion& r, ChannelWindow left,
                          ChannelWindow right) {
    const std::vector<double>& y = ws.spectrum.counts;
    const int top = LastChannel(ws);
    left = Clamped(left, top);
    right = Clamped(right, top);
    const double sigma = r.width[0];
    // A fit needs points on both sides and more than five on at least one.
    const bool usable =
        left.length() > 0 && right.length() > 0 && (left.length() > 5 || right.length() > 5);
    if (usable) {
        const auto quadratic = FitWindows(ws, r, left, right, 3);
        // Both windows straying more than 1 from a quadratic marks the continuum irregular, unless
        // the pair is mild: a sum of at most 5 with the smaller at most 1.8. Measures 1.5 and 3.0
        // pass, 2.0 and 3.5 do not.
        if (quadratic && quadratic->left > 1.0 && quadratic->right > 1.0 &&
            !(quadratic->left + quadratic->right <= 5.0 &&
              std::min(quadratic->left, quadratic->right) <= 1.8)) {
            r.stepMeasure = kIrregularStep;
            return 0;
        }
        // Levels are set only for usable windows; otherwise they keep what SetRegionLimits gave
        // them.
        r.leftLevel = static_cast<float>(Mean(y, left));
        r.rightLevel = static_cast<float>(Mean(y, right));
    }
    if (ChannelToEnergy(ws, ws.peaks[r.lastPeak].centroid) < 100.0f) return 0;
    // The line test needs each window longer than 2 sigma + 6 channels, 10 for sigma 2; shorter
    // windows return 1 without setting linearAdequate.
    const int longEnough = Trunc(2.0 * sigma) + 6;
    if (!(left.length() > longEnough && right.length() > longEnough)) return 1;
    const auto line = FitWindows(ws, r, left, right, 2);
    if (!line) return 1;
    if (line->left < 1.0 && line->right < 1.0) {
        r.linearAdequate = true;
        return 1;
    }
    if (r.largestSignificance >= 10.0f) {
        // The background right next to the region matters most: judge the
        // nearer parts of the windows again when no strong peak lies there.
        const int n = Trunc(3.5 * sigma) + 4;
        const ChannelWindow nearLeft{std::max(left.first, left.last - n + 1), left.last};
        const ChannelWindow nearRight{right.first, std::min(right.last, right.first + n - 1)};
        if (!SignificantPeakIn(ws, r, nearLeft) && !SignificantPeakIn(ws, r, nearRight)) {
            if (const auto again = FitWindows(ws, r, nearLeft, nearRight, 2)) {
                if (std::min(line->left, again->left) < 0.8 &&
                    std::min(line->right, again->right) < 0.8)
                    r.linearAdequate = true;
            }
        }
    }
    return 1;
}

// Chooses the region's channel range and its two background windows from the first and last peaks,
// their extents and their neighbours, and returns the background test's result. The ends keep
// clear of neighbouring peaks, take a margin of background channels, and are trimmed so that the
// region stays under kMaxRegionChannels.
int SetRegionLimits(const Workspace& ws, FitRegion& r, bool shapeCalibration) {
    const PeakList& list = ws.peaks;
    const std::vector<double>& y = ws.spectrum.counts;
    const int top = LastChannel(ws);
    const int first = r.firstPeak;
    const int last = r.lastPeak;
    const double cF = list[first].centroid;
    const double cL = list[last].centroid;
    const double sF = r.width[0];
    const double sL = r.width[std::max(r.peakCount - 1, 0)];
    const Extent eF = PeakExtent(ws, r, first);
    const Extent eL = PeakExtent(ws, r, last);
    // Reset so that levels or flags from an earlier setup do not carry into this one.
    r.leftLevel = r.rightLevel = 0.0f;
    r.stepMeasure = 0.0f;
    r.linearAdequate = false;

    // Previous side: the region may not reach into the peak before it.
    double previous = ws.fitting.searchLowLimit;
    double previousRight = 0.0;
    double previousSigma = 0.0;
    if (first > 1) {
        previous = list[first - 1].centroid;
        previousRight = PeakExtent(ws, r, first - 1).right;
        previousSigma = PeakWidthAt(ws, list[first - 1].centroid);
    }
    // No window channel may come nearer the previous peak than its right extent plus its width.
    const int lowBound = std::clamp(Trunc(previous + previousRight + previousSigma + 0.5), 0, top);
    // For sigma 1.75, m is 4 and gap 12, so a window spans at most 13 channels.
    const int m = std::max(3, Trunc(2.0 * sF + 0.5));
    const int gap = m + 8;
    int start = Trunc(cF - eF.left);
    ChannelWindow left;
    // The left window ends one right extent below the region start, but not under lowBound. When
    // the start is already below lowBound, the window is empty and the start channel's count
    // becomes the left level.
    left.last = std::max(Trunc(start - eF.right), lowBound);
    if (lowBound > start) {
        left.last = start;
        r.leftLevel = static_cast<float>(y[std::clamp(start, 0, top)]);
    }
    left.first = std::max(left.last - gap, lowBound);
    // The margin may push the start down to the previous peak's right edge, or to m channels under
    // the first centroid if that is lower.
    const int lowest = std::min(Trunc(previous + previousRight + 0.5), Trunc(cF + 0.5) - m);
    bool startSet = false;
    // When the first peak's extent already reaches into the previous peak, the start moves to the
    // lowest count between them, 2 sigma from each.
    if (start < previous + previousRight) {
        const int c = LowestChannel(y, std::max(Trunc(previous + 2.0 * sF), 0),
                                    std::min(Trunc(cF - 2.0 * sF), top));
        if (c >= 0) {
            start = c;
            r.leftLevel = static_cast<float>(y[c]);
            startSet = true;
        }
    }

    // Next side, the mirror image; past the last peak the upper end of the
    // search range plays the next peak's left edge.
    int upper = top;
    if (ws.params.SearchStop > 0.0f) upper = std::min(top, Trunc(ws.params.SearchStop));
    // Without a next peak, the next centroid sits one left extent above upper, so nextEdge equals
    // upper.
    double nextCentroid = upper + eL.left;
    double nextEdge = upper;
    double nextSigma = 0.0;
    if (last < list.count) {
        nextCentroid = list[last + 1].centroid;
        nextEdge = nextCentroid - PeakExtent(ws, r, last + 1).left;
        nextSigma = PeakWidthAt(ws, list[last + 1].centroid);
    }
    const int highBound = std::clamp(Trunc(nextEdge - nextSigma + 0.5), 0, top);
    int end = Trunc(cL + eL.right) + 1;
    ChannelWindow right;
    // Mirrors the left window: when highBound < end the window is empty and the end channel's
    // count becomes the right level.
    right.first = std::max(std::min(Trunc(end + eL.right), highBound), end);
    if (highBound < end) {
        right.first = end;
        r.rightLevel = static_cast<float>(y[std::clamp(end, 0, top)]);
    }
    right.last = std::min(right.first + gap, highBound);
    bool endSet = false;
    if (end > nextEdge) {
        const int c = LowestChannel(y, std::max(Trunc(cL + 2.0 * sL), 0),
                                    std::min(Trunc(nextCentroid - 2.0 * sL), top));
        if (c >= 0) {
            end = c;
            r.rightLevel = static_cast<float>(y[c]);
            endSet = true;
        }
    }

    const int test = TestBackgroundWindows(ws, r, left, right);
    // The step is the level difference in units of the lower level's Poisson error: levels 100 and
    // 130 give 30 / 10 = 3. An irregular continuum keeps its marker.
    if (r.stepMeasure != kIrregularStep) {
        const double higher = std::max(r.leftLevel, r.rightLevel);
        const double lower = std::min(r.leftLevel, r.rightLevel);
        const double root = lower > 1.0 ? std::sqrt(lower) : 1.0;
        r.stepMeasure = static_cast<float>((higher - lower) / root);
    }

    // The margin of background channels beyond the peaks.
    const double endChannels = ws.params.RegionEndChannels;
    double margin = endChannels;
    const float energyFirst = ChannelToEnergy(ws, static_cast<float>(cF));
    // Low-energy first peaks get a shorter margin: half under 70, two thirds under 100, three
    // quarters under 200.
    if (energyFirst < 70.0f)
        margin *= 0.5;
    else if (energyFirst < 100.0f)
        margin *= 0.6667;
    else if (energyFirst < 200.0f)
        margin *= 0.75;
    // Step-like needs test 0 and a measure over 100, which the irregular marker always meets;
    // other regions lose that many percent of the margin, 3% for a measure of 3.
    if (test == 0 && r.stepMeasure > 100.0f)
        r.stepLike = true;
    else
        margin -= margin * r.stepMeasure * 0.01;
    // Peaks wider than 2 channels add their excess width; strong regions then get narrower
    // margins, down to a third above significance 100.
    if (sF > 2.0) margin += sF - 2.0;
    const float q = r.largestSignificance;
    if (q > 100.0f)
        margin *= 0.3333;
    else if (q > 50.0f)
        margin *= 0.5;
    else if (q > 20.0f)
        margin *= 0.6667;
    margin = std::max(std::min(margin, endChannels), 1.0);
    if (shapeCalibration) margin = sF + 1.0;
    // Widens both ends by half of 2.355 sigma, the Gaussian full width at half maximum, per unit
    // of WidthFactor above 2.55, and narrows them below it: sigma 2 and WidthFactor 3.55 give
    // about 2.4 before Trunc.
    const int extra = Trunc(sF * 2.355 * 0.5 * (ws.params.WidthFactor - 2.55));

    if (!startSet) {
        // A step-like region ends one sigma beyond the first peak's extent instead of a margin;
        // either way the start stays at or above lowest, and ends taken from a minimum between
        // peaks stay put.
        start = r.stepLike ? Trunc(cF - eF.left - sF + 0.5) : start - Trunc(margin);
        start = std::max(start - extra, lowest);
    }
    if (!endSet) {
        end = r.stepLike ? Trunc(cL + eL.right + sL + 1.0) : end + Trunc(margin);
        end = std::min(end + extra, Trunc(nextEdge + 0.5));
    }
    start = std::clamp(start, 0, top);
    end = std::clamp(end, start, top);
    // Trims to fewer than kMaxRegionChannels channels, each pass cutting the side with more room
    // between its end and its outer centroid.
    while (end - start + 1 >= kMaxRegionChannels) {
        if (cF - start > end - cL)
            ++start;
        else
            --end;
    }
    r.startChannel = start;
    r.endChannel = end;
    r.centre = static_cast<float>((start + end) * 0.5);
    return test;
}

}  // namespace corvalites
