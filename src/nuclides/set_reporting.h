#pragma once
// What the quantitative analysis keeps while it solves the interference sets
// one after another, and the reporting pass of a solved set: report lines,
// flags, the attribution of peaks, the decay-corrected results, the missing
// line test and the interference matrix file.

#include <cstdint>
#include <memory>
#include <vector>

#include "nuclides/activity_evaluation.h"
#include "nuclides/interference_set.h"
#include "numeric/invert_matrix.h"
#include "workspace/nuclide_library.h"

namespace corvalites {

struct Workspace;

struct AnalysisWork {
    // u(p) by peak number, as the sets are solved with it: the consistency
    // check may discount a peak for the rest of the analysis.
    std::vector<double> peakUncert;
    std::vector<bool> discounted;
    std::vector<double> bestFraction;   // largest share of each peak reported so far
    std::vector<std::uint8_t> quanMat;  // "QuanMat.bin" as recorded so far
    bool principalLegend = false;       // a reported nuclide has a principal peak
    std::unique_ptr<SolverWork> solver = std::make_unique<SolverWork>();
};

// The working state for the current peak list.
AnalysisWork StartAnalysisWork(const Workspace& ws);

SetModel BuildSetModel(const Workspace& ws, const AnalysisWork& work, const InterferenceSet& set);

// The sigma values (a value of 0 or less counts as 1), the principal peak
// option, the consistency check and the sampling and calibration terms.
EvaluationOptions EvaluationOptionsFor(const Workspace& ws);

// Discounts a peak the other lines of its nuclide contradict, in the working
// copy and in the peak list.
void DiscountPeak(Workspace& ws, AnalysisWork& work, int peak);

// The reporting pass over a solved set, nuclide by nuclide in column order.
void ReportSet(Workspace& ws, AnalysisWork& work, const InterferenceSet& set,
               const std::vector<NuclideEvaluation>& evaluation);

// A set whose normal matrix is singular: its nuclides cannot be told apart,
// so they are flagged '?' and noted in both reports without an activity.
void ReportUndeterminedSet(Workspace& ws, const InterferenceSet& set);

// The half-life a nuclide is decay corrected with, in minutes (the parent's,
// without uncertainty, when it lives longer); 0 when it has none.
struct DecayHalfLife {
    double minutes = 0.0;
    double uncertMinutes = 0.0;
};
DecayHalfLife HalfLifeForDecay(const NuclideRecord& record);

}  // namespace corvalites
