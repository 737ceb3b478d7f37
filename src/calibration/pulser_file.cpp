/*
 * Names, reads and writes the per-detector pulser calibration file. Reading first forgets the held
 * record, measurement and marks, so any failure leaves no pulser calibration loaded. Only a file
 * exactly kPulserRecordSize bytes long whose fields are all finite is accepted. Saving writes to a
 * user-chosen place, then makes that folder the calibration directory and switches the pulser
 * correction on.
 */
#include "calibration/pulser_file.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <span>

#include "calibration/calibration_file.h"
#include "platform/file_io.h"
#include "workspace/pulser_calibration.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace fs = std::filesystem;
namespace {

bool Finite(const PulserCalibration& p) {
    return std::isfinite(p.centre) && std::isfinite(p.energy) && std::isfinite(p.width) &&
           std::isfinite(p.countRate) && std::isfinite(p.areaUncert);
}

}  // namespace

std::string PulserCalibrationFileName(int detector) {
    char name[32];
    // Example: detector 3 gives "Pulser03.cal"; numbers of three or more digits widen the name.
    std::snprintf(name, sizeof name, "Pulser%02d.cal", detector);
    return name;
}

int ReadPulserCalibration(Workspace& ws, int detector, bool window) {
    PulserState& pulser = ws.calibrationState.pulser;
    // Nothing is reset here, so a calibration in progress keeps its record and measurement.
    if (pulser.calibrating) return 1;
    // A measurement belongs to the calibration it was searched with.
    pulser.record = PulserCalibration{};
    pulser.loaded = false;
    pulser.measured = PulserMeasurement{};
    pulser.fitted = pulser.modified = false;
    if (detector == 0) detector = ws.params.DetectorNumber;
    const auto dir = CalibrationDirectory(ws);
    // The working directory is used only to build the message path; without a calibration
    // directory nothing is read.
    const fs::path path = (dir ? *dir : ws.workingDir) / PulserCalibrationFileName(detector);
    const std::string message = "Error Reading Pulser Calibration file:- " + path.string();
    const auto bytes = dir ? ReadWholeFile(path) : std::nullopt;
    if (!bytes) {
        // A missing file is told only with a window, but wrong content is always told.
        if (window) ws.prompt.Tell(message);
        return 0;
    }
    // Any other length is not a pulser record (a detector file renamed, a
    // file cut short): its numbers would correct every channel wrongly.
    if (bytes->size() != kPulserRecordSize) {
        ws.prompt.Tell(message);
        return 0;
    }
    const PulserCalibration record =
        DecodePulserCalibration(std::span<const std::uint8_t, kPulserRecordSize>(bytes->data(),
                                                                                kPulserRecordSize));
    // NaN or infinite fields are rejected before they can be stored.
    if (!Finite(record)) {
        ws.prompt.Tell(message);
        return 0;
    }
    pulser.record = record;
    pulser.loaded = true;
    return 1;
}

int SavePulserCalibration(Workspace& ws) {
    if (!ws.dialogs) return 0;
    AnalysisParameters& p = ws.params;
    const SampleInfo& s = ws.spectrum.info;
    // The first number above 0 among DetectorFile, DetNum and DetectorNumber names the suggested
    // file.
    const int detector = s.DetectorFile > 0 ? s.DetectorFile : s.DetNum > 0 ? s.DetNum
                                                                             : p.DetectorNumber;
    const auto dir = CalibrationDirectory(ws);
    auto chosen = ws.dialogs->ChooseSaveFile("Select Calibration Directory",
                                             "Pulser Calibration (Pulser*.cal)",
                                             dir ? *dir : ws.workingDir,
                                             PulserCalibrationFileName(detector));
    if (!chosen) return 0;
    // A name with no dot gets ".cal" appended, so "Pulser05" becomes "Pulser05.cal"; a name with a
    // dot is kept as typed.
    if (chosen->filename().string().find('.') == std::string::npos) *chosen += ".cal";
    const std::string chosenDir = chosen->parent_path().string();
    // The directory must fit CalibrationDir's buffer with a byte to spare, and is checked before
    // anything is written.
    if (chosenDir.size() >= p.CalibrationDir.bytes.size()) {
        ws.prompt.Tell("The directory name is too long:- " + chosenDir);
        return 0;
    }
    PulserState& pulser = ws.calibrationState.pulser;
    const auto bytes = EncodePulserCalibration(pulser.record);
    // A failed write leaves the parameters and marks untouched.
    if (!WriteFileAtomically(*chosen, bytes)) {
        ws.prompt.Tell("Error Writing Pulser Calibration file");
        return 0;
    }
    // The parameters change only after a successful write.
    p.CalibrationDir.set(chosenDir);
    p.PulserCorr = 1;
    pulser.loaded = true;
    pulser.modified = false;
    return 1;
}

}  // namespace corvalites
