#pragma once
// The full analysis of the current spectrum: peak search, fit (with its
// report), then the background file or the quantitative analysis with its
// reports, and the printing asked for.

namespace corvalites {

class FitObserver;

struct Workspace;

// Search, fit, quantify and report the current spectrum, as far as those steps
// exist. Returns 1 when every step it ran succeeded. An automated run is
// stopped at its time limit (RunTimeLimitFromEnvironment), told, and fails.
// `display`, when given, is told about the fit as well (the plot follows it
// region by region).
[[nodiscard]] int FullAnalysis(Workspace& ws, FitObserver* display = nullptr);

}  // namespace corvalites
