#include "analysis/spectrum_open.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <string>

#include "analysis/parameters/defaults_load.h"
#include "calibration/calibration_check.h"
#include "calibration/calibration_file.h"
#include "calibration/density_correction.h"
#include "nuclides/library_load.h"
#include "numeric/whole_number.h"
#include "peaks/background_file.h"
#include "peaks/peak_list_edit.h"
#include "peaks/peak_list_file.h"
#include "platform/file_io.h"
#include "platform/plain_names.h"
#include "spectrum/spectrum_file.h"
#include "workspace/peak_list.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

// Resets what the previous spectrum left before a new read.
void ResetForRead(Workspace& ws, int calibrationFile) {
    SpectrumRecord& s = ws.spectrum;
    s.present = false;
    s.backgroundFromSpectrum = false;
    s.calibration = DetectorCalibration{};
    s.efficiencyPoints.count = 0;
    s.efficiencyPointsInUse = false;
    s.background.peakCount = 0;
    // Without a correction file of its own the table comes from the spectrum.
    if (ws.params.geomCorrMarker != -1) ws.geometryCorrection.count = 0;
    // The density correction belongs to one spectrum.
    ws.calibrationState.densityInForce = false;
    ws.calibrationState.densityRecords.clear();
    ws.calibrationState.densityMissing.clear();
    ws.foreignDetectorDescription.clear();
    s.info = SampleInfo{};
    s.info.DetectorFile = static_cast<std::int16_t>(calibrationFile);
    s.info.CorrFactor = 1.0f;
    s.loadMode = LoadMode::Replace;
}

// Another detector recorded this spectrum: its defaults may be loaded. Returns
// true when the file must be read again (the calibration source changed).
bool SwitchDetectorDefaults(Workspace& ws, bool* finished) {
    SpectrumRecord& s = ws.spectrum;
    const int det = s.info.DetNum;
    *finished = true;
    bool yes = false;
    if (ws.params.SetDefaultsFromDetector) {
        yes = true;
    } else if (s.info.DetectorFile == 0 || s.format == kFormatNative ||
               s.format == kFormatSpectran) {
        const auto path = DefaultsFilePath(ws, ws.params.AppName.str(), det);
        if (!FindFile(path)) return false;
        yes = ws.prompt.AskYes("Open Default Parameter file number " + std::to_string(det),
                               "This Spectrum is from Detector " + std::to_string(det), kAnswerYes);
    } else {
        s.info.DetNum = ws.params.DetectorNumber;
        return false;
    }
    if (!yes) return false;
    const int before = s.info.DetectorFile;
    if (!LoadDefaults(ws, det) || s.format == kFormatNative) return false;
    s.info.DetectorFile = ws.params.DefaultDetFile;
    if ((before == 0) != (s.info.DetectorFile == 0)) {
        *finished = false;
        return true;
    }
    return false;
}

// An automated analysis without a calibration step needs the detector's
// calibration; calibration runs may be creating it.
bool AnalysesUnattended(const RunOptions& run) {
    return run.automated && run.analyse && !run.energyReCal && !run.energyCal && !run.shapeCal &&
           !run.efficiencyCal;
}

// What makes the calibration a spectrum file carries unusable; a file may
// carry no calibration at all.
std::optional<std::string> SpectrumCalibrationProblem(const SpectrumRecord& s) {
    const int channels = std::clamp<int>(s.info.NumChannels, 1, kMaxChannels);
    if (auto problem = EnergyCalibrationProblem(s.calibration, channels)) return problem;
    if (auto problem = ShapeCalibrationProblem(s.calibration, channels)) return problem;
    return EfficiencyCalibrationProblem(s.calibration);
}

// Libraries named by the sample: the peak search library from the location
// code, the analysis library from the geometry description.
void SetLibrariesFromSample(Workspace& ws) {
    const SampleInfo& info = ws.spectrum.info;
    const std::string location = info.SamLocat.str();
    if (!location.empty() && static_cast<unsigned char>(location[0]) > ' ') {
        std::string code = location.substr(0, 1);
        if (location.size() > 1 && location[1] != ' ') code += location[1];
        const std::string name = "GAMMEM" + code + ".PKS";
        if (IsPlainFileName(name) && FindFile(ws.librariesDir() / name))
            ws.params.PeakSearchLib.set(name);
        else
            ws.prompt.Tell("Error opening " + (ws.librariesDir() / name).string());
    }
    std::string geometry = ws.spectrum.calibration.geometryDescription.str();
    geometry = geometry.substr(0, geometry.find(' ')).substr(0, 5);
    if (!geometry.empty()) {
        std::string name = geometry + ".LIB";
        if (info.DetNum > 0) name = "G" + std::to_string(info.DetNum) + "_" + name;
        if (IsPlainFileName(name) && FindFile(ws.librariesDir() / name)) {
            // Loaded when it is not the library in memory already; one that
            // cannot be read leaves the previous library and its name.
            if (name == ws.library.name || LoadAnalysisLibrary(ws, name))
                ws.params.AnalysisLib.set(name);
        } else {
            ws.prompt.Tell("Error opening " + (ws.librariesDir() / name).string());
        }
    }
}

}  // namespace

std::filesystem::path& SpectraDirFor(Workspace& ws, int format) {
    return format == kFormatNative ? ws.currentSpectraDir : ws.currentOtherSpectraDir;
}

void DeletePreviousReports(Workspace& ws) {
    static constexpr std::array<const char*, 5> kReports = {
        "Main Report.txt", "Header Report.txt", "Peak Fit Report.txt", "Activity Report.txt",
        "Diagnostic Report.txt"};
    for (const char* name : kReports) {
        std::error_code ec;
        std::filesystem::remove(ws.workingDir / name, ec);
    }
}

int OpenSpectrum(Workspace& ws, bool interactive) {
    SpectrumRecord& s = ws.spectrum;
    ws.status.Show("Reading Spectral data file");
    // The peaks of the previous spectrum never outlive it.
    ClearPeakList(ws);

    for (;;) {
        const int calibrationFile = s.format == kFormatNative ? 0 : ws.params.DefaultDetFile;
        ResetForRead(ws, calibrationFile);
        const auto path = SpectraDirFor(ws, s.format) / s.fileName;
        if (!ReadSpectrumFile(ws, path)) {
            FinishOpen(ws, 0, interactive);
            return 0;
        }
        s.info.DetectorFile = static_cast<std::int16_t>(calibrationFile);
        if (s.info.LiveTime == 0.0f)
            ws.prompt.Tell("Set the Live Time using the Spectrum Edit command",
                           "Warning, the Live Count Time was zero", kOk | kIconWarning);
        ForceTerminators(s.info);
        s.calibration.geometryDescription.forceTerminator();

        if (s.info.DetNum == 0) s.info.DetNum = ws.params.DetectorNumber;
        if (s.info.DetNum == ws.params.DetectorNumber || s.info.DetNum > 999 || ws.run.analyse)
            break;
        bool finished = true;
        if (!SwitchDetectorDefaults(ws, &finished) || finished) break;
    }

    s.displayName = s.fileName;
    ws.params.DisplayName.set(s.fileName);

    if (s.info.DetectorFile == 0) {
        // The spectrum's own calibration is judged as a detector file's is.
        if (const auto problem = SpectrumCalibrationProblem(s)) {
            ws.prompt.Tell("The calibration stored with " + s.fileName +
                           " cannot be used: " + *problem);
            if (AnalysesUnattended(ws.run)) {
                s.present = false;
                FinishOpen(ws, 0, interactive);
                return 0;
            }
        }
        // A background that came with a native spectrum file stays in use.
        if (ws.params.BkgSubtract != 0 && (!s.backgroundFromSpectrum || s.format != kFormatNative))
            (void)LoadDefaultBackground(ws);  // told there; no subtraction without it
    } else if (!LoadDetectorCalibration(ws, s.info.DetectorFile, ws.params.DefaultGeometry, true) &&
               AnalysesUnattended(ws.run)) {
        // Nobody is there to notice the warning: results without the
        // calibration would be reported as a success.
        s.present = false;
        FinishOpen(ws, 0, interactive);
        return 0;
    }

    (void)SaveDefaults(ws);  // told there; the spectrum is open either way
    s.present = true;

    if (s.info.IrradDate.month == 0) {
        s.info.IrradDate = s.info.SampleDate;
        s.info.IrradTime = s.info.SampleTime;
    }
    if (!ws.run.automated && ws.params.SetLibsFromSample) SetLibrariesFromSample(ws);

    const std::string sampleType = s.info.SamType.str();
    if (!sampleType.empty() && IsPlainFileName(sampleType + ".lib") &&
        FindFile(ws.librariesDir() / (sampleType + ".lib")))
        ws.params.LODLib.set(sampleType + ".lib");

    // Outside automated runs the peaks of the last analysis of this file come
    // back, so that it need not be searched and fitted again.
    if (!ws.run.automated) (void)LoadPeakList(ws);  // none yet: the list stays empty

    if (s.loadMode != LoadMode::Add) FinishOpen(ws, 1, interactive);
    return 1;
}

void FinishOpen(Workspace& ws, int result, bool interactive) {
    SpectrumRecord& s = ws.spectrum;
    SampleInfo& info = s.info;
    if (IsWeightUnit(info.SizeUnits.str())) {
        info.SampleWht = info.SampleSize * ws.params.DryWetRatio;
        info.WeightUnits = info.SizeUnits;
        ws.currentDryWetRatio = ws.params.DryWetRatio;
    } else {
        ws.currentDryWetRatio = 0.0f;
    }
    if (info.WeightUnits.empty()) info.WeightUnits.setUnterminated("gram");

    ws.workingMaxWidthChange = ws.params.MaxWidthChange;
    ws.lookForNewPeaks = ws.params.NewPeaks != 0;
    ws.highDeadTime = false;
    ws.deadTimePercent = 0;
    if (result == 0) return;

    if (s.format != kFormatNative && s.format != kFormatFromMca && info.DetectorFile > 0 &&
        !ws.run.analyse && (!ws.run.automated || ws.params.IgnoreHeader)) {
        info.SampleNum = ws.params.SpectrumNumber;
        if (info.GeomNum == 0) info.GeomNum = ws.params.DefaultGeometry;
        // The sample information dialogue is shown here by the desktop
        // program; unattended runs never show it.
    }

    s.overlayShown = false;
    PutEfficiencyPointsInUse(ws);
    (void)interactive;  // the desktop program refreshes its display here

    if (s.format == kFormatNative && ws.params.DensityCorr != 0)
        (void)CheckDensityCorrection(ws, !interactive);  // a correction not in force is told

    if (info.TrueTime <= 0.0f) {
        info.TrueTime = info.LiveTime;
    } else {
        // Times from a damaged file can put this beyond any integer.
        ws.deadTimePercent =
            ClampedWholeNumber<int>((info.TrueTime - info.LiveTime) * 100.0f / info.TrueTime);
    }

    if (ws.params.MaxDeadTime > 0 && ws.deadTimePercent >= ws.params.MaxDeadTime) {
        char caption[64];
        std::snprintf(caption, sizeof caption, "This Spectrum has a Dead Time of %d %%",
                      ws.deadTimePercent);
        const bool adjust =
            ws.run.analyse ||
            ws.prompt.AskYes("Adjust the appropriate Analysis Parameters ?", caption, kAnswerYes);
        if (adjust) {
            ws.workingMaxWidthChange = 2.0f * ws.params.MaxWidthChange;
            ws.lookForNewPeaks = false;
            ws.highDeadTime = true;
        }
    }
    ws.status.Show("Spectral data read");
}

}  // namespace corvalites
