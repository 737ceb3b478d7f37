#include "peaks/long_tail_measure.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "calibration/current_calibration.h"
#include "peaks/fit_region.h"
#include "peaks/region_model.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

constexpr float kStrongSignificance = 100.0f;
constexpr std::size_t kMostPeaks = 10;
constexpr double kFwhmPerSigma = 2.3548;
constexpr double kAnnihilationKeV = 511.0;
// A low-tail distance no channel reaches: the core stays Gaussian.
constexpr float kPlain = 1e30f;
// Decay lengths tried first, in Gaussian widths (0.3 to 2.8 FWHM), then
// refined by golden section between the best one's neighbours.
constexpr std::array<double, 7> kSlopes = {0.7, 1.2, 1.7, 2.355, 3.3, 4.7, 6.6};
constexpr int kGoldenSteps = 8;
constexpr int kNearbySteps = 4;
constexpr int kRounds = 3;

// Chi-square (not reduced) of the region with one free tail at a decay
// length; infinity when the solve fails or the tail comes out negative.
double ChiSquareAt(const Workspace& ws, FitRegion& r, double slope) {
    r.tailCount = 1;
    r.tailPeak[0] = 0;
    r.tailSlope = static_cast<float>(slope);
    if (SolveRegion(ws, r, SolvePass::First) != 1 || r.tailCount == 0) return INFINITY;
    const int freedom = std::max(1, r.channelCount() - (r.continuumTerms + 3));
    return double(r.goodnessOfFit) * freedom;
}

// Golden-section search of a one-dimensional minimum between a and b;
// returns the best argument seen (start: `best` at `bestValue`).
template <typename F>
double GoldenSearch(F f, double a, double b, double best, double* bestValue, int steps) {
    constexpr double kGolden = 0.6180339887498949;
    for (int step = 0; step < steps; ++step) {
        const double x1 = b - kGolden * (b - a);
        const double x2 = a + kGolden * (b - a);
        const double f1 = f(x1);
        const double f2 = f(x2);
        if (f1 < *bestValue) *bestValue = f1, best = x1;
        if (f2 < *bestValue) *bestValue = f2, best = x2;
        if (f1 < f2)
            b = x2;
        else
            a = x1;
    }
    return best;
}

// The decay length with the smallest chi-square, searched in its logarithm:
// the ladder first, then golden section between the best rung's neighbours.
double BestSlope(const Workspace& ws, FitRegion& r, double* chiSquare) {
    std::size_t best = 0;
    std::array<double, kSlopes.size()> values{};
    for (std::size_t i = 0; i < kSlopes.size(); ++i) {
        values[i] = ChiSquareAt(ws, r, kSlopes[i]);
        if (values[i] < values[best]) best = i;
    }
    *chiSquare = values[best];
    if (!std::isfinite(*chiSquare)) return kSlopes[best];
    const double a = std::log(kSlopes[best > 0 ? best - 1 : 0]);
    const double b = std::log(kSlopes[std::min(best + 1, kSlopes.size() - 1)]);
    const double x = GoldenSearch([&](double v) { return ChiSquareAt(ws, r, std::exp(v)); }, a, b,
                                  std::log(kSlopes[best]), chiSquare, kGoldenSteps);
    return std::exp(x);
}

// After the width and position moved: the decay length refined near where
// it was; *chiSquare holds the chi-square there and gets the best found.
double NearbySlope(const Workspace& ws, FitRegion& r, double slope, double* chiSquare) {
    const double x = GoldenSearch([&](double v) { return ChiSquareAt(ws, r, std::exp(v)); },
                                  std::log(slope / 1.3), std::log(slope * 1.3), std::log(slope),
                                  chiSquare, kNearbySteps);
    return std::exp(x);
}

// Refines a value (width or position) by a parabola through three
// chi-squares, `centre` being the one at the value as it is; returns the
// chi-square at the value kept.
double RefineByParabola(const Workspace& ws, FitRegion& r, float& value, double step,
                        double slope, double centre) {
    const float start = value;
    value = static_cast<float>(start - step);
    const double minus = ChiSquareAt(ws, r, slope);
    value = static_cast<float>(start + step);
    const double plus = ChiSquareAt(ws, r, slope);
    value = start;
    const double curvature = minus + plus - 2.0 * centre;
    if (!std::isfinite(curvature) || !(curvature > 0.0)) return centre;
    const double shift = std::clamp(0.5 * step * (minus - plus) / curvature, -step, step);
    value = static_cast<float>(start + shift);
    const double moved = ChiSquareAt(ws, r, slope);
    if (moved < centre) return moved;
    value = start;
    return centre;
}

// One peak over a window from six FWHM below to three widths above, on a
// straight continuum, with a free tail: width, position and decay length
// refined in turn.
LongTailFit FitOnePeak(const Workspace& ws, FitRegion& r, bool plainCore) {
    LongTailFit fit;
    r.lowTail[0] = plainCore ? kPlain : r.expectedLowTail;
    const float sigma0 = r.expectedWidth;
    double slope = kSlopes[3];
    double chiSquare = INFINITY;
    for (int round = 0; round < kRounds; ++round) {
        slope = round == 0 ? BestSlope(ws, r, &chiSquare) : NearbySlope(ws, r, slope, &chiSquare);
        if (!std::isfinite(chiSquare)) return fit;
        chiSquare = RefineByParabola(ws, r, r.width[0], 0.02 * sigma0, slope, chiSquare);
        chiSquare = RefineByParabola(ws, r, r.position[0], 0.1 * sigma0, slope, chiSquare);
    }
    chiSquare = ChiSquareAt(ws, r, slope);
    if (!std::isfinite(chiSquare)) return fit;
    const int t = r.continuumTerms;
    const double amplitude = r.solver.solution[t];
    const double tail = r.solver.solution[t + 1];
    const double tailUncert = std::sqrt(std::fabs(r.solver.inverse[t + 1][t + 1]));
    const double core = amplitude * r.width[0] * kSqrtTwoPi;
    if (!(amplitude > 0.0) || !(core > 0.0)) return fit;
    fit.ratio = tail / core;
    fit.ratioUncert = tailUncert / core;
    fit.slopeWidths = slope;
    fit.chiSquare = chiSquare;
    fit.usable = tail > 3.0 * tailUncert;
    return fit;
}

bool Isolated(const Workspace& ws, int k, double from, double to) {
    for (int m = 1; m <= ws.peaks.count; ++m)
        if (m != k && ws.peaks[m].centroid > from && ws.peaks[m].centroid < to) return false;
    return true;
}

// Sets up the wide window of a peak; false when it does not fit in a region
// or another peak lies in it.
bool SetUpWindow(const Workspace& ws, int k, FitRegion& r) {
    const PeakRecord& p = ws.peaks[k];
    const double sigma = PeakWidthAt(ws, p.centroid);
    if (!(sigma > 0.0)) return false;
    const double fwhm = kFwhmPerSigma * sigma;
    const int start = static_cast<int>(std::floor(p.centroid - 3.0 * sigma - 6.0 * fwhm));
    const int end = static_cast<int>(std::ceil(p.centroid + 3.0 * sigma));
    const int channels = std::min<int>(ws.spectrum.info.NumChannels, kMaxChannels);
    if (start < 1 || end >= channels || end - start >= kMaxRegionChannels) return false;
    if (!Isolated(ws, k, start - 3.0 * sigma, end + 3.0 * sigma)) return false;
    r.firstPeak = r.lastPeak = k;
    r.peakCount = 1;
    r.startChannel = start;
    r.endChannel = end;
    r.continuumTerms = 2;
    r.freeStep = true;  // the step below a peak is not its tail
    r.position[0] = p.centroid;
    r.width[0] = r.expectedWidth = static_cast<float>(sigma);
    r.expectedLowTail = LowTailAt(ws, p.centroid);
    r.highTail[0] = HighTailAt(ws, p.centroid);
    return true;
}

}  // namespace

std::vector<LongTailPoint> MeasureLongTails(const Workspace& ws) {
    std::vector<int> strong;
    for (int k = 1; k <= ws.peaks.count; ++k) {
        const PeakRecord& p = ws.peaks[k];
        const double energy = ChannelToEnergy(ws, p.centroid);
        if (std::fabs(p.significance) >= kStrongSignificance && k != ws.peaks.pulserPeak &&
            std::fabs(energy - kAnnihilationKeV) >= std::max(1.0f, ws.params.EnergyTol))
            strong.push_back(k);
    }
    std::sort(strong.begin(), strong.end(), [&](int a, int b) {
        return std::fabs(ws.peaks[a].significance) > std::fabs(ws.peaks[b].significance);
    });
    std::vector<LongTailPoint> points;
    // Regions are some 380 kB: on the heap, never on the stack.
    const auto blank = std::make_unique<FitRegion>();
    auto region = std::make_unique<FitRegion>();
    auto start = std::make_unique<FitRegion>();
    for (const int k : strong) {
        if (points.size() >= kMostPeaks || ws.stop.Requested()) break;
        FitRegion& r = *region;
        r = *blank;
        if (!SetUpWindow(ws, k, r)) continue;
        *start = r;
        LongTailPoint point;
        point.energy = ChannelToEnergy(ws, ws.peaks[k].centroid);
        point.calibratedCore = FitOnePeak(ws, r, false);
        r = *start;
        point.plainCore = FitOnePeak(ws, r, true);
        points.push_back(point);
    }
    return points;
}

LongTailModel CombineLongTails(const std::vector<LongTailPoint>& points) {
    LongTailModel model;
    double calibrated = 0.0, plain = 0.0;
    for (const LongTailPoint& p : points)
        if (p.calibratedCore.usable && p.plainCore.usable) {
            calibrated += p.calibratedCore.chiSquare;
            plain += p.plainCore.chiSquare;
        }
    model.pureCore = plain < calibrated;
    // Weighted sums for the mean decay length and the straight line.
    double sw = 0.0, sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0, slope = 0.0;
    double lowest = INFINITY, highest = -INFINITY;
    for (const LongTailPoint& p : points) {
        const LongTailFit& f = model.pureCore ? p.plainCore : p.calibratedCore;
        if (!f.usable || !(f.ratioUncert > 0.0)) continue;
        const double w = 1.0 / (f.ratioUncert * f.ratioUncert);
        sw += w;
        sx += w * p.energy;
        sy += w * f.ratio;
        sxx += w * p.energy * p.energy;
        sxy += w * p.energy * f.ratio;
        slope += w * f.slopeWidths;
        lowest = std::min(lowest, p.energy);
        highest = std::max(highest, p.energy);
        ++model.peaksMeasured;
    }
    if (model.peaksMeasured == 0) return LongTailModel{};
    model.slopeWidths = slope / sw;
    model.ratio0 = sy / sw;
    const double spread = sw * sxx - sx * sx;
    if (model.peaksMeasured >= 2 && highest - lowest >= 200.0 && spread > 0.0) {
        model.ratio1 = (sw * sxy - sx * sy) / spread;
        model.ratio0 = (sy - model.ratio1 * sx) / sw;
    }
    return model;
}

}  // namespace corvalites
