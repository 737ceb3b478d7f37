#pragma once
// "Analyse and Save as Bkg": the current spectrum is searched and fitted as a
// background spectrum and its peaks are written as a background data file.

namespace corvalites {

class FitObserver;

struct Workspace;

// Runs the command once the background file has been chosen (the listing in
// save mode accepted a name, which is now params.DefaultBkgFile): with the
// save-as-background mark on (no subtraction while it is set), the peak
// search, the fit and SaveBackgroundFile, each only while nothing was
// aborted. A search or fit that failed writes no file. The mark is cleared
// at the end. Returns 1 when the background file was written.
// `display`, when given, is told about the fit as well.
[[nodiscard]] int AnalyseAndSaveAsBackground(Workspace& ws, FitObserver* display = nullptr);

}  // namespace corvalites
