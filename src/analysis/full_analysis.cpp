#include "analysis/full_analysis.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "analysis/peak_search_command.h"
#include "analysis/quantitative_analysis.h"
#include "analysis/quantitative_auto_calibration.h"
#include "peaks/background_file.h"
#include "peaks/fitting_driver.h"
#include "reports/peak_fit_report.h"
#include "spectrum/spectrum_file.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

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
        printed.message =
            std::string("No printer is available: \"") + reportName + "\" was not printed";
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

int AnalyseSpectrum(Workspace& ws, FitObserver* display) {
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

    // The search fills the peak list and the fitting driver fits it (the
    // peak fitting report follows it region by region). Then, unless aborted, either the background
    // file is written or the quantitative analysis and its reports follow.
    if (!ws.stop.Requested() && !PeakSearch(ws)) {
        ws.analysisRunning = false;
        ws.status.Show("");
        return 0;
    }
    PeakFitReport fitReport;
    FitObserverPair observers(fitReport, display);
    if (!ws.stop.Requested() && !FitAllPeaks(ws, observers)) {
        ws.analysisRunning = false;
        ws.status.Show("");
        return 0;
    }
    // The fit measured every peak even if its report could not be written;
    // the analysis goes on, but the run must not claim the report.
    const bool fitReportLost = fitReport.writeFailed();
    if (fitReportLost) {
        ws.unwrittenFiles.push_back(ws.workingDir / kPeakFitReportName);
        ws.prompt.Tell(std::string("The file ") + kPeakFitReportName + " could not be written");
    }
    if (!ws.stop.Requested()) {
        if (ws.run.saveAsBackground) {
            result = SaveBackgroundFile(ws);
        } else {
            // The analysis writes the activity, diagnostic and main reports;
            // one that did not run to its end fails the run.
            // /quauto: the analysis refits the energy calibration between
            // its two passes, unattended.
            result = ws.run.quantAutoCal ? QuantitativeAnalysisWithAutoCalibration(ws, {})
                                         : QuantitativeAnalysis(ws);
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

std::string TimeLimitText(double seconds) {
    char text[128];
    std::snprintf(text, sizeof text,
                  "The run time limit of %g s was reached: the analysis was stopped", seconds);
    return text;
}

}  // namespace

int FullAnalysis(Workspace& ws, FitObserver* display) {
    // An unattended analysis ends within its time limit whatever the
    // spectrum (CORVALITES_RUN_TIME_LIMIT); at the desktop the user stops it.
    const ScopedTimeLimit limit(ws.stop, ws.run.automated ? RunTimeLimitFromEnvironment() : 0.0);
    const int result = AnalyseSpectrum(ws, display);
    // Whatever the steps made of being stopped, the run has not done its work.
    if (ws.stop.TimeLimitReached()) {
        ws.prompt.Tell(TimeLimitText(ws.stop.timeLimitSeconds()));
        return 0;
    }
    return result;
}

}  // namespace corvalites
