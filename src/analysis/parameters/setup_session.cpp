/*
 * ValidateSetupPage sends each page to its check in parameter_pages and then to AcceptPage. The
 * switch functions test one precondition and store the result in ws.params straight away.
 * ApplyCorrectionChanges compares ws.params with a snapshot taken before the save to decide which
 * correction files to read again. ChooseSetupDefaults and DiscardSetupEdits replace the whole
 * AnalysisParameters record, restoring a copy when a load fails or the edits are dropped.
 */
#include "analysis/parameters/setup_session.h"

#include "analysis/parameters/defaults_load.h"
#include "analysis/parameters/parameter_pages.h"
#include "calibration/calibration_file.h"
#include "calibration/density_correction.h"
#include "calibration/geometry_correction.h"
#include "calibration/pulser_file.h"
#include "platform/file_io.h"
#include "workspace/defaults_file.h"
#include "workspace/workspace.h"

namespace corvalites {

namespace fs = std::filesystem;
namespace {

constexpr const char* kSumLibraryFile = "Sum Peaks Library.txt";

}  // namespace

bool ValidateSetupPage(Workspace& ws, SetupPage page) {
    switch (page) {
        case SetupPage::General:
            return AcceptPage(ws, CheckGeneralPage(ws.params));
        case SetupPage::PeakSearch:
            return AcceptPage(ws, CheckPeakSearchPage(ws.params));
        case SetupPage::PeakFitting:
            // The run values are set again only after acceptance, so a refused page leaves them as
            // they were.
            if (!AcceptPage(ws, CheckPeakFittingPage(ws.params))) return false;
            SetFittingRunValues(ws);
            return true;
        case SetupPage::Quantitative:
            return AcceptPage(ws, CheckQuantitativePage(ws.params));
        case SetupPage::Directories:
            return CheckDirectoriesPage(ws, ws.params) == 1;
        case SetupPage::Interactive:
        case SetupPage::Colours:
            return true;  // applied as clicked, nothing to check
    }
    // Reached only for a value outside the listed enumerators.
    return true;
}

bool SwitchSumLibrary(Workspace& ws, bool on) {
    // The file must be in the libraries directory; when it is missing, the switch is forced off
    // and the caller gets false back, so the box can be unticked.
    if (on && !FileExists(ws.librariesDir() / kSumLibraryFile)) {
        ws.prompt.Tell(std::string("File:- Libraries\\") + kSumLibraryFile + " does not exist");
        on = false;
    }
    ws.params.UseSumLibrary = on ? 1 : 0;
    return on;
}

bool SwitchDensityCorrection(Workspace& ws, bool on) {
    // A densityCalibrate of 0 in the current calibration means no density calibration exists.
    if (on && ws.spectrum.calibration.densityCalibrate == 0) {
        ws.prompt.Tell("Density Calibration has not been performed onDetector " +
                       std::to_string(ws.params.DetectorNumber) + " for Geometry " +
                       std::to_string(ws.params.DefaultGeometry));
        on = false;
    }
    ws.params.DensityCorr = on ? 1 : 0;
    return on;
}

void ApplyCorrectionChanges(Workspace& ws, const AnalysisParameters& before) {
    const AnalysisParameters& p = ws.params;
    // A file switched on or chosen here is read now; the marker the read sets
    // keeps the table for the spectra that follow.
    const std::string geometryFile = p.GeomCorrFile.str();
    // The table is read only when the switch is on now and either it was off before or the file
    // name changed; switching it off reads nothing.
    if (p.GeomCorr != 0 && !geometryFile.empty() &&
        (before.GeomCorr == 0 || geometryFile != before.GeomCorrFile.str())) {
        const auto dir = CalibrationDirectory(ws);
        (void)ReadGeometryCorrection(ws, dir ? *dir / geometryFile : fs::path(geometryFile));
    }
    // Only a change of the switch acts here. Switching it off resets the pulser state unless a
    // pulser calibration is in progress.
    if (p.PulserCorr != before.PulserCorr) {
        if (p.PulserCorr != 0)
            (void)ReadPulserCalibration(ws, p.DefaultDetFile, true);  // told there
        else if (!ws.calibrationState.pulser.calibrating)
            ws.calibrationState.pulser = PulserState{};
    }
    // The density correction is recomputed only when a spectrum is present.
    if (p.DensityCorr != before.DensityCorr && ws.spectrum.present)
        (void)RecomputeDensityCorrection(ws);
}

int ChooseSetupDefaults(Workspace& ws, int detector, const std::string& appName) {
    // The whole record is copied, so a failed load restores every field, AppName included.
    const AnalysisParameters before = ws.params;
    ws.params.AppName.set(appName);
    if (LoadDefaults(ws, detector)) return 1;
    ws.params = before;
    return 0;
}

void DiscardSetupEdits(Workspace& ws, const AnalysisParameters& baseline) {
    // The baseline goes in first so that, when no file is read below, it stays the record.
    ws.params = baseline;
    const int detector = ws.params.DetectorNumber;
    // Detector 0 is "Normal.000", whose load asks for the user password again.
    if (detector > 0 && FileExists(DefaultsFilePath(ws, ws.params.AppName.str(), detector)))
        (void)LoadDefaults(ws, detector);  // a failure is told there; the baseline stays
}

}  // namespace corvalites
