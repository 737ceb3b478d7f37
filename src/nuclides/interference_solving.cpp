#include "nuclides/interference_solving.h"

#include <string>
#include <vector>

#include "nuclides/activity_report.h"
#include "nuclides/interference_set.h"
#include "nuclides/set_reporting.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

// Nuclides named in the peak search library while unconditional reporting
// is on are kept whatever their activity or uncertainty.
bool Exempt(const Workspace& ws, int nuclide) {
    return ws.params.UnconditionalLibPeaks != 0 &&
           ws.quant.identified[static_cast<std::size_t>(nuclide - 1)].unconditional;
}

// Solves one set and either reports it or takes one nuclide out (the set is
// then formed again by the caller).
void SolveSet(Workspace& ws, AnalysisWork& work, const InterferenceSet& set) {
    QuantitativeResults& q = ws.quant;
    const EvaluationOptions options = EvaluationOptionsFor(ws);
    std::vector<float> confidence;
    std::vector<bool> exempt;
    for (int n : set.nuclides) {
        confidence.push_back(q.identified[static_cast<std::size_t>(n - 1)].confidence);
        exempt.push_back(Exempt(ws, n));
    }

    // A consistency restart discounts one more peak for good (its line
    // uncertainty becomes 99.9 %, out of the check's reach), so the restarts
    // end; the guard only backs that up.
    for (int restart = 0; restart <= set.rows(); ++restart) {
        const SetModel m = BuildSetModel(ws, work, set);
        std::vector<double> activities;
        std::vector<double> covariance;
        if (!SolveFirstPass(m, options.solve, *work.solver, activities)) {
            ReportUndeterminedSet(ws, set);
            return;
        }
        // A consistency restart solves both passes and evaluates again; an
        // activity it leaves at 0 or below is dropped with the smallest below.
        const int negative = restart > 0 ? -1
                                         : ChooseNegativeNuclide(m, activities, confidence, exempt,
                                                                 ws.params.MinConfidence);
        if (negative >= 0) {
            const int n = set.nuclides[static_cast<std::size_t>(negative)];
            q.diagnosticText += NegativeActivityNote(ReportName(ws, n));
            DropNuclide(q, n);
            return;
        }
        if (!SolveSecondPass(m, options.solve, *work.solver, covariance)) {
            ReportUndeterminedSet(ws, set);
            return;
        }
        const std::vector<NuclideEvaluation> evaluation =
            EvaluateSet(m, activities, covariance, options);
        if (options.consistencyCheck) {
            const int row = InconsistentRow(evaluation);
            if (row >= 0 && restart < set.rows()) {
                DiscountPeak(ws, work, set.peaks[static_cast<std::size_t>(row)]);
                continue;
            }
        }

        // The least certain nuclide above the maximum goes first; a maximum of
        // 0 or less sets no limit.
        const double maximum = ws.params.MaxActUncert;
        int worst = -1;
        for (int c = 0; c < set.columns(); ++c) {
            const double u = evaluation[static_cast<std::size_t>(c)].totalUncertPercent;
            if (exempt[static_cast<std::size_t>(c)] || !(maximum > 0.0) || !(u > maximum)) continue;
            if (worst < 0 || u > evaluation[static_cast<std::size_t>(worst)].totalUncertPercent)
                worst = c;
        }
        if (worst >= 0) {
            const int n = set.nuclides[static_cast<std::size_t>(worst)];
            q.activityText += UncertaintyRemovalNote(
                ReportName(ws, n), evaluation[static_cast<std::size_t>(worst)].totalUncertPercent);
            DropNuclide(q, n);
            return;
        }
        if (ws.params.UnconditionalLibPeaks == 0) {
            int smallest = 0;
            for (int c = 1; c < set.columns(); ++c)
                if (evaluation[static_cast<std::size_t>(c)].activity <
                    evaluation[static_cast<std::size_t>(smallest)].activity)
                    smallest = c;
            if (!(evaluation[static_cast<std::size_t>(smallest)].activity > 0.0)) {
                DropNuclide(q, set.nuclides[static_cast<std::size_t>(smallest)]);
                return;
            }
        }
        ReportSet(ws, work, set, evaluation);
        return;
    }
}

}  // namespace

SolvingEnd SolveInterferenceSets(Workspace& ws, AnalysisWork& work) {
    QuantitativeResults& q = ws.quant;
    int attempt = 0;
    // Every round either takes a nuclide out or reports the set, and both
    // clear pending assignments, so the rounds end.
    while (AnyPending(q)) {
        if (ws.stop.Requested()) {
            q.aborted = true;
            return SolvingEnd::Stopped;
        }
        ++attempt;
        ws.status.Show("Forming Interference Set " + std::to_string(attempt) + "...");
        InterferenceSet set;
        const SetForming formed = FormInterferenceSet(q, ws.peaks.count, set);
        if (formed == SetForming::TooBig) {
            q.matrixTooBig = true;
            ws.prompt.Tell("Reduce the Energy Tolerance and/or Confidence Value",
                           "The Interference Matrix is too Big", kOk | kIconWarning);
            return SolvingEnd::TooBig;
        }
        if (formed == SetForming::Nothing) break;
        SolveSet(ws, work, set);
    }
    return SolvingEnd::Done;
}

}  // namespace corvalites
