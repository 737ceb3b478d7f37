#pragma once
// The stages of the peak search and what they share; PeakSearch runs them in
// order.

#include <string>

namespace corvalites {

struct Workspace;

// A parameter or position as a whole channel, truncated toward zero and kept
// well inside the int range.
int TruncatedChannel(double value);

// The last channel the search looks at: the Peak Search Last Channel, not
// beyond the spectrum.
int SearchLastChannel(const Workspace& ws);

// Stage 1: the matched-filter passes. Ends early on the user's abort or when
// the list is full.
void RunSearchPasses(Workspace& ws);

// Stage 2: the second-difference rescan of the neighbourhoods of strong
// peaks. Its peaks carry a negative significance until the listing.
void RunSecondDifferenceRescan(Workspace& ws);

// The "Peaks found by 2nd Differential" listing; makes every significance
// positive.
std::string SecondDifferenceListing(Workspace& ws);

}  // namespace corvalites
