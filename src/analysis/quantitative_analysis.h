#pragma once
// The quantitative analysis: from the fitted peaks of the current spectrum to
// nuclide activities (nuclides/quantification.h computes them), then
// writes "Diagnostic Report.txt", "Activity Report.txt" and "QuanMat.bin" in
// the working directory, then the limits of detection and the main report.

namespace corvalites {

struct Workspace;
struct NuclideLibrary;

// The whole analysis. Returns 1 when it ran to its end, 0 when the user
// declined to go on with unfitted peaks, stopped it, or the interference
// matrix was too big.
[[nodiscard]] int QuantitativeAnalysis(Workspace& ws);

// The pieces "Quan with Auto-cal" runs around its energy re-calibration:
// one pass of the analysis (state, identification, solving, reports; with
// autoCalFirstPass the wider energy tolerance, no cascade summing library,
// and re-calibration points gathered in ws.quant.recalibrationPoints), and
// the closing steps, given the analysis library as it was before the first
// pass. A pass returns 1 when it ran to its end.
[[nodiscard]] int QuantitativeAnalysisPass(Workspace& ws, bool autoCalFirstPass);
void FinishQuantitativeAnalysis(Workspace& ws, const NuclideLibrary& libraryBefore);

}  // namespace corvalites
