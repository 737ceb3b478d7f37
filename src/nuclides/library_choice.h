#pragma once
// Choosing the three libraries of an analysis: the analysis library (loaded
// whole), the peak search library and the limit-of-detection library (read
// from their files when needed). The names are the parameters' AnalysisLib,
// PeakSearchLib and LODLib.

#include <string>

namespace corvalites {

struct Workspace;

struct LibraryChoice {
    std::string analysis;        // "Current Analysis Library"
    std::string peakSearch;      // "Current Peak Search Library"
    std::string detectionLimit;  // "Current Limit of Detection Library"
};

// The names the parameters hold now.
LibraryChoice CurrentLibraries(const Workspace& ws);

// Puts a choice in force. Another analysis library is loaded at once, after
// unsaved changes to the one in memory were offered for saving; a cancelled
// question or a library that cannot be read leaves every name as it was
// (returns 0). A peak search or limit-of-detection library that is large for
// its role is warned about and kept. Returns 1.
[[nodiscard]] int ApplyLibraryChoice(Workspace& ws, const LibraryChoice& choice);

// The Open Analysis Library command: "Select Library", then the choice of
// that analysis library. Returns 1 when another library is in force.
[[nodiscard]] int OpenAnalysisLibraryFile(Workspace& ws);

}  // namespace corvalites
