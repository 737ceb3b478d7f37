#pragma once
// The unattended sequence of a command line and the full-analysis chain.

namespace corvalites {

struct Workspace;

// Runs the calibrations and the analysis the command line asked for, then the
// requested save. Sets and returns ws.runResult (1 success, 0 failure).
int AutomatedRun(Workspace& ws);

// Search, fit, quantify and report the current spectrum, as far as those steps
// exist. Returns 1 when every step it ran succeeded.
int FullAnalysis(Workspace& ws);

}  // namespace corvalites
