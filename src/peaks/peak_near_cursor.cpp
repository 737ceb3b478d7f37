/*
 * Returns the first peak whose nearest channel is closest to the cursor, or 0 beyond 250 channels;
 * differences are taken as long.
 */
#include "peaks/peak_near_cursor.h"

#include <cstdlib>

namespace corvalites {

int PeakNearCursor(const PeakList& list, int cursorChannel) {
    int best = 0;
    long bestDistance = 0;
    for (int p = 1; p <= list.count; ++p) {
        const long d = std::labs(static_cast<long>(list[p].nearestChannel) - cursorChannel);
        if (best == 0 || d < bestDistance) {
            best = p;
            bestDistance = d;
        }
    }
    return best != 0 && bestDistance <= kCursorReach ? best : 0;
}

}  // namespace corvalites
