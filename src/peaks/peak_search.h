#pragma once
// The peak search: fills the peak list of the current spectrum with the
// centroid, significance and limits of every peak found, in four stages -
// a matched-filter scan in passes of widening filter, a second-difference
// rescan around strong peaks that separates close doublets, peaks at the
// lines of the peak search library, and peaks named by the auxiliary peaks
// file. The peaks of the rescan are listed for the diagnostic report.

#include <string>

#include "peaks/peak_search_filter.h"

namespace corvalites {

struct Workspace;
struct FitRegion;

// Runs the four stages on the current spectrum after clearing the list, and
// sets `listing` to the listing of the rescan's peaks. Returns 1 when the
// search ran to its end; 0 when no spectrum is loaded (nothing is done),
// when it stopped at "Too many Peaks were found" or on the user's abort (the
// peaks found so far stay), or when the peak search library could not be
// read.
[[nodiscard]] int SearchPeaks(Workspace& ws, std::string& listing);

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

}  // namespace corvalites
