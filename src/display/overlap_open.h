#pragma once
// Opening a second spectrum to overlap the current one for comparison.

namespace corvalites {

struct Workspace;
struct DisplayState;

inline constexpr const char* kOverlapOpenTitle = "Open Spectral data file for Overlapped Display";

// Asks for a spectrum file (the current format's entry first) and reads it
// with the reader of its extension as the overlay: the current spectrum, its
// format and its records stay as they were. With the state's normalise
// option the overlay is scaled by the ratio of live times (current over
// overlaid). Returns 1 when an overlay is shown, 0 when cancelled or not
// read (the reason told).
int OpenOverlapSpectrum(Workspace& ws, DisplayState& state);

// Hides the overlay.
void CloseOverlap(Workspace& ws, DisplayState& state);

}  // namespace corvalites
