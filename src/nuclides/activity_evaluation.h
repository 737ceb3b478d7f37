#pragma once
// Evaluation of a solved interference set: each nuclide's activity and its
// uncertainties, and for each of its lines the share of the peak it
// explains, how well the set's activities explain the whole peak, and the
// consistency check that discounts a peak the other lines contradict.

#include <vector>

#include "nuclides/activity_solution.h"

namespace corvalites {

struct EvaluationOptions {
    SolveOptions solve;
    bool consistencyCheck = false;
    double sampleUncertPercent = 0.0;       // g
    double calibrationUncertPercent = 0.0;  // c, 0 when not included
};

struct LineEvaluation {
    int row = 0;
    double fraction = 0.0;      // f = A Y / R
    double lineActivity = 0.0;  // R / Y
    double tolerance = 0.0;     // percent: 3 one-sigma peak uncertainties, at least 1
    double uncertainty = 0.0;   // percent at the activity sigma
    double misfit = 0.0;        // percent of the peak the set's activities miss
};

struct NuclideEvaluation {
    double activity = 0.0;              // A_j, Bq
    double relativeUncert = 0.0;        // r_j at the activity sigma (fraction)
    double totalUncertPercent = 0.0;    // with the sampling and calibration terms
    std::vector<LineEvaluation> lines;  // in row order
};

// The uncertainty a peak is given when the consistency check discounts it,
// as a line uncertainty in percent.
inline constexpr double kDiscountedLinePercent = 99.9;

// Evaluates every column from the first-pass activities `a` and the
// second-pass covariance.
std::vector<NuclideEvaluation> EvaluateSet(const SetModel& m, const std::vector<double>& a,
                                           const std::vector<double>& covariance,
                                           const EvaluationOptions& o);

// The consistency check, column by column: a nuclide with more than two
// lines under 50 % whose worst-fitting line under 10 % misses by more than
// twice its tolerance names that line's row. -1 when every nuclide passes.
int InconsistentRow(const std::vector<NuclideEvaluation>& evaluation);

}  // namespace corvalites
