#pragma once
// Every command of the main window as a QAction, placed in the menus and the
// toolbar. The window connects them; which are enabled follows the workspace.

#include <QAction>
#include <QActionGroup>
#include <QMenu>

class QMainWindow;
class QToolBar;

namespace corvalites::ui {

struct MainActions {
    // File
    QAction* open = nullptr;        // Open Spectral data file
    QAction* openNative = nullptr;  // Open native format file
    QMenu* recent = nullptr;
    QAction* save = nullptr;  // Save current Spectrum
    QAction* exportText = nullptr;
    QAction* sampleInfo = nullptr;
    QAction* overlap = nullptr;  // checked while an overlap is shown
    QAction* copyPlot = nullptr;
    QAction* exportPlot = nullptr;
    QAction* printPlot = nullptr;
    QAction* exit = nullptr;
    // Analyse
    QAction* fullAnalysis = nullptr;
    QAction* peakSearch = nullptr;
    QAction* libraryPeakSearch = nullptr;
    QAction* fitPeaks = nullptr;
    QAction* fitNextRegion = nullptr;
    QAction* quantitative = nullptr;
    QAction* quanAutoCal = nullptr;
    QAction* saveAsBackground = nullptr;
    QAction* abort = nullptr;
    // Region
    QAction* clearPeaks = nullptr;
    QAction* repeatFit = nullptr;
    QAction* setPeakLimits = nullptr;
    QAction* setRegionWidth = nullptr;
    QAction* fixPeakPosition = nullptr;
    QAction* useLinear = nullptr;
    QAction* useNonLinear = nullptr;
    QAction* useStep = nullptr;
    QAction* useSummation = nullptr;
    QAction* insertPeak = nullptr;
    QAction* deletePeak = nullptr;
    // Calibrate
    QAction* openDetector = nullptr;
    QAction* editDetector = nullptr;
    QAction* saveDetector = nullptr;
    QActionGroup* plotContent = nullptr;  // spectrum or one calibration plot
    QAction* energyCalibration = nullptr;
    QAction* shapeCalibration = nullptr;
    QAction* efficiencyCalibration = nullptr;
    // Display
    QAction* expand = nullptr;
    QAction* magnifyUp = nullptr;
    QAction* magnifyDown = nullptr;
    QActionGroup* yScale = nullptr;  // data(): 1 linear, 2 log, 3 square root
    QAction* unitsKeV = nullptr;
    QAction* showNuclides = nullptr;
    QAction* colours = nullptr;
    // Libraries and background
    QAction* openLibrary = nullptr;
    QAction* selectLibraries = nullptr;
    QAction* saveLibrary = nullptr;
    QAction* chooseBackground = nullptr;
    // Reports
    QActionGroup* reports = nullptr;  // data(): the ReportCommand shown
    // Set-up
    QAction* setup = nullptr;
    QAction* passwords = nullptr;
};

// Creates the actions in the window's menu bar and toolbar.
MainActions BuildMainActions(QMainWindow* window);

}  // namespace corvalites::ui
