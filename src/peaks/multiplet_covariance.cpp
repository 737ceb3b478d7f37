/*
 * Recomputes the amplitude variances of a solved multiplet with the positions of its close peaks
 * as extra free parameters. One weighted pass over the region's channels builds the normal matrix.
 * Its columns are the continuum terms, each peak's stored shape and, for each close peak, its
 * amplitude times the numerical derivative of its shape in position. The matrix is inverted in
 * r.scratch, and only the close peaks' amplitude diagonals are read back.
 */
#include "peaks/multiplet_covariance.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "peaks/region_model.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

constexpr double kCloseWidths = 3.0;
constexpr double kShiftWidths = 0.01;  // numerical derivative step

// Region peaks with a neighbour within three widths whose position the fit
// may move.
std::vector<int> ClosePeaks(const Workspace& ws, const FitRegion& r) {
    std::vector<int> close;
    for (int j = 0; j < r.peakCount; ++j) {
        if (ws.peaks[r.firstPeak + j].fixedPosition != 0) continue;
        for (int i = 0; i < r.peakCount; ++i)
            if (i != j && std::fabs(r.position[i] - r.position[j]) < kCloseWidths * r.width[j]) {
                close.push_back(j);
                break;
            }
    }
    return close;
}

// d(shape of peak j)/d(position) at a channel, by a central difference.
double PositionDerivative(FitRegion& r, int j, int channel) {
    const float start = r.position[j];
    const double h = kShiftWidths * r.width[j];
    r.position[j] = static_cast<float>(start + h);
    const double up = RegionPeakShape(r, j, channel);
    r.position[j] = static_cast<float>(start - h);
    const double down = RegionPeakShape(r, j, channel);
    r.position[j] = start;
    // Both shifts use the same h, e.g. 0.02 channels for a width of 2, and the saved position is
    // put back before returning.
    return (up - down) / (2.0 * h);
}

}  // namespace

std::array<double, kMaxGrowingPeaks> AmplitudeVariancesWithPositions(const Workspace& ws,
                                                                     FitRegion& r) {
    std::array<double, kMaxGrowingPeaks> variance{};
    const bool positionsFitted =
        r.peakCount == 1 ? ws.params.IterPosSingle != 0 : ws.params.IterPosMulti != 0;
    if (!positionsFitted || !r.haveSolution || r.peakCount < 2) return variance;
    const std::vector<int> close = ClosePeaks(ws, r);
    if (close.empty()) return variance;
    const int t = r.continuumTerms;
    const int n = r.peakCount;
    // The columns are the continuum terms, one amplitude per peak and one position per close peak,
    // so 2 terms, 3 peaks and 2 close ones give 7.
    const int m = t + n + static_cast<int>(close.size());
    if (m > kMaxSolverSize) return variance;

    SolverWork& work = r.scratch;
    work.Reset(m);
    const auto& b = r.solver.solution;
    const std::vector<double>& y = ws.spectrum.counts;
    std::array<double, kMaxSolverSize> g{};
    for (int c = r.startChannel; c <= r.endChannel; ++c) {
        const int k = c - r.startChannel;
        // Weights from the fitted model, as the covariance of the fit takes them.
        const double w = 1.0 / std::max(RegionModelAt(r, c), std::max(y[c], 1.0));
        if (r.stepContinuum) {
            g[0] = 1.0;
            g[1] = r.stepBasis[k];
        } else {
            double power = 1.0;
            // Powers of the distance from the region centre, e.g. 1, 5, 25 for three terms five
            // channels above it.
            for (int i = 0; i < t; ++i, power *= c - r.centre) g[i] = power;
        }
        for (int j = 0; j < n; ++j) g[t + j] = r.basis[k][j];
        for (std::size_t q = 0; q < close.size(); ++q)
            g[t + n + q] = b[t + close[q]] * PositionDerivative(r, close[q], c);
        for (int i = 0; i < m; ++i)
            for (int l = 0; l < m; ++l) work.normal[i][l] += w * g[i] * g[l];
    }
    if (!InvertMatrix(work, m)) return variance;
    for (const int j : close) variance[j] = std::fabs(work.inverse[t + j][t + j]);
    return variance;
}

}  // namespace corvalites
