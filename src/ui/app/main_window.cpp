/*
 * Joins the workspace to the spectrum plot, the menus and toolbar, the Possible Radionuclides dock
 * and the status bar. The constructor builds the widgets, then connects the actions and the plot
 * signals, then refreshes. Long commands go through RunLong. It sets busy_, clears any stop
 * request, disables everything but Abort, and runs the command directly. When the command returns,
 * it redraws and refreshes. RegionCommand wraps RunLong for single-region fits and attaches an
 * observer that reports to the plot and the kept fit report. After each change, RefreshAll
 * rebuilds the plot, dock, enabled states, status and recent menu from ws_ and display_.
 */
#include "ui/app/main_window.h"

#include <QCloseEvent>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrinter>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>

#include "analysis/background_command.h"
#include "analysis/full_analysis.h"
#include "analysis/peak_search_command.h"
#include "analysis/quantitative_analysis.h"
#include "calibration/calibration_file.h"
#include "peaks/peak_list_edit.h"
#include "platform/file_io.h"
#include "peaks/peak_near_cursor.h"
#include "peaks/peak_search.h"
#include "peaks/region_commands.h"
#include "display/overlap_open.h"
#include "spectrum/spectrum_file.h"
#include "ui/app/qt_status_line.h"
#include "ui/app/spectrum_commands.h"
#include "ui/plot/colours_dialog.h"
#include "ui/plot/plot_fit_observer.h"
#include "ui/plot/possible_nuclides_panel.h"
#include "ui/plot/spectrum_plot.h"
#include "ui/dialogs/background_file_dialog.h"
#include "ui/dialogs/detector_file_dialogs.h"
#include "ui/dialogs/library_dialogs.h"
#include "ui/dialogs/sample_information_dialog.h"
#include "ui/dialogs/text_export.h"
#include "ui/setup/password_dialogs.h"
#include "ui/report/report_window.h"
#include "ui/setup/setup_dialog.h"
#include "workspace/workspace.h"

namespace corvalites::ui {

// BuildWindow must run first, because ConnectCommands and ConnectPlot connect to plot_, actions_
// and the dock it creates.
MainWindow::MainWindow(Workspace& ws, QWidget* parent) : QMainWindow(parent), ws_(ws) {
    setWindowTitle(QStringLiteral("Corvalites"));
    setAcceptDrops(true);
    BuildWindow();
    ConnectCommands();
    ConnectPlot();
    RefreshAll();
}

MainWindow::~MainWindow() = default;

void MainWindow::BuildWindow() {
    // The plot, dock, labels and timer have this window as Qt parent, so raw pointers are enough
    // and they are freed with the window.
    plot_ = new SpectrumPlot(ws_, display_, this);
    setCentralWidget(plot_);
    actions_ = BuildMainActions(this);

    nuclides_ = new PossibleNuclidesPanel(ws_, this);
    nuclidesDock_ = new QDockWidget(QStringLiteral("Possible Radionuclides"), this);
    nuclidesDock_->setObjectName(QStringLiteral("possibleRadionuclides"));
    nuclidesDock_->setWidget(nuclides_);
    addDockWidget(Qt::RightDockWidgetArea, nuclidesDock_);
    // The dock starts hidden, to match the unchecked Possible Radionuclides action.
    nuclidesDock_->hide();

    spectrumLabel_ = new QLabel(this);
    cursorLabel_ = new QLabel(this);
    statusBar()->addPermanentWidget(cursorLabel_);
    statusBar()->addPermanentWidget(spectrumLabel_);

    // The status bar follows the workspace once a second, as the spectrum,
    // detector and analysis change underneath.
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &MainWindow::RefreshStatus);
    timer->start(1000);

    // Esc stops a running operation wherever the focus is.
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // As an application shortcut, Esc reaches this handler from any of the program's windows, not
    // only this one. It only sets the stop request; the running command has to notice it.
    esc->setContext(Qt::ApplicationShortcut);
    connect(esc, &QShortcut::activated, this, [this] { ws_.stop.Request(); });

    // This observer is the one passed to FullAnalysis and to Analyse and Save as Bkg.
    plotObserver_ = std::make_unique<PlotFitObserver>(plot_, noFurtherObserver_);
    resize(1280, 800);
}

void MainWindow::ConnectCommands() {
    const MainActions& a = actions_;
    // Open uses the default format from the analysis parameters; Open native always forces
    // kFormatNative.
    connect(a.open, &QAction::triggered, this, [this] { OpenCommand(ws_.params.DefaultFormat); });
    connect(a.openNative, &QAction::triggered, this, [this] { OpenCommand(kFormatNative); });
    connect(a.save, &QAction::triggered, this, &MainWindow::SaveSpectrumCommand);
    // Exit goes through close(), so closeEvent's busy and unsaved-work checks still apply.
    connect(a.exit, &QAction::triggered, this, &QWidget::close);
    connect(a.fullAnalysis, &QAction::triggered, this, &MainWindow::FullAnalysisCommand);
    connect(a.peakSearch, &QAction::triggered, this, &MainWindow::PeakSearchCommand);
    connect(a.libraryPeakSearch, &QAction::triggered, this, &MainWindow::LibraryPeakSearchCommand);
    connect(a.fitPeaks, &QAction::triggered, this, &MainWindow::FitPeaksCommand);
    connect(a.fitNextRegion, &QAction::triggered, this, &MainWindow::FitNextRegionCommand);
    connect(a.quantitative, &QAction::triggered, this, &MainWindow::QuantitativeCommand);
    connect(a.saveAsBackground, &QAction::triggered, this, &MainWindow::SaveAsBackgroundCommand);
    connect(a.abort, &QAction::triggered, this, [this] { ws_.stop.Request(); });
    connect(a.sampleInfo, &QAction::triggered, this, &MainWindow::SampleInformationCommand);
    connect(a.overlap, &QAction::triggered, this, &MainWindow::OverlapCommand);
    WireRegionCommands();
    connect(a.reports, &QActionGroup::triggered, this,
            [this](QAction* report) { ShowReport(static_cast<ReportCommand>(report->data().toInt())); });
    connect(a.saveDetector, &QAction::triggered, this, [this] {
        (void)SaveDetectorCalibration(ws_, true);
        RefreshAll();
    });

    connect(a.copyPlot, &QAction::triggered, plot_, &SpectrumPlot::CopyToClipboard);
    connect(a.exportPlot, &QAction::triggered, this, [this] {
        const QString path = QFileDialog::getSaveFileName(
            this, QStringLiteral("Export plot"), QString::fromStdString(ws_.workingDir.string()),
            QStringLiteral("PNG image (*.png);;SVG drawing (*.svg)"));
        // An empty path means the dialog was cancelled, so nothing is written.
        if (!path.isEmpty() && !plot_->ExportImage(path))
            ws_.prompt.Tell("Could not write " + path.toStdString());
    });
    connect(a.printPlot, &QAction::triggered, this, [this] {
        QPrinter printer(QPrinter::HighResolution);
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() == QDialog::Accepted) plot_->Print(&printer);
    });
    connect(a.expand, &QAction::triggered, this, [this] { plot_->ToggleExpand(); });
    connect(a.magnifyUp, &QAction::triggered, this, [this] { plot_->ChangeMagnification(+1); });
    connect(a.magnifyDown, &QAction::triggered, this, [this] { plot_->ChangeMagnification(-1); });
    connect(a.yScale, &QActionGroup::triggered, this,
            [this](QAction* scale) { plot_->SetYScale(scale->data().toInt()); });
    connect(a.plotContent, &QActionGroup::triggered, this, [this](QAction* content) {
        plot_->SetContent(static_cast<PlotContent>(content->data().toInt()));
    });
    // This uses toggled, not triggered, so a programmatic setChecked also updates display_ and
    // redraws.
    connect(a.unitsKeV, &QAction::toggled, this, [this](bool keV) {
        display_.unitsInChannels = !keV;
        plot_->Redraw();
    });
    connect(a.showNuclides, &QAction::toggled, this, [this](bool on) {
        display_.showNuclides = on;
        nuclidesDock_->setVisible(on);
        if (on) nuclides_->ShowAt(display_.cursor);
    });
    // If the dock is closed with its own button, the action's check mark follows. That in turn
    // fires toggled and updates display_.showNuclides.
    connect(nuclidesDock_, &QDockWidget::visibilityChanged, a.showNuclides, &QAction::setChecked);
    connect(a.colours, &QAction::triggered, this, &MainWindow::ColoursCommand);
    // The dialogues over the spectrum, the detector file, libraries and
    // background files; what they change is shown when they close.
    const auto dialogue = [this](QAction* action, int (*run)(Workspace&, QWidget*)) {
        connect(action, &QAction::triggered, this, [this, run] {
            (void)run(ws_, this);
            RefreshAll();
        });
    };
    dialogue(a.exportText, &ExportSpectrumAsText);
    dialogue(a.openDetector, &OpenDetectorFile);
    dialogue(a.editDetector, &EditDetectorFile);
    dialogue(a.openLibrary, &OpenAnalysisLibrary);
    dialogue(a.selectLibraries, &SelectLibraries);
    dialogue(a.saveLibrary, &SaveAnalysisLibraryAs);
    connect(a.chooseBackground, &QAction::triggered, this, [this] {
        (void)ChooseBackgroundFile(ws_, this, false);
        RefreshAll();
    });
    connect(a.setup, &QAction::triggered, this, [this] {
        (void)RunSetupDialog(ws_, this, [this] { ColoursCommand(); });
        RefreshAll();
    });
    // The new passwords are written with the defaults, when the program ends.
    connect(a.passwords, &QAction::triggered, this, [this] { (void)RunSetPasswords(ws_, this); });
}

void MainWindow::WireRegionCommands() {
    const MainActions& a = actions_;
    connect(a.clearPeaks, &QAction::triggered, this, [this] {
        // Clearing the peaks also drops the kept fit report and the drawn fit region, so nothing
        // stale is shown.
        ClearPeaks(ws_, fitSession_);
        fitReport_.reset();
        plot_->SetFitRegion(nullptr);
        RefreshAll();
    });
    connect(a.repeatFit, &QAction::triggered, this,
            [this] { RegionCommand([this] { return RepeatFit(ws_, fitSession_); }); });
    connect(a.setRegionWidth, &QAction::triggered, this, [this] {
        // The region limits are the channels currently shown, which requires the display to be
        // expanded; otherwise ShownLimits tells the user and nothing runs.
        if (const auto shown = ShownLimits())
            RegionCommand([&] { return SetRegionWidth(ws_, fitSession_, shown->first, shown->last); });
    });
    connect(a.setPeakLimits, &QAction::triggered, this, [this] {
        const int peak = PeakAtCursor();
        // PeakAtCursor returns 0 when no peak is near the cursor; peaks are numbered from 1.
        if (peak == 0) return;
        if (const auto shown = ShownLimits())
            RegionCommand([&] { return SetPeakLimits(ws_, fitSession_, peak, shown->first, shown->last); });
    });
    connect(a.fixPeakPosition, &QAction::triggered, this, [this](bool fixed) {
        // With no peak at the cursor the workspace is unchanged, but the action's check mark keeps
        // its new state until the cursor next moves.
        if (const int peak = PeakAtCursor()) (void)FixPeakPosition(ws_, peak, fixed);
        RefreshAll();
    });
    const auto continuum = [this](QAction* action, ContinuumKind kind) {
        connect(action, &QAction::triggered, this,
                [this, kind] { RegionCommand([&] { return UseContinuum(ws_, fitSession_, kind); }); });
    };
    continuum(a.useLinear, ContinuumKind::kLinear);
    continuum(a.useNonLinear, ContinuumKind::kNonLinear);
    continuum(a.useStep, ContinuumKind::kStep);
    connect(a.useSummation, &QAction::triggered, this,
            [this] { RegionCommand([this] { return UseSummationForArea(ws_, fitSession_, true); }); });
    connect(a.insertPeak, &QAction::triggered, this, [this] {
        (void)InsertPeakAt(ws_, fitSession_, display_.cursor);
        RefreshAll();
    });
    connect(a.deletePeak, &QAction::triggered, this, [this] {
        (void)DeletePeakAt(ws_, fitSession_, display_.cursor);
        RefreshAll();
    });
}

void MainWindow::ConnectPlot() {
    connect(plot_, &SpectrumPlot::cursorMoved, this, [this](int channel) {
        if (display_.showNuclides) nuclides_->ShowAt(channel);
        const int peak = PeakAtCursor();
        // The peak > 0 test keeps index 0 from being used as a peak.
        actions_.fixPeakPosition->setChecked(peak > 0 && ws_.peaks[peak].fixedPosition != 0);
        RefreshStatus();
    });
    connect(plot_, &SpectrumPlot::displayChanged, this, [this] {
        actions_.expand->setChecked(display_.expanded);
        for (QAction* scale : actions_.yScale->actions())
            scale->setChecked(scale->data().toInt() == static_cast<int>(display_.yScale));
        RefreshStatus();
    });
    connect(plot_, &SpectrumPlot::regionRequested, this, [this](int channel) {
        // The plot can still emit while a command runs, so each request is ignored while busy_ is
        // set. A zero result from SelectRegionAtChannel means no region was selected, and nothing
        // is refreshed.
        if (busy_ || SelectRegionAtChannel(ws_, fitSession_, channel) == 0) return;
        RefreshAll();
    });
    connect(plot_, &SpectrumPlot::fitRegionRequested, this, [this](int channel) {
        if (busy_ || SelectRegionAtChannel(ws_, fitSession_, channel) == 0) return;
        RegionCommand([this] { return RepeatFit(ws_, fitSession_); });
    });
    connect(plot_, &SpectrumPlot::insertPeakRequested, this, [this](int channel) {
        if (busy_) return;
        (void)InsertPeakAt(ws_, fitSession_, channel);
        RefreshAll();
    });
    connect(plot_, &SpectrumPlot::deletePeakRequested, this, [this](int channel) {
        if (busy_) return;
        (void)DeletePeakAt(ws_, fitSession_, channel);
        RefreshAll();
    });
    connect(plot_, &SpectrumPlot::setLimitsRequested, this, [this](int first, int last) {
        if (busy_) return;
        RegionCommand([&] { return SetRegionWidth(ws_, fitSession_, first, last); });
    });
    // The channel is ignored; the Peak Fit report is opened as a whole.
    connect(plot_, &SpectrumPlot::showInReportRequested, this, [this](int) { ShowReport(ReportCommand::PeakFitReport); });
}

void MainWindow::RegionCommand(const std::function<int()>& command) {
    RunLong([&] {
        // The report is created on the first region command and kept, so successive region fits
        // add to the same report until something resets it.
        if (!fitReport_) fitReport_ = std::make_unique<PeakFitReport>();
        PlotFitObserver observer(plot_, *fitReport_);
        fitSession_.observer = &observer;
        const int result = command();
        // The observer is a local, so the session's pointer is cleared before the observer is
        // destroyed.
        fitSession_.observer = nullptr;
        // The fit region is drawn only while there are peaks in the list.
        plot_->SetFitRegion(ws_.peaks.count > 0 ? fitSession_.region.get() : nullptr);
        return result;
    });
}

std::optional<ChannelWindow> MainWindow::ShownLimits() {
    if (display_.expanded) return display_.window;
    // The user is told why, and nullopt makes the caller skip the command.
    ws_.prompt.Tell("Expand the display to the channels wanted first", "The limits are those shown");
    return std::nullopt;
}

int MainWindow::PeakAtCursor() const { return PeakNearCursor(ws_.peaks, display_.cursor); }

void MainWindow::ColoursCommand() {
    ColoursDialog dialog(ws_, display_, this);
    connect(&dialog, &ColoursDialog::coloursApplied, plot_, &SpectrumPlot::Redraw);
    dialog.exec();
    plot_->Redraw();
}

void MainWindow::OpenStartingSpectrum() {
    // The display state is reset only when a spectrum was loaded at start-up, but the window is
    // refreshed either way.
    if (ws_.spectrum.present) NewSpectrumShown();
    RefreshAll();
}

void MainWindow::NewSpectrumShown() {
    fitSession_ = FitSession{};
    fitReport_.reset();
    plot_->SetFitRegion(nullptr);
    actions_.overlap->setChecked(false);
    display_.expanded = false;
    display_.magnification = 1;
    display_.regionCursor = -1;
    display_.cursor = 0;
}

bool MainWindow::OpenFile(const QString& path) {
    // The file is not opened while a command runs, or if the user declines to leave the current
    // spectrum.
    if (busy_ || !ConfirmLeavingSpectrum(ws_)) return false;
    const int opened = OpenSpectrumFile(ws_, path, std::nullopt);
    // Any non-zero result adds the file to the recent list, but only a result of 1 counts as
    // success for the caller. The display is reset even when opening failed.
    if (opened) recent_.Add(QFileInfo(path).absoluteFilePath());
    NewSpectrumShown();
    RefreshAll();
    return opened == 1;
}

void MainWindow::OpenCommand(int format) {
    // An empty name means no file was opened.
    const QString opened = OpenSpectrumCommand(ws_, this, format);
    if (!opened.isEmpty()) recent_.Add(QFileInfo(opened).absoluteFilePath());
    NewSpectrumShown();
    RefreshAll();
}

void MainWindow::SaveSpectrumCommand() {
    (void)WriteSpectrumFile(ws_, true, true, false);
    RefreshAll();
}

int MainWindow::RunLong(const std::function<int()>& command) {
    // A command started while another runs returns 0 without running.
    if (busy_) return 0;
    busy_ = true;
    ws_.stop.Clear();
    // The enabled states are refreshed before the command runs, so the menus already show only
    // Abort while it works.
    RefreshCommands();
    WindowAliveFromNow();
    const int result = command();
    // busy_ is cleared before the refresh, so RefreshCommands enables the commands again.
    busy_ = false;
    plot_->Redraw();
    RefreshAll();
    return result;
}

void MainWindow::FullAnalysisCommand() {
    // An interactive full analysis neither prints nor saves a background.
    ws_.run.print = false;
    ws_.run.saveAsBackground = false;
    // With a zero sample size, no analysis runs. The sample information dialogue opens instead,
    // and the user has to start the analysis again afterwards.
    if (ws_.spectrum.info.SampleSize == 0.0f) {
        ws_.prompt.Tell("The Sample Size is zero", "The Sample data Dialogue will be displayed");
        SampleInformationCommand();
        return;
    }
    RunLong([this] {
        // Every full analysis starts from an empty fit session.
        fitSession_ = FitSession{};
        return FullAnalysis(ws_, plotObserver_.get());
    });
}

void MainWindow::PeakSearchCommand() {
    RunLong([this] {
        fitSession_ = FitSession{};
        return PeakSearch(ws_);
    });
}

void MainWindow::LibraryPeakSearchCommand() {
    RunLong([this] {
        // With library search turned on and no peaks yet, the plain peak search runs first. If it
        // finds nothing, the command ends with 0.
        if (ws_.params.UseLibSearch && ws_.peaks.count == 0 && !PeakSearch(ws_)) return 0;
        return LibraryPeakSearch(ws_);
    });
}

void MainWindow::FitPeaksCommand() {
    RunLong([this] {
        fitSession_ = FitSession{};
        fitReport_.reset();
        PeakFitReport report;
        // This report and observer are locals, unlike the kept report of RegionCommand, and the
        // kept report is dropped.
        PlotFitObserver observer(plot_, report);
        return FitAllPeaks(ws_, observer);
    });
}

void MainWindow::FitNextRegionCommand() {
    RegionCommand([this] {
        int k = 1;
        while (k <= ws_.peaks.count && ws_.peaks[k].fitted != 0) ++k;
        if (k > ws_.peaks.count) {
            ws_.status.Show("All Peaks have been fitted");
            return 1;
        }
        // A new region: the shape the user gave the last one does not carry over.
        FitRegion& region = *fitSession_.region;
        // The region starts at that peak, and the user's region, summation, fixed continuum and
        // step continuum settings are all reset.
        region.firstPeak = k;
        region.userRegion = false;
        region.summation = false;
        region.continuumFixed = false;
        region.stepContinuum = false;
        return FitNextRegion(ws_, fitSession_, false);
    });
}

void MainWindow::QuantitativeCommand() {
    RunLong([this] { return QuantitativeAnalysis(ws_); });
}

void MainWindow::SaveAsBackgroundCommand() {
    // The file to write is chosen first; the analysis then writes it.
    if (!ChooseBackgroundFile(ws_, this, true)) return;
    RunLong([this] {
        fitSession_ = FitSession{};
        return corvalites::AnalyseAndSaveAsBackground(ws_, plotObserver_.get());
    });
}

void MainWindow::OverlapCommand(bool on) {
    // The overlap counts as shown only when opening returns 1; otherwise the check mark is
    // cleared.
    if (on) on = OpenOverlapSpectrum(ws_, display_) == 1;
    else CloseOverlap(ws_, display_);
    actions_.overlap->setChecked(on);
    plot_->Redraw();
}

ReportWindow* MainWindow::reportWindow() {
    // The report window is created on first use, parented to this window, and reused after that.
    if (!reportWindow_) reportWindow_ = new ReportWindow(ws_, this);
    return reportWindow_;
}

void MainWindow::ShowReport(ReportCommand command) { (void)reportWindow()->OpenCommand(command); }

void MainWindow::SampleInformationCommand() {
    (void)EditSampleInformation(ws_, this);
    RefreshAll();
}

void MainWindow::RefreshAll() {
    plot_->Redraw();
    if (display_.showNuclides) nuclides_->ShowAt(display_.cursor);
    RefreshCommands();
    RefreshStatus();
    RefreshRecentMenu();
}

void MainWindow::RefreshCommands() {
    const bool spectrum = ws_.spectrum.present;
    const bool peaks = ws_.peaks.count > 0;
    const bool fitted = ws_.fitProgress.quantitativeCommandsEnabled;
    const MainActions& a = actions_;
    // While a command runs only Abort acts, in the menus and the toolbar alike;
    // the commands whose core comes later stay off.
    for (QAction* action : findChildren<QAction*>())
        if (!action->menu() && action != a.abort)
            action->setEnabled(!busy_ && !action->property("notYet").toBool());
    // The top-level menu titles stay enabled, so the menus can still be opened while busy to reach
    // Abort.
    for (QAction* menu : menuBar()->actions()) menu->setEnabled(true);
    a.abort->setEnabled(busy_);
    // The rules below would re-enable commands, so they are skipped while a command runs.
    if (busy_) return;
    for (QAction* action : {a.save, a.exportText, a.sampleInfo, a.overlap, a.fullAnalysis,
                            a.peakSearch, a.libraryPeakSearch, a.saveAsBackground, a.clearPeaks,
                            a.insertPeak, a.expand})
        action->setEnabled(spectrum);
    for (QAction* action : {a.fitPeaks, a.fitNextRegion, a.repeatFit, a.setPeakLimits,
                            a.setRegionWidth, a.fixPeakPosition, a.useLinear, a.useNonLinear,
                            a.useStep, a.useSummation, a.deletePeak})
        action->setEnabled(spectrum && peaks);
    // Quantitative analysis waits for the fit progress to allow it, not only for peaks to exist.
    a.quantitative->setEnabled(spectrum && fitted);
    // A calibration's report is offered once the calibration has written it.
    for (QAction* report : a.reports->actions()) {
        const auto command = static_cast<ReportCommand>(report->data().toInt());
        if (command >= ReportCommand::EnergyCalibrationReport &&
            command <= ReportCommand::AutoRecalibrationReport)
            report->setEnabled(FileExists(ReportTargetFor(ws_, command)->path));
    }
}

void MainWindow::RefreshStatus() {
    cursorLabel_->setText(plot_->CursorReadout());
    QString name = QStringLiteral("No spectrum");
    if (ws_.spectrum.present)
        name = QStringLiteral("%1  -  Detector %2").arg(QString::fromStdString(ws_.spectrum.fileName))
                   .arg(ws_.params.DetectorNumber);
    spectrumLabel_->setText(name);
    // The title repeats the spectrum file name, or just the program name when no spectrum is
    // loaded.
    setWindowTitle(ws_.spectrum.present
                       ? QStringLiteral("Corvalites - %1").arg(QString::fromStdString(ws_.spectrum.fileName))
                       : QStringLiteral("Corvalites"));
}

void MainWindow::RefreshRecentMenu() {
    QMenu* menu = actions_.recent;
    menu->clear();
    // The menu is rebuilt on every refresh, and each entry opens its path through OpenFile, with
    // the same busy and confirmation checks.
    for (const QString& path : recent_.Load())
        menu->addAction(path, this, [this, path] { OpenFile(path); });
    // The menu is disabled when the list is empty or while a command runs.
    menu->setEnabled(!menu->isEmpty() && !busy_);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (busy_) {
        // The running command ends at its next step; the window closes after.
        ws_.stop.Request();
        // The close is refused and tried again every 100 ms, until the command has seen the stop
        // request and returned.
        event->ignore();
        QTimer::singleShot(100, this, &QWidget::close);
        return;
    }
    // An edited report is saved or given up before anything else is asked.
    if ((reportWindow_ && reportWindow_->isVisible() && !reportWindow_->close()) ||
        !ConfirmLeavingSpectrum(ws_)) {
        event->ignore();
        return;
    }
    event->accept();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Drags are accepted only while no command runs and only when they carry URLs.
    if (!busy_ && event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    // Only the first URL is used, and only if it is a local file; OpenFile still applies the busy
    // and confirmation checks.
    if (urls.isEmpty() || !urls.first().isLocalFile()) return;
    event->acceptProposedAction();
    OpenFile(urls.first().toLocalFile());
}

}  // namespace corvalites::ui
