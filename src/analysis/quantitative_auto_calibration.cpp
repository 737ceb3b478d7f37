#include "analysis/quantitative_auto_calibration.h"

#include "analysis/quantitative_analysis.h"
#include "nuclides/quantification.h"
#include "workspace/workspace.h"

namespace corvalites {

int QuantitativeAnalysisWithAutoCalibration(Workspace& ws, const RecalibrationReview& review,
                                            bool* recalibrated) {
    if (recalibrated) *recalibrated = false;
    if (!ConfirmUnfittedPeaks(ws)) return 0;
    ws.status.Show("Calculating Activites...");
    const NuclideLibrary libraryBefore = ws.library;
    (void)QuantitativeAnalysisPass(ws, true);
    // The pass restores the tolerance itself; the state is cleared here as
    // well, so that nothing of the first pass reaches the second.
    ws.energyReCalibrating = false;
    if (ws.quant.matrixTooBig || ws.quant.aborted || ws.stop.Requested()) {
        FinishQuantitativeAnalysis(ws, libraryBefore);
        return 0;
    }
    const std::vector<RecalibrationPoint> points = ws.quant.recalibrationPoints;
    const bool changed = QuantitativeRecalibration(ws, points, review);
    if (recalibrated) *recalibrated = changed;
    // Identification of the second pass starts from the library as it was.
    ws.library = libraryBefore;
    const int result = QuantitativeAnalysisPass(ws, false);
    FinishQuantitativeAnalysis(ws, libraryBefore);
    return result;
}

}  // namespace corvalites
