#pragma once
// The unattended sequence of a command line: calibrations, the full
// analysis (analysis/full_analysis.h), the save and the JSON results.

namespace corvalites {

struct Workspace;

// Runs the calibrations and the analysis the command line asked for, then the
// requested save. Sets and returns ws.runResult (1 success, 0 failure).
[[nodiscard]] int AutomatedRun(Workspace& ws);

}  // namespace corvalites
