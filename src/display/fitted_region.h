#pragma once
// The fit of a region as the plot draws it: per channel the fitted
// continuum, each peak's own counts and the whole fit, taken from the
// region's basis table and linear solution while the region still holds
// them; and the markers of the peaks in the list.

#include <string>
#include <vector>

#include "display/display_state.h"
#include "peaks/continuum_kind.h"

namespace corvalites {

struct Workspace;
struct FitRegion;

struct FittedRegionCurves {
    ChannelWindow channels;  // the region's channels
    ContinuumKind continuum = ContinuumKind::kLinear;
    double chiSquare = 0.0;          // the region's reduced chi-square
    bool summation = false;          // its areas were found by summation
    double criticalLimit = 0.0;      // counts: the Currie critical limit
    std::vector<double> background;  // fitted continuum per channel
    std::vector<double> total;       // continuum plus every peak
    std::vector<std::vector<double>> peaks;  // per region peak: its counts alone

    int size() const { return static_cast<int>(total.size()); }
};

// The curves of a region holding a usable solution; a region without one
// (or with limits beyond its arrays) gives curves with no channels and only
// its limits and kind.
FittedRegionCurves CurvesOfRegion(const FitRegion& region);

struct PeakMarker {
    int number = 0;  // in the peak list
    double centroid = 0.0;
    bool fitted = false;
    std::string label;  // energy in keV (or channel), and the nuclide when identified
};

// A marker per peak of the list whose centroid lies in the window.
std::vector<PeakMarker> PeakMarkers(const Workspace& ws, ChannelWindow window);

}  // namespace corvalites
