// "Peak Database.csv": the fitted peaks of the last fit in a form a
// spreadsheet reads, one row per peak that kept an area.

#include <string>

#include "calibration/current_calibration.h"
#include "numeric/report_format.h"
#include "reports/peak_fit_report.h"
#include "workspace/workspace.h"

namespace corvalites {

std::string PeakDatabaseText(const Workspace& ws) {
    std::string csv =
        CsvText(ws.spectrum.fileName) + "," + CsvText(TitleText(ws.spectrum.info)) + "\r\n";
    csv +=
        "\"Peak no.\",\"Energy\",\"Signif.\",\"Area\",\"% Uncert.\",\"GPS\",\"% Uncert.\","
        "\"FWHM\"\r\n";
    for (int i = 1; i <= ws.peaks.count && i < kPeakListRoom; ++i) {
        const PeakRecord& p = ws.peaks[i];
        if (p.fitted == 0 || !(p.netAreaUncert > 0.0f)) continue;
        std::string row = FormatNumber("%3.0f", 3, i);
        row += "," + FormatNumber("%6.1f", 6, ChannelToEnergy(ws, p.centroid));
        row += "," + FormatNumber("%6.1f", 6, p.significance);
        row += "," + FormatNumber("%11.4e", 11, p.netArea);
        row += "," + FormatNumber("%4.1f", 4, p.netAreaUncert);
        row += "," + FormatNumber("%11.4e", 11, p.gammasPerSecond);
        row += "," + FormatNumber("%4.1f", 4, p.gammasPerSecondUncert);
        row += "," + FormatNumber("%5.2f", 5, p.fwhm) + "\r\n";
        csv += TwoDigitExponents(row);
    }
    return csv;
}

}  // namespace corvalites
