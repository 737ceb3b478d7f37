// The listing of the peaks the second-difference rescan added, written to
// "Diagnostic Report.txt" at the end of the search.

#include <cstdio>
#include <string>

#include "calibration/current_calibration.h"
#include "peaks/peak_search_stages.h"
#include "workspace/peak_list.h"
#include "workspace/workspace.h"

namespace corvalites {

std::string SecondDifferenceListing(Workspace& ws) {
    std::string text =
        "\r\n    Peaks found by 2nd Differential\r\n\r\n Peak  Energy   Channel    "
        "Significance\r\n\r\n";
    PeakList& list = ws.peaks;
    for (int k = 1; k <= list.count; ++k) {
        PeakRecord& peak = list[k];
        if (!(peak.significance < 0.0f)) continue;
        peak.significance = -peak.significance;
        char line[256];
        std::snprintf(line, sizeof line, " %3d   %6.1f    %6.1f      %6.1f\r\n", k,
                      ChannelToEnergy(ws, peak.centroid), peak.centroid, peak.significance);
        text += line;
    }
    return text;
}

}  // namespace corvalites
