#include "shell/automated_run.h"

#include <string>

#include "analysis/calibration/auto_calibration.h"
#include "analysis/calibration/efficiency_procedure.h"
#include "analysis/calibration/energy_procedure.h"
#include "analysis/calibration/shape_procedure.h"
#include "analysis/calibration/unattended_calibration.h"
#include "analysis/full_analysis.h"
#include "calibration/calibration_file.h"
#include "reports/json_results.h"
#include "reports/odbc_database.h"
#include "shell/batch_jobs.h"
#include "spectrum/spectrum_file.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

// Runs one calibration the command line asked for, unless an earlier one
// failed (each needs what the ones before it made), and notes the outcome.
// The procedures tell "Calibration was not completed" themselves on failure
// and save the detector calibration file on success.
int CalibrationStep(Workspace& ws, int r, const std::string& step, int (*procedure)(Workspace&)) {
    using Outcome = CalibrationStepResult::Outcome;
    if (r != 1) {
        ws.calibrationSteps.push_back({step, Outcome::NotRun});
        return r;
    }
    r = procedure(ws);
    ws.calibrationSteps.push_back({step, r == 1 ? Outcome::Completed : Outcome::NotCompleted});
    return r;
}

bool EnergyBlockChanged(const DetectorCalibration& a, const DetectorCalibration& b) {
    return a.energyTerms != b.energyTerms || a.energyCoeff != b.energyCoeff ||
           !(a.energyDate == b.energyDate) || !(a.energyTime == b.energyTime);
}

}  // namespace

int AutomatedRun(Workspace& ws) {
    RunOptions& run = ws.run;
    ws.unwrittenFiles.clear();
    ws.calibrationSteps.clear();
    if (run.batchGiven()) {
        const BatchSummary summary = RunCommandLineBatch(ws);
        run.batchSummary = summary.Text();
        ws.runResult = summary.Succeeded() && ws.unwrittenFiles.empty() ? 1 : 0;
        return ws.runResult;
    }
    int r = 1;
    if (run.energyReCal) {
        r = CalibrationStep(ws, r, "Energy re-calibration", AutoRecalibrate);
        run.energyCal = false;  // the re-calibration ends any pending energy calibration
    }
    if (run.energyCal) r = CalibrationStep(ws, r, "Energy calibration", AutoEnergyCalibration);
    if (run.shapeCal) r = CalibrationStep(ws, r, "Peak shape calibration", AutoShapeCalibration);
    if (run.efficiencyCal)
        r = CalibrationStep(ws, r, "Efficiency calibration", AutoEfficiencyCalibration);

    const DetectorCalibration calibrationBefore = ws.spectrum.calibration;
    if (run.analyse) {
        // Unattended: nobody answers the fitting prompts, and the automatic
        // save-analyse-print option stays off (the parameters are saved at exit).
        ws.params.PromptAddPeak = 0;
        ws.params.PromptRemovePeak = 0;
        ws.params.AutoSaveAnalysePrint = 0;
        if (!FullAnalysis(ws)) r = 0;
        DisconnectResultsDatabase(ws);
    }

    if (r == 1 && run.save) {
        if (!WriteSpectrumFile(ws, false, false, run.update)) r = 0;
    }
    // /quauto refits the energy calibration inside the analysis: a changed
    // one is kept in the detector file.
    if (run.quantAutoCal && EnergyBlockChanged(calibrationBefore, ws.spectrum.calibration) &&
        SaveDetectorCalibration(ws, false) != 1)
        r = 0;
    // Only a successful analysis leaves results for other programs to read.
    if (r == 1 && run.json && run.analyse && !run.saveAsBackground) {
        if (!WriteJsonResults(ws, ws.workingDir / run.jsonPath)) r = 0;
    }
    // Whatever stage a file belongs to, the run that was to write it failed.
    if (!ws.unwrittenFiles.empty()) r = 0;
    ws.runResult = r;
    return r;
}

}  // namespace corvalites
