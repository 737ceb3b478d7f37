#include "peaks/region_model.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "calibration/current_calibration.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

// A width modification may not shrink a peak to nothing.
constexpr double kSmallestWidth = 0.1;
// Shapes this far out are treated as zero without underflowing the normal matrix.
constexpr double kFarShape = 1e-20;
// A low-tail distance no channel reaches: the shape stays Gaussian.
constexpr double kNoJunction = 1e30;

// A unit step down across the first peak, as the peak's own counts run:
// 1 well below it, 0 well above.
double FreeStep(const FitRegion& r, int channel) {
    const double sigma = std::max<double>(r.width[0], kSmallestWidth);
    return 0.5 * std::erfc((channel - r.position[0]) / (sigma * std::numbers::sqrt2));
}

bool Solvable(const Workspace& ws, const FitRegion& r) {
    const int channels = std::min<int>(ws.spectrum.info.NumChannels, kMaxChannels);
    const int m = r.continuumTerms + r.peakCount + r.tailCount + (r.freeStep ? 1 : 0);
    const bool terms =
        r.stepContinuum ? r.continuumTerms == 2 : r.continuumTerms == 2 || r.continuumTerms == 3;
    return terms && r.peakCount >= 1 && r.peakCount <= kMaxGrowingPeaks && m <= kMaxSolverSize &&
           r.startChannel >= 0 && r.endChannel < channels && r.startChannel <= r.endChannel &&
           r.endChannel - r.startChannel < kMaxRegionChannels;
}

// Weight of a channel. The first pass smooths low counts over three channels
// so that zero and one-count channels do not pull a polynomial continuum.
// Returned before the cap at 1 that the normal equations apply.
double Weight(const std::vector<double>& y, int c, int last, SolvePass pass, bool step,
              double model) {
    const double counts = y[c];
    double variance = counts;
    if (pass == SolvePass::Second) variance = std::max(counts, (counts - model) * (counts - model));
    if (!(variance > 0.0)) variance = 0.1;
    double w = 1.0 / variance;
    if (pass == SolvePass::First && counts < 50.0 && !step) {
        const double below = y[c > 0 ? c - 1 : c];
        const double above = y[c < last ? c + 1 : c];
        const double sum = 2.0 * counts + below + above;
        w = sum > 0.0 ? 4.0 / sum : 1.0;
    }
    return w;
}

// The step continuum's basis: -1 below the region's peaks, +1 above, in
// between in proportion to the running integral of the peaks, taken from
// the last step solution or, before one exists, from the counts above the
// straight line joining the region ends. Returns false when the peaks hold
// nothing to integrate.
bool ComputeStepBasis(FitRegion& r, const std::vector<double>& y) {
    const int s = r.startChannel;
    const int e = r.endChannel;
    if (e - s < 2) return false;
    const bool fromSolution = r.haveSolution && r.stepSolved;
    const double slope = (y[e] - y[s]) / (e - s);
    auto peaks = [&](int c, int k) {
        if (!fromSolution) return y[c] - (y[s] + k * slope);
        double sum = 0.0;
        for (int j = 0; j < r.peakCount; ++j)
            sum += r.solver.solution[2 + j] * RegionPeakShape(r, j, c);
        return sum;
    };
    double total = 0.0;
    for (int c = s + 1; c <= e - 1; ++c) total += peaks(c, c - s);
    if (!(std::fabs(total) > 1e-12) || !std::isfinite(total)) return false;
    double running = 0.0;
    for (int c = s; c <= e; ++c) {
        double value = -1.0;
        if (c == e) {
            value = 1.0;
        } else if (c >= s + 2) {
            // A channel holds the step at its centre: half of its own
            // peak counts lie below that. Counting them all would lead the
            // step by half a channel and take its slope out of the peak.
            const double own = peaks(c, c - s - 1);
            value = 2.0 * (running + 0.5 * own) / total - 1.0;
            running += own;
        }
        r.stepBasis[c - s] = value;
    }
    return true;
}

}  // namespace

double PeakShape(double d, double sigma, double lowTail, double highTail) {
    const double alpha = 0.5 / (sigma * sigma);
    if (d < -lowTail) return std::exp(alpha * lowTail * (2.0 * d + lowTail));
    if (d <= highTail) return std::exp(-alpha * d * d);
    return std::exp(alpha * highTail * (highTail - 2.0 * d));
}

double RegionCoreShape(const FitRegion& region, int peak, double channel) {
    const auto j = peak;
    const double d = channel - region.position[j];
    const double sigma0 = region.width[0];
    if (std::fabs(d) > 10.0 * sigma0) return kFarShape;
    double sigma = region.width[j];
    if (region.widthFactor != 0.0f)
        sigma -= std::min(std::fabs(d), 3.0 * sigma0) * region.widthFactor;
    sigma = std::max(sigma, kSmallestWidth);
    // With a long tail the core may be a plain Gaussian: the tail then
    // takes the low side the short exponential would otherwise describe.
    const bool plain = region.pureCore && region.longTailRatio[j] > 0.0f;
    return PeakShape(d, sigma, plain ? kNoJunction : region.lowTail[j], region.highTail[j]);
}

double RegionPeakShape(const FitRegion& region, int peak, double channel) {
    const double core = RegionCoreShape(region, peak, channel);
    const double ratio = region.longTailRatio[peak];
    if (!(ratio > 0.0)) return core;
    const double sigma = region.width[peak];
    const double d = channel - region.position[peak];
    return core + ratio * sigma * kSqrtTwoPi *
                      LongTailShape(d, sigma, region.longTailSlope * sigma);
}

double LongTailShape(double d, double sigma, double slope) {
    if (!(sigma > 0.0) || !(slope > 0.0)) return 0.0;
    const double u = (d / sigma + sigma / slope) / std::numbers::sqrt2;
    // erfc underflows where the exponent overflows: far above the peak.
    if (u > 26.0) return 0.0;
    return 0.5 / slope * std::exp(d / slope + 0.5 * sigma * sigma / (slope * slope)) * std::erfc(u);
}

void ComputeBasisTable(FitRegion& region) {
    for (int c = region.startChannel; c <= region.endChannel; ++c) {
        auto& row = region.basis[c - region.startChannel];
        for (int j = 0; j < region.peakCount; ++j) row[j] = RegionPeakShape(region, j, c);
        auto& tails = region.tailBasis[c - region.startChannel];
        for (int k = 0; k < region.tailCount; ++k) {
            const int j = region.tailPeak[k];
            const double sigma = region.width[j];
            tails[k] = LongTailShape(c - region.position[j], sigma, region.tailSlope * sigma);
        }
    }
}

double RegionModelAt(const FitRegion& region, int channel) {
    const auto& b = region.solver.solution;
    const double x = channel - region.centre;
    double value = 0.0;
    if (region.stepContinuum) {
        value = b[0] + b[1] * region.stepBasis[channel - region.startChannel];
    } else {
        double power = 1.0;
        for (int i = 0; i < region.continuumTerms; ++i, power *= x) value += b[i] * power;
    }
    const auto& row = region.basis[channel - region.startChannel];
    const int t = region.continuumTerms;
    for (int j = 0; j < region.peakCount; ++j) value += b[t + j] * row[j];
    const auto& tails = region.tailBasis[channel - region.startChannel];
    for (int k = 0; k < region.tailCount; ++k) value += b[t + region.peakCount + k] * tails[k];
    if (region.freeStep) value += b[t + region.peakCount + region.tailCount] * FreeStep(region, channel);
    return value;
}

namespace {

int SolveOnce(const Workspace& ws, FitRegion& region, SolvePass pass) {
    if (region.solveAllowanceSpent() || !Solvable(ws, region)) {
        region.haveSolution = false;
        return 0;
    }
    ++region.solveCount;
    const int t = region.continuumTerms;
    const int n = region.peakCount;
    const int m = t + n + region.tailCount + (region.freeStep ? 1 : 0);
    const int last = std::min<int>(ws.spectrum.info.NumChannels, kMaxChannels) - 1;
    const std::vector<double>& y = ws.spectrum.counts;

    region.centre = static_cast<float>((region.startChannel + region.endChannel) * 0.5);
    region.widthFactor = WidthFactorAt(ws, region.centre);
    region.widthModification = region.widthFactor != 0.0f;
    // The second pass weighs by the model of the first, so it needs its
    // amplitudes with the shapes they were found with.
    const bool robust = pass == SolvePass::Second && region.haveSolution;
    std::array<double, kMaxRegionChannels> model;  // read only when robust
    if (robust) {
        for (int c = region.startChannel; c <= region.endChannel; ++c)
            model[c - region.startChannel] = RegionModelAt(region, c);
    }
    if (region.stepContinuum && !ComputeStepBasis(region, y)) {
        region.haveSolution = false;
        return 0;
    }
    ComputeBasisTable(region);

    SolverWork& solver = region.solver;
    solver.Reset(m);
    for (int i = 0; i < m; ++i) std::fill_n(region.normal[i].begin(), m, 0.0);
    double weightedSquares = 0.0;
    std::array<double, kMaxSolverSize> g{};
    for (int c = region.startChannel; c <= region.endChannel; ++c) {
        const auto k = c - region.startChannel;
        const double counts = y[c];
        // The equations take the weight capped at 1; the sum of squares for
        // the goodness of fit takes it before the cap.
        const double uncapped =
            robust ? Weight(y, c, last, SolvePass::Second, false, model[k])
                   : Weight(y, c, last, SolvePass::First, region.stepContinuum, 0.0);
        const double w = std::min(uncapped, 1.0);
        const double x = c - region.centre;
        if (region.stepContinuum) {
            g[0] = 1.0;
            g[1] = region.stepBasis[k];
        } else {
            double power = 1.0;
            for (int i = 0; i < t; ++i, power *= x) g[i] = power;
        }
        for (int j = 0; j < n; ++j) g[t + j] = region.basis[k][j];
        for (int l = 0; l < region.tailCount; ++l) g[t + n + l] = region.tailBasis[k][l];
        if (region.freeStep) g[t + n + region.tailCount] = FreeStep(region, c);
        for (int i = 0; i < m; ++i) {
            const double wg = w * g[i];
            solver.rhs[i] += wg * counts;
            auto& row = region.normal[i];
            for (int l = i; l < m; ++l) row[l] += wg * g[l];
        }
        weightedSquares += uncapped * counts * counts;
    }
    for (int i = 0; i < m; ++i) {
        for (int l = 0; l < i; ++l) region.normal[i][l] = region.normal[l][i];
        solver.normal[i] = region.normal[i];
    }
    if (!InvertMatrix(solver, m)) {
        region.haveSolution = false;
        return 0;
    }
    region.haveSolution = true;
    region.stepSolved = region.stepContinuum;
    if (pass == SolvePass::First) {
        const auto& b = solver.solution;
        double chi2 = weightedSquares;
        for (int i = 0; i < m; ++i) {
            const auto bi = b[i];
            chi2 -= 2.0 * bi * solver.rhs[i];
            for (int l = 0; l < m; ++l) chi2 += bi * b[l] * region.normal[i][l];
        }
        const int freedom = std::max(1, region.channelCount() - m);
        region.goodnessOfFit = static_cast<float>(chi2 / freedom);
    }
    return 1;
}

}  // namespace

int SolveRegion(const Workspace& ws, FitRegion& region, SolvePass pass) {
    int solved = SolveOnce(ws, region, pass);
    // A tail takes counts only away from the peak's low side: one that comes
    // out negative is no tail, and the region is solved without it.
    while (solved == 1 && pass == SolvePass::First) {
        const int first = region.continuumTerms + region.peakCount;
        int kept = 0;
        for (int k = 0; k < region.tailCount; ++k)
            if (region.solver.solution[first + k] >= 0.0)
                region.tailPeak[kept++] = region.tailPeak[k];
        if (kept == region.tailCount) break;
        region.tailCount = kept;
        solved = SolveOnce(ws, region, pass);
    }
    return solved;
}

}  // namespace corvalites
