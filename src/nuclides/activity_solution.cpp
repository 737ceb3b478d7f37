/*
 * Solves one interference set by weighted least squares. MakeSetModel sizes a SetModel that the
 * caller then fills with rates, uncertainties and yields. SolveFirstPass weights each line by
 * 1/sqrt(LineVariance) to get the activities. SolveSecondPass weights each line by 1/LineVariance
 * and takes the inverse normal matrix as their covariance. Both passes reuse one SolverWork:
 * Accumulate resets and fills it, then InvertMatrix leaves the solution and the inverse in it.
 * ChooseNegativeNuclide picks the column to drop when a solved activity is not positive.
 */
#include "nuclides/activity_solution.h"

#include <algorithm>
#include <cmath>

namespace corvalites {
namespace {

// Relative floor of a variance: a line can never be trusted beyond a
// millionth of its rate (the weight the principal peak rule gives).
constexpr double kRelativeVarianceFloor = 1e-12;
// Keeps the weight finite for a row whose rate is 0, where the relative floor is also 0.
constexpr double kAbsoluteVarianceFloor = 1e-30;

// Accumulates the normal equations: equation j uses nuclide j's own weight
// at each of its peaks, so the matrix need not be symmetric.
template <typename Weight>
void Accumulate(const SetModel& m, SolverWork& work, Weight weight) {
    work.Reset(m.columns);
    for (int r = 0; r < m.rows; ++r) {
        for (int j = 0; j < m.columns; ++j) {
            if (!m.Has(r, j)) continue;
            const double w = weight(r, j);
            // Row r adds Y(r,j) R(r) w to equation j's right side, and Y(r,j) Y(r,k) w for every
            // column k with a line there, with w taken from nuclide j.
            work.rhs[j] += m.Y(r, j) * m.rate[r] * w;
            for (int k = 0; k < m.columns; ++k)
                if (m.Has(r, k)) work.normal[j][k] += m.Y(r, j) * m.Y(r, k) * w;
        }
    }
}

}  // namespace

int SetModel::PeakCount(int column) const {
    int n = 0;
    // A row counts only where the yield is above 0.
    for (int r = 0; r < rows; ++r) n += Has(r, column) ? 1 : 0;
    return n;
}

SetModel MakeSetModel(int rows, int columns) {
    SetModel m;
    m.rows = rows;
    m.columns = columns;
    m.rate.assign(static_cast<std::size_t>(rows), 0.0);
    m.uncert.assign(static_cast<std::size_t>(rows), 0.0);
    m.yield.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns), 0.0);
    // Copies the all-zero yield so both arrays share the row-by-column layout.
    m.yieldUncert = m.yield;
    m.principalRow.assign(static_cast<std::size_t>(columns), -1);
    return m;
}

double LineVariance(const SetModel& m, int row, int column, const SolveOptions& o) {
    const double rate = m.rate[row];
    const double y = m.Y(row, column);
    // Rate 100, yield 0.5 and yield uncertainty 0.01 give 2.
    const double fromYield = rate * m.U(row, column) / y;
    // An uncertainty of 2 % quoted at area sigma 2 on rate 100 gives 1, so v = 4 + 1 = 5. The
    // relative floor for rate 100 is 1e-8.
    const double fromPeak = 0.01 * m.uncert[row] * rate / o.areaSigma;
    const double v = fromYield * fromYield + fromPeak * fromPeak;
    return std::max({v, kRelativeVarianceFloor * rate * rate, kAbsoluteVarianceFloor});
}

bool SolveFirstPass(const SetModel& m, const SolveOptions& o, SolverWork& work,
                    std::vector<double>& activities) {
    // Sizes outside 1..kMaxSolverSize fail before the shared work is touched.
    if (m.columns < 1 || m.columns > kMaxSolverSize) return false;
    Accumulate(m, work, [&](int r, int j) {
        if (o.principalOnly && m.principalRow[j] == r && m.rate[r] > 0.0)
            return 1.0 / (1e-6 * m.rate[r]);
        return 1.0 / std::sqrt(LineVariance(m, r, j, o));
    });
    if (!InvertMatrix(work, m.columns)) return false;
    activities.assign(work.solution.begin(), work.solution.begin() + m.columns);
    return true;
}

bool SolveSecondPass(const SetModel& m, const SolveOptions& o, SolverWork& work,
                     std::vector<double>& covariance) {
    if (m.columns < 1 || m.columns > kMaxSolverSize) return false;
    Accumulate(m, work, [&](int r, int j) { return 1.0 / LineVariance(m, r, j, o); });
    if (!InvertMatrix(work, m.columns)) return false;
    covariance.assign(static_cast<std::size_t>(m.columns) * static_cast<std::size_t>(m.columns),
                      0.0);
    for (int j = 0; j < m.columns; ++j)
        for (int k = 0; k < m.columns; ++k)
            covariance[static_cast<std::size_t>(j * m.columns + k)] = work.inverse[j][k];
    return true;
}

int ChooseNegativeNuclide(const SetModel& m, const std::vector<double>& activities,
                          const std::vector<float>& confidence, const std::vector<bool>& exempt,
                          float minimumConfidence) {
    int chosen = -1;
    for (int j = 0; j < m.columns; ++j) {
        // Positive activities, exempt columns and columns below the minimum confidence are
        // skipped.
        if (activities[j] > 0.0 || exempt[j] || confidence[j] < minimumConfidence) continue;
        // Fewer peaks win, then lower confidence. On a full tie the earlier column stays chosen,
        // so two columns of 2 peaks at confidence 0.8 leave the first one.
        if (chosen < 0 || m.PeakCount(j) < m.PeakCount(chosen) ||
            (m.PeakCount(j) == m.PeakCount(chosen) && confidence[j] < confidence[chosen]))
            chosen = j;
    }
    return chosen;
}

}  // namespace corvalites
