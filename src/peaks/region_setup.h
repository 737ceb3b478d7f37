#pragma once
// Forming a fitting region: which neighbouring peaks are fitted together,
// their starting widths and tails, and the channels the region spans with
// the background beside it.

#include <string>

namespace corvalites {

struct Workspace;
struct FitRegion;

// How far a peak reaches to each side of its centroid, in channels.
struct Extent {
    float left = 0.0f;
    float right = 0.0f;
};

// The extent of peak `peak` of the list: the region's width and low tail for
// a peak of `region` (less the width modification), else the calibration
// values at its centroid; wider for more significant peaks.
Extent PeakExtent(const Workspace& ws, const FitRegion& region, int peak);

struct RegionSetupOptions {
    bool firstRegion = false;       // the first region of the spectrum: the LLD step check runs
    bool newPeakPending = false;    // a peak found in the residuals waits to be added
    bool shapeCalibration = false;  // set by the shape calibration procedure
};

struct RegionSetupResult {
    int ok = 0;           // 1 when the region is ready to be fitted
    std::string message;  // why it could not be formed (shown by the caller)
    // Lines for the peak fitting report (peaks dropped at the LLD step).
    std::string report;
};

// Forms the region starting at region.firstPeak. A region marked forced or
// set by the user takes the peaks strictly inside its limits; a first peak
// with a stored continuum code brings back its stored region. Otherwise
// neighbouring peaks are grouped and the limits set. The region fitted last
// (ws.fitting) set up again keeps the widths and tails `region` holds; the
// part of a split (forced) region keeps the background levels, step measure
// and linear-adequate mark found for the whole.
RegionSetupResult SetUpRegion(Workspace& ws, FitRegion& region,
                              const RegionSetupOptions& options = {});

// Sets the channel limits of the region (first to last peak already chosen,
// widths assigned), with the background levels and marks found beside it.
// Returns the background windows test result (1 or 0).
int SetRegionLimits(const Workspace& ws, FitRegion& region, bool shapeCalibration = false);

// A window of channels [first, last]; empty when last < first.
struct ChannelWindow {
    int first = 0;
    int last = -1;
    int length() const { return last - first + 1; }
};

// Tests the background beside the region through the two windows: too
// irregular (0, step measure 999.9), or levels set and possibly marked
// linear-adequate (1). 0 as well below 100 keV.
int TestBackgroundWindows(const Workspace& ws, FitRegion& region, ChannelWindow left,
                          ChannelWindow right);

}  // namespace corvalites
