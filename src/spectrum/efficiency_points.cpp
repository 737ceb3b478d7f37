/*
 * Decides whether measured efficiency points are used in place of the fitted curve, and sorts the
 * points by energy while keeping each energy, efficiency and uncertainty together.
 */
#include <algorithm>
#include <array>
#include <numeric>

#include "spectrum/spectrum_file.h"
#include "workspace/spectrum_record.h"
#include "workspace/workspace.h"

namespace corvalites {

bool HasEfficiencyCurve(const DetectorCalibration& calibration) {
    return calibration.highOrder >= 1.0f;
}

void PutEfficiencyPointsInUse(Workspace& ws) {
    SpectrumRecord& s = ws.spectrum;
    // Example: with 3 points, InterpolatedEff 0 and highOrder 2, the points are not used; with
    // highOrder 0 they are.
    s.efficiencyPointsInUse = s.efficiencyPoints.count >= 1 && (ws.params.InterpolatedEff != 0 ||
                                                                !HasEfficiencyCurve(s.calibration));
}

void SortEfficiencyPoints(EfficiencyPoints& points) {
    // The clamp keeps a negative or oversized count from indexing past the arrays; entries from n
    // on are left untouched.
    const int n = std::clamp(points.count, 0, kMaxEfficiencyPoints);
    std::array<int, kMaxEfficiencyPoints> order{};
    std::iota(order.begin(), order.begin() + n, 0);
    // stable_sort keeps points of equal energy in their stored order.
    std::stable_sort(order.begin(), order.begin() + n,
                     [&](int a, int b) { return points.energy[a] < points.energy[b]; });
    // The copy is needed because the loop overwrites slots that later indices still read from.
    const EfficiencyPoints before = points;
    for (int i = 0; i < n; ++i) {
        points.energy[i] = before.energy[order[i]];
        points.efficiency[i] = before.efficiency[order[i]];
        points.uncertainty[i] = before.uncertainty[order[i]];
    }
}

}  // namespace corvalites
