#include "peaks/peak_search.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "peaks/peak_list_edit.h"
#include "peaks/peak_search_stages.h"
#include "workspace/peak_list.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

// Every peak starts as its own region with an automatic continuum, and the
// fit starts at peak 1.
void WrapUp(Workspace& ws) {
    PeakList& list = ws.peaks;
    for (int k = 1; k <= list.count; ++k) {
        list[k].regionStart = list[k].peakStart;
        list[k].regionEnd = list[k].peakEnd;
        list[k].continuumCode = 0;
    }
    FittingState& fitting = ws.fitting;
    fitting.previousFirst = 0;
    fitting.previousCount = 0;
    fitting.searchDone = true;
    // With Enable Pulser Correction on, the peak search command looks up the
    // pulser peak next (MeasurePulserPeak).
}

}  // namespace

int TruncatedChannel(double value) {
    constexpr double kLimit = 1e9;
    if (!(value > -kLimit)) return static_cast<int>(-kLimit);
    if (!(value < kLimit)) return static_cast<int>(kLimit);
    return static_cast<int>(std::trunc(value));
}

int SearchLastChannel(const Workspace& ws) {
    return std::min(TruncatedChannel(ws.params.SearchStop),
                    std::min<int>(ws.spectrum.info.NumChannels, kMaxChannels));
}

int SearchPeaks(Workspace& ws, std::string& listing) {
    if (!ws.spectrum.present || ws.spectrum.info.NumChannels < 1) return 0;
    ws.status.Show("Performing Peak Search...");
    ClearPeakList(ws);
    bool ok = true;

    RunSearchPasses(ws);
    if (!ws.peaks.tooManyPeaks) RunSecondDifferenceRescan(ws);
    if (ws.params.UseLibSearch && !ws.peaks.tooManyPeaks && !LibraryPeakSearch(ws)) ok = false;
    // A missing auxiliary peaks file is a warning; the other stages stand.
    if (ws.params.UseAuxPeaks) (void)ReadAuxiliaryPeaks(ws);

    listing = SecondDifferenceListing(ws);
    WrapUp(ws);
    ws.status.Show("");
    if (ws.peaks.tooManyPeaks || ws.stop.Requested()) ok = false;
    return ok ? 1 : 0;
}

}  // namespace corvalites
