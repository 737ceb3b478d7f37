#include "shell/automated_run.h"

#include <string>

#include "nuclides/quantitative_analysis.h"
#include "peaks/background_file.h"
#include "peaks/fitting_driver.h"
#include "peaks/peak_search.h"
#include "reports/json_results.h"
#include "reports/peak_fit_report.h"
#include "shell/workspace.h"
#include "spectrum/spectrum_file.h"

namespace corvalites {
namespace {

// A requested step whose subsystem this build does not have: the run must not
// report success for work it did not do.
int Unavailable(Workspace& ws, const std::string& step) {
    ws.prompt.Tell(step + " is not available in this version", "Corvalites", kOk | kIconWarning);
    return 0;
}

// Prints a report of the working directory on the default printer. A
// workstation without a printer is told so, but the run does not fail for it;
// a printer that refuses the job fails the run.
int PrintReport(Workspace& ws, const char* reportName) {
    const std::filesystem::path report = ws.workingDir / reportName;
    PrintResult printed;
    if (ws.printer) {
        printed = ws.printer->Print(report);
    } else {
        printed.outcome = PrintOutcome::NoPrinter;
        printed.message = std::string("No printer is available: \"") + reportName +
                          "\" was not printed";
    }
    if (printed.outcome == PrintOutcome::Printed) return 1;
    ws.prompt.Tell(printed.message, "Printing", kOk | kIconWarning);
    return printed.outcome == PrintOutcome::NoPrinter ? 1 : 0;
}

// The reports asked for after the analysis: the main report by /print (or
// the automatic save-analyse-print option), the peak fitting and activity
// reports by the batch's choices.
int PrintRequestedReports(Workspace& ws) {
    int result = 1;
    const bool printMain = ws.params.AutoSaveAnalysePrint || (ws.run.analyse && ws.run.print);
    if (printMain && !PrintReport(ws, "Main Report.txt")) result = 0;
    if (ws.params.batchOptions[1] && !PrintReport(ws, "Peak Fit Report.txt")) result = 0;
    if (ws.params.batchOptions[2] && !PrintReport(ws, "Activity Report.txt")) result = 0;
    return result;
}

// Each calibration shows this on failure and ends the chain of calibrations.
int CalibrationStep(Workspace& ws, const std::string& step) {
    const int r = Unavailable(ws, step);
    if (!r) ws.prompt.Tell("Calibration was not completed");
    return r;
}

}  // namespace

int FullAnalysis(Workspace& ws) {
    ws.analysisRunning = true;
    int result = 1;
    if (ws.params.AutoSaveAnalysePrint && ws.spectrum.format > kFormatSpectran) {
        // Format 10 shares the ".dat" extension with native files, so its name
        // is asked for rather than formed.
        const bool askName = ws.spectrum.format == kFormatLabEquipment;
        if (!WriteSpectrumFile(ws, askName, true, false)) {
            ws.analysisRunning = false;
            return 0;
        }
    }

    // The search fills the peak list and the fitting driver fits it (writing
    // "Peak Fit Report.txt"). Then, unless aborted, either the background
    // file is written or the quantitative analysis and its reports follow.
    if (!ws.stop.Requested() && !PeakSearch(ws)) {
        ws.analysisRunning = false;
        ws.status.Show("");
        return 0;
    }
    if (!ws.stop.Requested() && !FitAllPeaks(ws)) {
        ws.analysisRunning = false;
        ws.status.Show("");
        return 0;
    }
    // The fit measured every peak even if its report could not be written;
    // the analysis goes on, but the run must not claim the report.
    const bool fitReportLost = ws.fitReport.writeFailed;
    if (fitReportLost)
        ws.prompt.Tell(std::string("The file ") + kPeakFitReportName + " could not be written");
    if (!ws.stop.Requested()) {
        if (ws.run.saveAsBackground) {
            result = SaveBackgroundFile(ws);
        } else {
            // The analysis writes the activity, diagnostic and main reports;
            // one that did not run to its end fails the run.
            result = QuantitativeAnalysis(ws);
            if (result == 1) result = PrintRequestedReports(ws);
        }
    } else {
        result = 0;
    }
    if (fitReportLost) result = 0;
    ws.analysisRunning = false;
    ws.status.Show("");
    return result;
}

int AutomatedRun(Workspace& ws) {
    RunOptions& run = ws.run;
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
    ws.runResult = r;
    return r;
}

}  // namespace corvalites
