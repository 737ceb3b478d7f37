#pragma once
// What the fitting driver tells while it walks the regions. The peak fitting
// report is one observer; the plot's redraw and a progress line are others.
// The driver stores every value in the peak list before it tells: observers
// only show or write.

#include <span>
#include <string>

#include "workspace/peak_list.h"

namespace corvalites {

struct Workspace;
struct FitRegion;

// One peak of a region just completed, with what its report line shows
// beyond the peak list.
struct CompletedPeak {
    int number = 0;             // in the peak list
    PeakRecord shown;           // the record before its background subtraction
    double energy = 0.0;        // keV
    double background = 0.0;    // fitted continuum within 2 sigma of the centroid, counts
    bool widthAtLimit = false;  // the iterative width fit reached its limiting value
    std::string subtraction;    // the background subtraction lines
};

class FitObserver {
  public:
    virtual ~FitObserver() = default;
    // A fit opens before its first region: fresh (no region completed in
    // this fit yet; an empty peak list is closed at once) or continued.
    virtual void FitOpened(Workspace&, bool /*fresh*/) {}
    // Lines of a region's set-up (peaks dropped at the LLD step).
    virtual void RegionNotes(Workspace&, const std::string& /*lines*/) {}
    // A region is final: its peaks carry their widths, net areas and rates;
    // `region` holds its limits and fit.
    virtual void RegionCompleted(Workspace&, const FitRegion& /*region*/,
                                 std::span<const CompletedPeak>) {}
    // Every peak was fitted, or the fit ended over the regions it could fit.
    virtual void FitClosed(Workspace&) {}
};

}  // namespace corvalites
