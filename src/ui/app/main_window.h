#pragma once
// The analyst's main window over one workspace: the spectrum plot, the menus
// and toolbar of the commands, the Possible Radionuclides dock and the status
// bar. Commands call the core's chains; long ones run with the window kept
// alive and can be stopped with Esc or Abort.

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

#include "display/display_state.h"
#include "peaks/fitting_driver.h"
#include "reports/peak_fit_report.h"
#include "reports/report_window/report_targets.h"
#include "ui/app/main_actions.h"
#include "ui/app/recent_files.h"

class QLabel;
class QDockWidget;

namespace corvalites {

struct Workspace;

namespace ui {

class SpectrumPlot;
class PlotFitObserver;
class PossibleNuclidesPanel;
class ReportWindow;

class MainWindow : public QMainWindow {
    Q_OBJECT

  public:
    explicit MainWindow(Workspace& ws, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Shows the spectrum the command line opened, if any.
    void OpenStartingSpectrum();
    // True while a long command runs (the other commands are disabled).
    bool Busy() const { return busy_; }
    // Redraws the plot and refreshes commands and texts after the workspace
    // changed (an open, a fit, a handed-over command line).
    void RefreshAll();

    // For tests and scripted use: the commands, the plot and the display state.
    const MainActions& actions() const { return actions_; }
    SpectrumPlot* plot() const { return plot_; }
    DisplayState& displayState() { return display_; }
    // Opens a spectrum file as the Open command does once a file is chosen.
    bool OpenFile(const QString& path);
    // Shows or hides the Possible Radionuclides (also from a fit's question).
    void ToggleNuclides() { actions_.showNuclides->toggle(); }
    // The one report window, made when first asked for; the reports, the
    // calibration listings and other windows' files are shown in it.
    ReportWindow* reportWindow();
    void ShowReport(ReportCommand command);

  protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void BuildWindow();
    void ConnectCommands();
    void ConnectPlot();
    // Runs a command that may take a while: commands off, Abort on, the stop
    // flag cleared first; the plot and commands are refreshed after.
    int RunLong(const std::function<int()>& command);
    void RefreshCommands();
    void RefreshStatus();
    void RefreshRecentMenu();
    void NewSpectrumShown();

    // Menu commands.
    void OpenCommand(int format);
    void SaveSpectrumCommand();
    void FullAnalysisCommand();
    void PeakSearchCommand();
    void LibraryPeakSearchCommand();
    void FitPeaksCommand();
    void FitNextRegionCommand();
    void QuantitativeCommand();
    void SaveAsBackgroundCommand();
    void OverlapCommand(bool on);
    void SampleInformationCommand();
    void ColoursCommand();
    // Runs a region command on the interactive fit session, then shows the
    // session's region with its fit.
    void RegionCommand(const std::function<int()>& command);
    // The channels of the expanded window, for the commands that take
    // limits from it; told and nullopt when the display is not expanded.
    std::optional<ChannelWindow> ShownLimits();
    int PeakAtCursor() const;
    void WireRegionCommands();

    Workspace& ws_;
    DisplayState display_;
    MainActions actions_;
    RecentFiles recent_;
    SpectrumPlot* plot_ = nullptr;
    PossibleNuclidesPanel* nuclides_ = nullptr;
    QDockWidget* nuclidesDock_ = nullptr;
    QPointer<ReportWindow> reportWindow_;
    QLabel* spectrumLabel_ = nullptr;
    QLabel* cursorLabel_ = nullptr;
    bool busy_ = false;

    // The interactive fit: the region fitted last and its report, kept from
    // command to command (Fit Next Region, Repeat Fit, the region commands).
    FitSession fitSession_;
    std::unique_ptr<PeakFitReport> fitReport_;
    // Follows the fits the chains run with their own report.
    FitObserver noFurtherObserver_;
    std::unique_ptr<PlotFitObserver> plotObserver_;
};

}  // namespace ui
}  // namespace corvalites
