#pragma once
// The peak search as a command: the search with its listing written into
// "Diagnostic Report.txt", and the search before an energy calibration.

namespace corvalites {

struct Workspace;

inline constexpr const char* kDiagnosticReportName = "Diagnostic Report.txt";

// The search of the current spectrum (SearchPeaks), with the report of the
// previous search deleted first, so that no stale listing survives, and the
// new listing written whole at the end. Returns 1 when the search ran to its
// end and its listing was written; 0 when no spectrum is loaded, the search
// stopped or failed, or the diagnostic report could not be written.
[[nodiscard]] int PeakSearch(Workspace& ws);

// The search before an energy calibration from a spectrum: an old energy
// and shape calibration may be cleared, then a search with the discriminator
// doubled (and doubled again while 101 or more peaks are found), without the
// library and auxiliary stages. Returns 0 when the user cancels.
[[nodiscard]] int SearchForCalibration(Workspace& ws);

}  // namespace corvalites
