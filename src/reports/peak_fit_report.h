#pragma once
// "Peak Fit Report.txt": the plain-text record of a peak fit, one line per
// fitted peak, written region by region while the fitting driver works and
// closed with a legend, the saved peak list and "Peak Database.csv". The
// per-peak values the lines show (FWHM, goodness of fit, net area, gammas
// per second) are stored in the peak list here. The state lives in
// ws.fitReport.

#include <string>

namespace corvalites {

struct Workspace;

inline constexpr const char* kPeakFitReportName = "Peak Fit Report.txt";
inline constexpr const char* kPeakFitTemplateName = "Peak Fit Report.tpl";
inline constexpr const char* kPeakDatabaseName = "Peak Database.csv";

// Opens the report before the first region. At the start of a fit (no region
// reported yet) the report is created afresh with the title line, or the
// template copied in its place, then the column heads; an empty peak list
// gets " No Significant Peaks were found" and the report is finished at
// once. After a region was reported the existing report is reopened for
// appending. A report that cannot be written or read back stays open with
// writeFailed set: the regions are still measured, their lines are lost.
// Clears the width-limit legend flag.
void OpenPeakFitReport(Workspace& ws);

// Writes the lines of the previous region (ws.region.previousFirst and
// previousCount), stores each peak's FWHM, net area and uncertainty,
// goodness of fit and gammas per second, and subtracts background peaks.
// Does nothing while the report is closed (a finished fit).
void ReportRegion(Workspace& ws);

// Adds lines of the fitting driver (peaks dropped at the LLD step) to the open
// report; nothing when it is closed.
void AppendPeakFitReportLines(Workspace& ws, const std::string& lines);

// The legend, then closes the report, saves "Peak data.bin" and writes
// "Peak Database.csv" (asking while another program holds it).
void FinishPeakFitReport(Workspace& ws);

// The fitted continuum of the current region summed over the channels
// trunc(centroid - 2 sigma) to trunc(centroid + 2 sigma): the "2 Sigma
// Background" column.
double TwoSigmaBackground(const Workspace& ws, double centroid, double sigma);

// "Peak Database.csv" as it would be written now.
std::string PeakDatabaseText(const Workspace& ws);

}  // namespace corvalites
