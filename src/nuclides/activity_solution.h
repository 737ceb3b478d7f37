#pragma once
// The weighted least squares of one interference set: the activities that
// best explain the emission rates of the set's peaks from the nuclides'
// emission probabilities. Pure numerics over a small model of the set, so
// that the solving can be checked without a spectrum.

#include <vector>

#include "numeric/invert_matrix.h"

namespace corvalites {

// One interference set as the solving sees it: rows are peaks, columns
// nuclides.
struct SetModel {
    int rows = 0;
    int columns = 0;
    std::vector<double> rate;    // R(p), gammas per second
    std::vector<double> uncert;  // u(p), percent at the peak area sigma
    // [row * columns + column]: emission probability and its absolute
    // uncertainty; 0 where the nuclide has no line at the peak.
    std::vector<double> yield;
    std::vector<double> yieldUncert;
    std::vector<int> principalRow;  // per column, -1 when none in the set

    double Y(int row, int column) const { return yield[Index(row, column)]; }
    double U(int row, int column) const { return yieldUncert[Index(row, column)]; }
    bool Has(int row, int column) const { return Y(row, column) > 0.0; }
    int PeakCount(int column) const;
    std::size_t Index(int row, int column) const {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) +
               static_cast<std::size_t>(column);
    }
};

// An empty model of that size.
SetModel MakeSetModel(int rows, int columns);

struct SolveOptions {
    double areaSigma = 1.0;      // s_a: the sigma u(p) is quoted at
    double activitySigma = 1.0;  // s
    bool principalOnly = false;  // use only the principal peak for activity
};

// The variance of peak `row` as seen by nuclide `column`: its emission
// probability's uncertainty and the peak's own, floored so that a zero
// uncertainty never gives an infinite weight.
double LineVariance(const SetModel& m, int row, int column, const SolveOptions& o);

// First pass: weights 1/sqrt(v) (the principal peak of a nuclide weighted
// 1/(1e-6 R) when only the principal peak is used). Fills `activities`;
// false when the normal matrix is singular.
[[nodiscard]] bool SolveFirstPass(const SetModel& m, const SolveOptions& o, SolverWork& work,
                                  std::vector<double>& activities);

// Second pass: weights 1/v on every row; the inverse of the normal matrix is
// the covariance of the activities, returned row by row in `covariance`.
// False when the matrix is singular.
[[nodiscard]] bool SolveSecondPass(const SetModel& m, const SolveOptions& o, SolverWork& work,
                                   std::vector<double>& covariance);

// The column of the nuclide to take out for a negative (or zero) activity:
// among the columns with activity <= 0 that are not exempt and whose
// confidence reaches the minimum, the fewest peaks, then the lower
// confidence. -1 when none.
int ChooseNegativeNuclide(const SetModel& m, const std::vector<double>& activities,
                          const std::vector<float>& confidence, const std::vector<bool>& exempt,
                          float minimumConfidence);

}  // namespace corvalites
