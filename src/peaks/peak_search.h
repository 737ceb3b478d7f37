#pragma once
// The peak search: fills the peak list of the current spectrum with the
// centroid, significance and limits of every peak found, in four stages -
// a matched-filter scan in passes of widening filter, a second-difference
// rescan around strong peaks that separates close doublets, peaks at the
// lines of the peak search library, and peaks named by the auxiliary peaks
// file. The peaks of the rescan are listed in "Diagnostic Report.txt".

#include "peaks/peak_search_filter.h"

namespace corvalites {

struct Workspace;
struct FitRegion;

inline constexpr const char* kDiagnosticReportName = "Diagnostic Report.txt";

// Runs the four stages on the current spectrum after clearing the list.
// Returns 1 when the search ran to its end; 0 when no spectrum is loaded,
// when it stopped at "Too many Peaks were found" or on the user's abort
// (the peaks found so far stay), when the peak search library could not be
// read, or when the diagnostic report could not be written.
[[nodiscard]] int PeakSearch(Workspace& ws);

// Stage 3 on its own (also the Library Peak Search command): tries the lines
// of the peak search library inside the search range. Returns 0 when the
// library could not be read.
[[nodiscard]] int LibraryPeakSearch(Workspace& ws);

// One library line: marks the peak found at its energy, or inserts one
// there; without unconditional reporting an inserted peak must pass a
// single-peak fit (positive amplitude, uncertainty below 100 %), made in
// `trial`, or it is removed again.
void TryLibraryLine(Workspace& ws, float energy, FitRegion& trial);

// Stage 4: reads the auxiliary peaks file into ws.auxiliaryPeaks and
// inserts the extra peaks it names beside peaks found. Returns 0 when the
// file could not be opened (the user is warned).
[[nodiscard]] int ReadAuxiliaryPeaks(Workspace& ws);

// The search before an energy calibration from a spectrum: an old energy
// and shape calibration may be cleared, then a search with the discriminator
// doubled (and doubled again while 101 or more peaks are found), without the
// library and auxiliary stages. Returns 0 when the user cancels.
[[nodiscard]] int SearchForCalibration(Workspace& ws);

}  // namespace corvalites
