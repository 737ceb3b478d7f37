#include "peaks/wide_peak_pair.h"

#include <algorithm>
#include <cmath>

#include "calibration/current_calibration.h"
#include "peaks/fit_region.h"
#include "peaks/region_model.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

constexpr double kAnnihilationKeV = 511.0;
// Area over its one-sigma uncertainty below which a wide peak is left alone:
// a weak peak is wide by chance as often as by a hidden partner.
constexpr double kLeastSignificance = 10.0;

// One-sigma relative uncertainty of a fitted area, or infinity.
double RelativeUncertainty(const Workspace& ws, const PeakRecord& p) {
    const double k = ws.params.AreaSigma > 0.0f ? ws.params.AreaSigma : 1.0;
    if (!(p.fittedArea > 0.0f) || !(p.fittedAreaUncert > 0.0f)) return INFINITY;
    return p.fittedAreaUncert / (100.0 * k);
}

// Second moment of the net counts (data less the fitted continuum) within
// three widths of a position: the squared width of what is there, however
// many lines make it up.
double NetSecondMoment(const Workspace& ws, const FitRegion& r, int j, double reach) {
    const auto& y = ws.spectrum.counts;
    const double x = r.position[static_cast<std::size_t>(j)];
    const int from = std::max(r.startChannel, static_cast<int>(std::ceil(x - reach)));
    const int to = std::min(r.endChannel, static_cast<int>(std::floor(x + reach)));
    double sum = 0.0, first = 0.0, second = 0.0;
    for (int c = from; c <= to; ++c) {
        if (c < 0 || c >= static_cast<int>(y.size())) continue;
        double peaks = 0.0;
        const auto& row = r.basis[static_cast<std::size_t>(c - r.startChannel)];
        for (int k = 0; k < r.peakCount; ++k)
            peaks += r.solver.solution[static_cast<std::size_t>(r.continuumTerms + k)] *
                     row[static_cast<std::size_t>(k)];
        const double net = y[static_cast<std::size_t>(c)] - (RegionModelAt(r, c) - peaks);
        if (!(net > 0.0)) continue;
        sum += net;
        first += net * c;
        second += net * double(c) * c;
    }
    if (!(sum > 0.0)) return 0.0;
    const double mean = first / sum;
    return std::max(0.0, second / sum - mean * mean);
}

}  // namespace

WidePeakPair ProposeWidePeakPair(const Workspace& ws, const FitRegion& r,
                                 const std::vector<float>& tried) {
    WidePeakPair pair;
    if (!r.widthLimitReached || r.userRegion || r.doubleWidth511 || r.candidateChannel > 0 ||
        r.peakCount < 1 || !(r.width[0] > r.expectedWidth))
        return pair;
    int best = -1;
    for (int j = 0; j < r.peakCount; ++j) {
        const int n = r.firstPeak + j;
        if (n > ws.peaks.count) break;
        if (best < 0 || ws.peaks[n].fittedArea > ws.peaks[r.firstPeak + best].fittedArea) best = j;
    }
    if (best < 0) return pair;
    const int n = r.firstPeak + best;
    const PeakRecord& p = ws.peaks[n];
    if (!(RelativeUncertainty(ws, p) < 1.0 / kLeastSignificance)) return pair;
    if (std::fabs(ChannelToEnergy(ws, p.centroid) - kAnnihilationKeV) <
        std::max(1.0f, ws.params.EnergyTol))
        return pair;
    const double sigma = PeakWidthAt(ws, p.centroid);
    if (!(sigma > 0.0)) return pair;
    for (const float t : tried)
        if (std::fabs(t - p.centroid) < sigma) return pair;
    // Two equal lines d apart add d^2 / 4 to the squared width.
    const double excess = NetSecondMoment(ws, r, best, 3.0 * r.width[static_cast<std::size_t>(best)]) -
                          sigma * sigma;
    const double apart = std::clamp(2.0 * std::sqrt(std::max(excess, 0.0)), 1.5 * sigma, 4.0 * sigma);
    pair.peak = n;
    pair.lower = static_cast<float>(p.centroid - 0.5 * apart);
    pair.upper = static_cast<float>(p.centroid + 0.5 * apart);
    return pair;
}

bool PairFitsBetter(const Workspace& ws, const FitRegion& pair, int firstMember,
                    float singleGoodness) {
    const double limit = ws.params.MaxAreaUncert > 0 ? ws.params.MaxAreaUncert : 50.0;
    for (int n = firstMember; n <= firstMember + 1; ++n) {
        if (n < pair.firstPeak || n >= pair.firstPeak + pair.peakCount || n > ws.peaks.count)
            return false;
        const PeakRecord& p = ws.peaks[n];
        if (!(p.fittedArea > 0.0f) || !(p.fittedAreaUncert < limit)) return false;
    }
    return pair.goodnessOfFit <= 0.8f * singleGoodness;
}

}  // namespace corvalites
