#include "numeric/calibration_points.h"

#include <algorithm>
#include <cmath>

#include "platform/message_prompt.h"

namespace corvalites {

bool PolynomialLeastSquares(CalibrationPoints& list, SolverWork& work, MessagePrompt* prompt) {
    const bool squareRoot = list.termCount == kSquareRootTerms;
    // The other negative forms are converted by the shape calibration itself.
    if (!squareRoot && (list.termCount < 1 || list.termCount > kMaxSolverSize)) return false;
    int m = squareRoot ? 2 : list.termCount;

    work.Reset(m);
    const int count = std::clamp(list.count, 0, kMaxCalibrationPoints);
    int used = 0;
    for (int i = 0; i < count; ++i) {
        const CalibrationPoint& p = list.points[i];
        double x = list.energyMode ? p.channel : p.energy;
        const double y = list.energyMode ? p.energy : p.value;
        if (!list.energyMode && squareRoot) {
            // The root of an energy not above 0 is no point of the curve.
            if (!(x > 0.0)) continue;
            x = std::sqrt(x);
        }
        // A zero stands for "not entered" or "not found", the first point's
        // as much as any other's; a value that is not a number fits nothing.
        if (x == 0.0 || y == 0.0 || !std::isfinite(x) || !std::isfinite(y) ||
            !std::isfinite(p.weight))
            continue;
        ++used;
        const double w = p.weight;
        for (int j = 0; j < m; ++j) {
            for (int l = 0; l <= j; ++l) work.normal[j][l] += w * std::pow(x, j + l);
            work.rhs[j] += w * y * std::pow(x, j);
        }
    }
    if (used < 2) {
        if (prompt) prompt->Tell(kNeedTwoPeaksMessage);
        return false;
    }
    if (used < 3 && m > 2) {
        m = 2;
        list.termCount = 2;
    }
    for (int j = 0; j < m; ++j)
        for (int l = j + 1; l < m; ++l) work.normal[j][l] = work.normal[l][j];
    // Entries set up for a larger m are outside the m x m system solved.
    for (int j = 0; j < m; ++j)
        for (int l = 0; l < m; ++l) work.inverse[j][l] = j == l ? 1.0 : 0.0;
    if (!InvertMatrix(work, m)) {
        if (prompt) prompt->Tell("Could not fit the Calibration points: too few distinct points");
        return false;
    }
    return true;
}

}  // namespace corvalites
