#pragma once
// The closing section of the activity report: the peaks no reported nuclide
// explains, with hints at what they could be (library lines nearby, escape
// peaks of a strong high-energy line, sum peaks of two strong lower ones).

namespace corvalites {

struct Workspace;

// A peak counts as unidentified when it is present (positive net area
// uncertainty) and its unidentified mark is still set.
bool IsUnidentifiedPeak(const Workspace& ws, int peak);

// Appends the unidentified peaks section to ws.quant.activityText: either
// "All Peaks were identified." or the table of unidentified peaks with their
// possible nuclides, escape peak and sum peak hints. Writes nothing when the
// analysis stopped on a too-big interference matrix.
void WriteUnidentifiedPeaks(Workspace& ws);

// Marks (and counts as significant) every unidentified fitted peak with a net
// area uncertainty under 30 %, clearing the mark on all others. Sets
// ws.quant.significantUnidentified and returns it.
bool MarkSignificantUnidentifiedPeaks(Workspace& ws);

}  // namespace corvalites
