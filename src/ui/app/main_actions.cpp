/*
 * Creates every main-window command as a QAction, puts it in the menu bar and, for some commands,
 * also in one toolbar, and returns pointers to all of them in a MainActions. The QActions are
 * owned by their Qt parents, so the returned struct only points at them. The window connects the
 * actions and decides which are enabled. Commands not offered yet are marked with the notYet
 * property, and the window's refresh keeps them disabled. Choices that share one handler sit in
 * action groups, and each action's data() says which choice it is.
 */
#include "ui/app/main_actions.h"

#include <QKeySequence>
#include <QMainWindow>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>
#include <utility>

#include "reports/report_window/report_targets.h"

namespace corvalites::ui {
namespace {

// An empty key sequence, the default, leaves the action without a shortcut.
QAction* Add(QMenu* menu, const QString& text, const QKeySequence& keys = {}) {
    QAction* action = menu->addAction(text);
    if (!keys.isEmpty()) action->setShortcut(keys);
    return action;
}

// The data value is what the window reads back with data().toInt() when the group reports a
// trigger. The group makes the actions mutually exclusive.
QAction* Checkable(QMenu* menu, const QString& text, QActionGroup* group, int data,
                   const QKeySequence& keys = {}) {
    QAction* action = Add(menu, text, keys);
    action->setCheckable(true);
    action->setData(data);
    group->addAction(action);
    return action;
}

// Commands whose windows belong to later work stay visible but disabled, with
// the reason in their tooltip.
void NotYet(QAction* action, const QString& why) {
    action->setEnabled(false);
    action->setToolTip(why);
    action->setStatusTip(why);
    action->setProperty("notYet", true);
}

}  // namespace

// The action groups are given the window as parent, so they live as long as the window does.
MainActions BuildMainActions(QMainWindow* window) {
    MainActions a;
    QMenuBar* bar = window->menuBar();
    QStyle* style = window->style();

    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    a.open = Add(file, QStringLiteral("&Open Spectral data file..."), QKeySequence::Open);
    a.open->setIcon(style->standardIcon(QStyle::SP_DialogOpenButton));
    a.openNative = Add(file, QStringLiteral("Open &native format file..."));
    // A submenu, not an action; the window clears and refills it from the recent-files list on
    // every refresh.
    a.recent = file->addMenu(QStringLiteral("Recent spectra"));
    a.save = Add(file, QStringLiteral("&Save current Spectrum..."), QKeySequence::Save);
    a.save->setIcon(style->standardIcon(QStyle::SP_DialogSaveButton));
    a.exportText = Add(file, QStringLiteral("Save as &Text..."));
    file->addSeparator();
    a.sampleInfo = Add(file, QStringLiteral("Sample &Information..."), QKeySequence(Qt::CTRL | Qt::Key_I));
    a.overlap = Add(file, QStringLiteral("O&verlap..."));
    // Checkable, so triggered carries the new on or off state to the handler that opens or closes
    // the overlap.
    a.overlap->setCheckable(true);
    file->addSeparator();
    a.copyPlot = Add(file, QStringLiteral("&Copy plot to Clipboard"), QKeySequence::Copy);
    a.exportPlot = Add(file, QStringLiteral("&Export plot as image..."));
    a.printPlot = Add(file, QStringLiteral("&Print plot..."), QKeySequence::Print);
    file->addSeparator();
    a.exit = Add(file, QStringLiteral("E&xit"), QKeySequence::Quit);

    QMenu* analyse = bar->addMenu(QStringLiteral("&Analyse"));
    a.fullAnalysis = Add(analyse, QStringLiteral("&Full Analysis"), QKeySequence(Qt::Key_F5));
    a.fullAnalysis->setIcon(style->standardIcon(QStyle::SP_MediaPlay));
    analyse->addSeparator();
    a.peakSearch = Add(analyse, QStringLiteral("&Peak Search"), QKeySequence(Qt::Key_F6));
    a.libraryPeakSearch = Add(analyse, QStringLiteral("&Library Peak Search"));
    a.fitPeaks = Add(analyse, QStringLiteral("Fit &Peaks"), QKeySequence(Qt::Key_F7));
    a.fitNextRegion = Add(analyse, QStringLiteral("Fit &Next Region"), QKeySequence(Qt::Key_F8));
    a.quantitative = Add(analyse, QStringLiteral("&Quantitative Analysis"), QKeySequence(Qt::Key_F9));
    a.quanAutoCal = Add(analyse, QStringLiteral("Quan with &Auto-cal"));
    // The tooltip and the status tip both show the reason the command is not available.
    NotYet(a.quanAutoCal, QStringLiteral("The Quantitative Auto-Calibration Results dialogue is not part of "
                                          "this version: /quauto runs it unattended"));
    analyse->addSeparator();
    a.saveAsBackground = Add(analyse, QStringLiteral("Analyse and Save as &Bkg..."));
    analyse->addSeparator();
    a.abort = Add(analyse, QStringLiteral("A&bort"));
    a.abort->setIcon(style->standardIcon(QStyle::SP_BrowserStop));

    QMenu* region = bar->addMenu(QStringLiteral("&Region"));
    a.repeatFit = Add(region, QStringLiteral("&Repeat Fit"), QKeySequence(Qt::CTRL | Qt::Key_R));
    a.clearPeaks = Add(region, QStringLiteral("&Clear Peak List"));
    region->addSeparator();
    a.setPeakLimits = Add(region, QStringLiteral("Set Peak &Limits"));
    a.setRegionWidth = Add(region, QStringLiteral("Set Region &Width"));
    a.fixPeakPosition = Add(region, QStringLiteral("&Fix Peak Position"));
    // The triggered signal's checked state tells the handler whether to fix or free the peak at
    // the cursor.
    a.fixPeakPosition->setCheckable(true);
    region->addSeparator();
    a.useLinear = Add(region, QStringLiteral("Use Li&near Continuum"));
    a.useNonLinear = Add(region, QStringLiteral("Use N&on-Linear Continuum"));
    a.useStep = Add(region, QStringLiteral("Use S&tep Continuum"));
    a.useSummation = Add(region, QStringLiteral("Use s&ummation for Area"));
    region->addSeparator();
    a.insertPeak = Add(region, QStringLiteral("&Insert Peak at cursor"), QKeySequence(Qt::Key_Insert));
    a.deletePeak = Add(region, QStringLiteral("&Delete Peak at cursor"), QKeySequence(Qt::Key_Delete));

    QMenu* calibrate = bar->addMenu(QStringLiteral("&Calibrate"));
    a.openDetector = Add(calibrate, QStringLiteral("&Open Detector file..."));
    a.editDetector = Add(calibrate, QStringLiteral("&Edit Detector file..."));
    a.saveDetector = Add(calibrate, QStringLiteral("&Save Detector file..."));
    calibrate->addSeparator();
    a.energyCalibration = Add(calibrate, QStringLiteral("&Energy Calibration..."));
    a.shapeCalibration = Add(calibrate, QStringLiteral("Peak S&hape Calibration..."));
    a.efficiencyCalibration = Add(calibrate, QStringLiteral("E&fficiency Calibration..."));
    // All three calibration dialogues are marked the same way and point to their command-line
    // switches.
    for (QAction* dialogue : {a.energyCalibration, a.shapeCalibration, a.efficiencyCalibration})
        NotYet(dialogue, QStringLiteral("The calibration dialogues are not part of this version: "
                                        "use /enecal, /shape or /effcal"));
    calibrate->addSeparator();
    // The data values 0 to 6 are cast to PlotContent by the window, so they must follow that
    // enum's order. Spectrum (0) starts checked.
    a.plotContent = new QActionGroup(window);
    QMenu* plots = calibrate->addMenu(QStringLiteral("&Plot"));
    Checkable(plots, QStringLiteral("&Spectrum"), a.plotContent, 0)->setChecked(true);
    Checkable(plots, QStringLiteral("&Energy Calibration"), a.plotContent, 1);
    Checkable(plots, QStringLiteral("Peak &Width Calibration"), a.plotContent, 2);
    Checkable(plots, QStringLiteral("&Low Energy Tailing Calibration"), a.plotContent, 3);
    Checkable(plots, QStringLiteral("&High Energy Tailing Calibration"), a.plotContent, 4);
    Checkable(plots, QStringLiteral("Width &Factor Calibration"), a.plotContent, 5);
    Checkable(plots, QStringLiteral("E&fficiency Calibration"), a.plotContent, 6);

    QMenu* display = bar->addMenu(QStringLiteral("&Display"));
    a.expand = Add(display, QStringLiteral("&Expand"));
    a.expand->setCheckable(true);
    a.expand->setIcon(style->standardIcon(QStyle::SP_TitleBarMaxButton));
    a.magnifyUp = Add(display, QStringLiteral("Magnification &up"), QKeySequence(Qt::CTRL | Qt::Key_Up));
    a.magnifyDown = Add(display, QStringLiteral("Magnification &down"), QKeySequence(Qt::CTRL | Qt::Key_Down));
    display->addSeparator();
    // The data values 1 to 3 are compared with the display's y-scale value when the plot reports a
    // change, which keeps the check mark in step.
    a.yScale = new QActionGroup(window);
    Checkable(display, QStringLiteral("&Linear"), a.yScale, 1)->setChecked(true);
    Checkable(display, QStringLiteral("L&og"), a.yScale, 2);
    Checkable(display, QStringLiteral("S&quare root"), a.yScale, 3);
    display->addSeparator();
    // Checked means keV; the window stores the opposite in unitsInChannels whenever the action is
    // toggled.
    a.unitsKeV = Add(display, QStringLiteral("Texts in &keV"));
    a.unitsKeV->setCheckable(true);
    a.unitsKeV->setChecked(true);
    // The window keeps this check mark in step with the visibility of the Possible Radionuclides
    // dock.
    a.showNuclides = Add(display, QStringLiteral("Possible &Radionuclides"));
    a.showNuclides->setCheckable(true);
    a.colours = Add(display, QStringLiteral("&Colours..."));

    QMenu* libraries = bar->addMenu(QStringLiteral("&Libraries"));
    a.openLibrary = Add(libraries, QStringLiteral("&Open Analysis Library..."));
    a.selectLibraries = Add(libraries, QStringLiteral("&Select Libraries..."));
    a.saveLibrary = Add(libraries, QStringLiteral("Save &Library..."));
    libraries->addSeparator();
    a.chooseBackground = Add(libraries, QStringLiteral("Choose &Background file..."));

    QMenu* reports = bar->addMenu(QStringLiteral("&Reports"));
    a.reports = new QActionGroup(window);
    // An entry with null text stands for a separator; the command paired with it is never used.
    const std::pair<const char*, ReportCommand> shown[] = {
        {"&Main Report", ReportCommand::MainReport},
        {"&Header", ReportCommand::HeaderReport},
        {"&Peak Fit", ReportCommand::PeakFitReport},
        {"&Activity", ReportCommand::ActivityReport},
        {"&Diag Report", ReportCommand::DiagnosticReport},
        {nullptr, ReportCommand::MainReport},
        {"E&nergy Calibration", ReportCommand::EnergyCalibrationReport},
        {"&Shape Calibration", ReportCommand::ShapeCalibrationReport},
        {"&Efficiency Calibration", ReportCommand::EfficiencyCalibrationReport},
        {"A&uto Re-Calibration", ReportCommand::AutoRecalibrationReport},
    };
    for (const auto& [text, command] : shown) {
        if (!text) {
            reports->addSeparator();
            continue;
        }
        // The texts are plain char literals, so they are converted from Latin-1.
        QAction* report = reports->addAction(QString::fromLatin1(text));
        // The window casts this value back to ReportCommand. It only enables the calibration
        // reports whose values lie between EnergyCalibrationReport and AutoRecalibrationReport, so
        // those entries depend on the enum's order.
        report->setData(static_cast<int>(command));
        // The group is what gives the window one triggered signal for all the reports; the reports
        // themselves are not checkable.
        a.reports->addAction(report);
    }

    QMenu* setup = bar->addMenu(QStringLiteral("&Set-Up"));
    a.setup = Add(setup, QStringLiteral("&Analysis Parameters..."));
    a.passwords = Add(setup, QStringLiteral("Set &Passwords..."));

    // The object name gives the toolbar a fixed identity, apart from its visible title.
    QToolBar* tools = window->addToolBar(QStringLiteral("Commands"));
    tools->setObjectName(QStringLiteral("commands"));
    // The toolbar reuses the same QAction objects as the menus, so enabling, disabling or checking
    // one changes both places.
    for (QAction* action : {a.open, a.save, a.fullAnalysis, a.peakSearch, a.fitPeaks,
                            a.quantitative, a.expand, a.overlap, a.printPlot, a.abort})
        tools->addAction(action);
    return a;
}

}  // namespace corvalites::ui
