#pragma once
// Lets the plot follow a fit region by region: tells another observer (the
// peak fitting report) everything, and after each completed region draws
// that region with its fit and lets the window repaint.

#include <QPointer>

#include "peaks/fit_observer.h"

namespace corvalites::ui {

class SpectrumPlot;

class PlotFitObserver : public FitObserver {
  public:
    PlotFitObserver(SpectrumPlot* plot, FitObserver& next) : plot_(plot), next_(next) {}

    void FitOpened(Workspace& ws, bool fresh) override;
    void RegionNotes(Workspace& ws, const std::string& lines) override;
    void RegionCompleted(Workspace& ws, const FitRegion& region,
                         std::span<const CompletedPeak> peaks) override;
    void FitClosed(Workspace& ws) override;
    // Between regions: the window repaints and takes Esc and Abort.
    void Poll(Workspace& ws) override;

    int regionsShown() const { return regionsShown_; }

  private:
    QPointer<SpectrumPlot> plot_;
    FitObserver& next_;
    int regionsShown_ = 0;
};

}  // namespace corvalites::ui
