#include "shell/automated_run.h"

#include <string>

#include "analysis/full_analysis.h"
#include "reports/json_results.h"
#include "spectrum/spectrum_file.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

// A requested step whose subsystem this build does not have: the run must not
// report success for work it did not do.
int Unavailable(Workspace& ws, const std::string& step) {
    ws.prompt.Tell(step + " is not available in this version", "Corvalites", kOk | kIconWarning);
    return 0;
}

// Each calibration shows this on failure and ends the chain of calibrations.
int CalibrationStep(Workspace& ws, const std::string& step) {
    const int r = Unavailable(ws, step);
    if (!r) ws.prompt.Tell("Calibration was not completed");
    return r;
}

}  // namespace

int AutomatedRun(Workspace& ws) {
    RunOptions& run = ws.run;
    ws.unwrittenFiles.clear();
    int r = 1;
    if (run.energyReCal) {
        r = CalibrationStep(ws, "Energy re-calibration");
        run.energyCal = false;  // the re-calibration ends any pending energy calibration
    }
    if (run.energyCal) r = CalibrationStep(ws, "Energy calibration");
    if (run.shapeCal && r == 1) r = CalibrationStep(ws, "Peak shape calibration");
    if (run.efficiencyCal && r == 1) r = CalibrationStep(ws, "Efficiency calibration");

    // The re-calibration inside the analysis is not built yet: a plain
    // analysis in its place would pass off an uncorrected calibration.
    if (run.analyse && run.quantAutoCal) {
        Unavailable(ws, "Quantitative analysis with auto-calibration");
        run.analyse = false;
        r = 0;
    }
    if (run.analyse) {
        // Unattended: nobody answers the fitting prompts, and the automatic
        // save-analyse-print option stays off (the parameters are saved at exit).
        ws.params.PromptAddPeak = 0;
        ws.params.PromptRemovePeak = 0;
        ws.params.AutoSaveAnalysePrint = 0;
        if (!FullAnalysis(ws)) r = 0;
    }

    if (r == 1 && run.save) {
        if (!WriteSpectrumFile(ws, false, false, run.update)) r = 0;
    }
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
