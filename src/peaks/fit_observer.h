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
    // Between regions and while the fit pauses: a window takes its input here
    // (Esc and Abort set the stop flag, which ends the fit).
    virtual void Poll(Workspace&) {}
};

// Tells two observers, the first one first: the report, then the plot that
// shows the region just written.
class FitObserverPair : public FitObserver {
  public:
    FitObserverPair(FitObserver& first, FitObserver* second) : first_(first), second_(second) {}
    void FitOpened(Workspace& ws, bool fresh) override {
        first_.FitOpened(ws, fresh);
        if (second_) second_->FitOpened(ws, fresh);
    }
    void RegionNotes(Workspace& ws, const std::string& lines) override {
        first_.RegionNotes(ws, lines);
        if (second_) second_->RegionNotes(ws, lines);
    }
    void RegionCompleted(Workspace& ws, const FitRegion& region,
                         std::span<const CompletedPeak> peaks) override {
        first_.RegionCompleted(ws, region, peaks);
        if (second_) second_->RegionCompleted(ws, region, peaks);
    }
    void FitClosed(Workspace& ws) override {
        first_.FitClosed(ws);
        if (second_) second_->FitClosed(ws);
    }
    void Poll(Workspace& ws) override {
        first_.Poll(ws);
        if (second_) second_->Poll(ws);
    }

  private:
    FitObserver& first_;
    FitObserver* second_;
};

}  // namespace corvalites
