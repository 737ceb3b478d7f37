/*
 * Passes every fit event on to the next observer first. Then, while the plot still exists, it
 * shows each completed region on the plot, counts the regions shown, and redraws the plot when the
 * fit closes.
 */
#include "ui/plot/plot_fit_observer.h"

#include "ui/app/qt_status_line.h"
#include "ui/plot/spectrum_plot.h"

namespace corvalites::ui {

void PlotFitObserver::FitOpened(Workspace& ws, bool fresh) { next_.FitOpened(ws, fresh); }

void PlotFitObserver::RegionNotes(Workspace& ws, const std::string& lines) {
    next_.RegionNotes(ws, lines);
}

void PlotFitObserver::RegionCompleted(Workspace& ws, const FitRegion& region,
                                      std::span<const CompletedPeak> peaks) {
    next_.RegionCompleted(ws, region, peaks);
    // QPointer turns null once the plot is destroyed, so a fit that outlives its window stops
    // drawing but still reports.
    if (!plot_) return;
    plot_->SetFitRegion(&region);
    ++regionsShown_;
    KeepWindowAlive();
}

void PlotFitObserver::FitClosed(Workspace& ws) {
    next_.FitClosed(ws);
    if (plot_) plot_->Redraw();
}

void PlotFitObserver::Poll(Workspace& ws) {
    next_.Poll(ws);
    KeepWindowAlive();
}

}  // namespace corvalites::ui
