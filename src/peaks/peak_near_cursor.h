#pragma once
// The peak a calibration dialogue adds when the user points at the spectrum:
// the one whose nearest channel lies closest to the cursor.

#include "workspace/peak_list.h"

namespace corvalites {

// A peak farther than this from the cursor (in channels) cannot be added.
inline constexpr int kCursorReach = 250;

// The number of the peak whose nearest channel is closest to `cursorChannel`
// (the first on a tie), or 0 when the list is empty or that peak lies more
// than kCursorReach channels away.
int PeakNearCursor(const PeakList& list, int cursorChannel);

}  // namespace corvalites
