#include "analysis/background_command.h"

#include "analysis/peak_search_command.h"
#include "peaks/background_file.h"
#include "peaks/fitting_driver.h"
#include "reports/peak_fit_report.h"
#include "workspace/workspace.h"

namespace corvalites {

int AnalyseAndSaveAsBackground(Workspace& ws, FitObserver* display) {
    ws.run.saveAsBackground = true;
    ws.stop.Clear();
    ws.status.Show("Analysing Background Spectrum");
    // A background file made from a search or fit that failed would
    // subtract too little from every later sample.
    PeakFitReport report;
    FitObserverPair observers(report, display);
    bool ok = !ws.stop.Requested() && PeakSearch(ws) == 1;
    ok = ok && !ws.stop.Requested() && FitAllPeaks(ws, observers) == 1;
    int written = 0;
    if (ok && !ws.stop.Requested()) written = SaveBackgroundFile(ws);
    if (ws.stop.Requested()) ws.status.Show("Background save aborted");
    ws.run.saveAsBackground = false;
    return written;
}

}  // namespace corvalites
