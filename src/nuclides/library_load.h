#pragma once
// Loading the analysis library into the workspace.

#include <string>

namespace corvalites {

struct Workspace;

// Reads the library of that name from "LIBRARIES" into ws.library (at most
// 498 nuclides and 16382 lines; "Warning - Library was too big" when more
// remained). Returns 1, or 0 when the file could not be read, in which case
// the library loaded before stays as it was.
[[nodiscard]] int LoadAnalysisLibrary(Workspace& ws, const std::string& name);

}  // namespace corvalites
