#include <span>
#include <string>
#include <vector>

#include "analysis/parameters/defaults_corrections.h"
#include "analysis/parameters/defaults_load.h"
#include "analysis/parameters/passwords.h"
#include "calibration/calibration_file.h"
#include "calibration/geometry_correction.h"
#include "calibration/pulser_file.h"
#include "nuclides/library_load.h"
#include "platform/file_io.h"
#include "platform/plain_names.h"
#include "platform/stored_paths.h"
#include "reports/odbc_database.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace fs = std::filesystem;
namespace {

void TellWarning(Workspace& ws, const std::string& text) {
    ws.prompt.Tell(text, {}, kOk | kIconWarning);
}

std::string EffectiveAppName(const AnalysisParameters& p) {
    const std::string name = p.AppName.str();
    return IsValidApplicationName(name) ? name : std::string("Normal");
}

void ReadPasswordFields(Workspace& ws, const std::vector<std::uint8_t>& bytes) {
    ws.passwords = {};
    if (bytes.size() < kDefaultsFileSize) return;  // an older file without passwords
    std::copy_n(bytes.begin() + kUserPasswordAt, ws.passwords.user.size(),
                ws.passwords.user.begin());
    std::copy_n(bytes.begin() + kManagerPasswordAt, ws.passwords.manager.size(),
                ws.passwords.manager.begin());
}

// The application name of "Normal.000" decides every later file name.
void RepairApplicationName(Workspace& ws, AnalysisParameters& p) {
    const std::string name = p.AppName.str();
    if (IsValidApplicationName(name)) return;
    if (!name.empty())
        TellWarning(ws,
                    "The Application name in the Defaults File is not valid "
                    "(letters, digits, '_' and '-', at most 15): \"Normal\" is used");
    p.AppName.set("Normal");
}

void CorrectLoadedValues(Workspace& ws) {
    const std::vector<std::string> reset = ApplyLoadCorrections(ws.params);
    if (reset.empty()) return;
    std::string names;
    for (const auto& name : reset) names += (names.empty() ? "" : ", ") + name;
    TellWarning(ws,
                "These file names of the Defaults File are not plain file names and were "
                "reset:- " +
                    names);
}

// Directory problems are reported (the first one only) but do not stop the load.
void CheckStoredDirectories(Workspace& ws) {
    const AnalysisParameters& p = ws.params;
    for (const auto* dir : {&p.SpectraDir, &p.OtherSpectraDir, &p.CalibrationDir, &p.BackgroundDir})
        if (!CheckDirectory(ws, true, dir->str())) return;
}

void SetRunValues(Workspace& ws) {
    ws.workingMaxWidthChange = ws.params.MaxWidthChange;
    ws.lookForNewPeaks = ws.params.NewPeaks != 0;
    ws.spectrum.backgroundFromSpectrum = ws.params.UseSpecBkg != 0;
}

void SetCurrentSpectraDirectories(Workspace& ws) {
    ws.currentSpectraDir =
        StoredDirectoryToPath(ws.params.SpectraDir.str(), ws.workingDir).value_or(ws.workingDir);
    ws.currentOtherSpectraDir =
        StoredDirectoryToPath(ws.params.OtherSpectraDir.str(), ws.workingDir)
            .value_or(ws.workingDir);
}

// A missing per-detector file: offer a new one, a copy of the current
// parameters for this detector.
int OfferNewDefaultsFile(Workspace& ws, int detector) {
    const AnalysisParameters before = ws.params;
    const std::string app = EffectiveAppName(before);
    const std::string caption =
        "Could not open " + app + " Defaults File for Detector " + std::to_string(detector);
    bool create = ws.prompt.AskYes("Create a new " + app + " Defaults File ?", caption, kAnswerYes);
    if (!create && !SameNameIgnoringCase(app, "Normal")) {
        create = ws.prompt.AskYes("Create a new NORMAL Defaults File ?", caption, kAnswerYes);
        if (create) {
            ws.params.AppName.set("Normal");
            // An existing Normal file of this detector is loaded, never
            // overwritten by a copy of another application's parameters.
            if (FindFile(DefaultsFilePath(ws, "Normal", detector))) {
                const int loaded = LoadDefaults(ws, detector);
                if (!loaded) ws.params = before;
                return loaded;
            }
        }
    }
    if (!create) {
        ws.params = before;
        return 0;
    }
    AnalysisParameters& p = ws.params;
    p.DetectorNumber = static_cast<std::int16_t>(detector);
    if (p.DefaultDetFile > 0) p.DefaultDetFile = static_cast<std::int16_t>(detector);
    if (p.SpectrumNumber > 0) p.SpectrumNumber = static_cast<std::int16_t>(detector * 1000 + 1);
    if (!SaveDefaults(ws)) {
        ws.params = before;
        return 0;
    }
    return 1;
}

}  // namespace

int LoadDefaults(Workspace& ws, int detector) {
    if (detector < 0 || detector > 99) {
        ws.prompt.Tell("The file number should be between 1 and 99");
        return 0;
    }
    // The current record supplies the preferences that follow the user.
    const AnalysisParameters before = ws.params;
    const fs::path path = DefaultsFilePath(ws, EffectiveAppName(before), detector);
    const auto bytes = ReadWholeFile(path);
    if (!bytes) {
        if (detector > 0) return OfferNewDefaultsFile(ws, detector);
        TellWarning(ws, "Could not open Defaults File:- " + path.string());
        return 0;
    }
    if (bytes->size() < kParametersSize) {
        TellWarning(ws, "Error reading Defaults File:- " + path.string());
        return 0;
    }
    const std::span<const std::uint8_t, kParametersSize> record(bytes->data(), kParametersSize);
    AnalysisParameters loaded = DecodeParameters(record);

    if (detector == 0) {
        ReadPasswordFields(ws, *bytes);
        CheckUserPassword(ws);
    }

    // A damaged record is refused whole: keeping it would let the next save
    // cover the damage with a fresh checksum.
    const bool checksumUnset = loaded.Checksum == 0;
    if (!checksumUnset && loaded.Checksum != ComputeChecksum(record)) {
        ws.prompt.Tell("The Defaults file has been corrupted", {}, kOk | kIconError);
        return 0;
    }

    if (detector == 0) {
        ws.displayFlag = loaded.DisplaySpectrum != 0;
        if (loaded.LargePoints != 1) loaded.LargePoints = 0;
        // The core has no screen: left, top, width and height 0 mean "full
        // screen" to the user interface.
        if (loaded.windowWidth < 500) {
            loaded.windowLeft = loaded.windowTop = 0;
            loaded.windowWidth = loaded.windowHeight = 0;
        }
        RepairApplicationName(ws, loaded);
    } else {
        RestoreGlobalPreferences(loaded, before);
        loaded.DetectorNumber = static_cast<std::int16_t>(detector);
    }
    ws.params = loaded;
    // Saved only now, after the detector number and application are settled,
    // so the file written is the one that was read.
    // A save that fails is told there; the loaded values are in use either way.
    if (checksumUnset) (void)SaveDefaults(ws);

    CheckStoredDirectories(ws);

    CorrectLoadedValues(ws);

    // The geometry correction file chosen in the parameters; a file that
    // cannot be read is told there and leaves no table.
    (void)LoadChosenGeometryCorrection(ws);
    // The pulser calibration follows the detector file of these defaults; a
    // file that cannot be read is told there and leaves no correction.
    // Without the option no other detector's pulser is kept for a later switch-on.
    if (ws.params.PulserCorr != 0)
        (void)ReadPulserCalibration(ws, ws.params.DefaultDetFile, true);
    else if (!ws.calibrationState.pulser.calibrating)
        ws.calibrationState.pulser = PulserState{};
    SetRunValues(ws);
    // "COLOUR.INF" (52 bytes of display colours) is read here for detector 0
    // once the spectrum display keeps its colours in the workspace.
    // The analysis library follows the parameters: loaded at start-up, and
    // when these defaults name another one than the library in memory.
    const std::string analysisLib = ws.params.AnalysisLib.str();
    // A library that cannot be loaded is told there and leaves none in use.
    if (!analysisLib.empty() && (detector == 0 || analysisLib != ws.library.name))
        (void)LoadAnalysisLibrary(ws, analysisLib);
    // The ODBC database is opened once as a test (a failure is told there),
    // at start-up and when these defaults name another database.
    if (ws.params.UpdateDatabase && ws.params.AccessDatabase &&
        (detector == 0 || ws.params.DatabaseName.str() != before.DatabaseName.str())) {
        DisconnectResultsDatabase(ws);
        (void)ConnectResultsDatabase(ws);
        DisconnectResultsDatabase(ws);
    }
    // A foreign spectrum follows the calibration file of the new defaults,
    // unless that would discard a calibration not yet saved.
    if (!ws.calibrationModified && ws.spectrum.format > kFormatNative &&
        ws.params.DefaultDetFile > 0 && ws.params.DefaultDetFile != before.DefaultDetFile)
        (void)LoadDetectorCalibration(ws, ws.params.DefaultDetFile, ws.params.DefaultGeometry,
                                      true);  // a failure is told there
    SetCurrentSpectraDirectories(ws);
    return 1;
}

int LoadReference(Workspace& ws) {
    const int detector = ws.params.DetectorNumber;
    const auto found = FindFile(ReferenceFilePath(ws));
    if (!found) {
        ws.prompt.Tell("There were no Reference Analysis Defaults for Detector " +
                       std::to_string(detector));
        return 0;
    }
    if (!ws.prompt.AskYes(
            "Load the Reference Analysis Defaults for Detector " + std::to_string(detector) + " ?",
            "Reference Analysis Defaults", kAnswerYes))
        return 0;
    const auto bytes = ReadWholeFile(*found);
    if (!bytes || bytes->size() < kParametersSize) {
        TellWarning(ws, "Error reading Defaults File:- " + found->string());
        return 0;
    }
    AnalysisParameters loaded = DecodeParameters(
        std::span<const std::uint8_t, kParametersSize>(bytes->data(), kParametersSize));
    // Reference values are analysis settings: the user's preferences, the
    // application and the detector stay.
    RestoreGlobalPreferences(loaded, ws.params);
    loaded.DetectorNumber = static_cast<std::int16_t>(detector);
    ws.params = loaded;
    CorrectLoadedValues(ws);
    SetRunValues(ws);
    return 1;
}

}  // namespace corvalites
