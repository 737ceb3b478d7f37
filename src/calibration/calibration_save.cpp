/*
 * Writes calibrations back to the per-detector file and its efficiency points file.
 * SaveDetectorCalibration picks the file by dialogue or by derived name, reads it or starts a
 * zeroed image, and rewrites record 0 with the energy and shape blocks the state marks as
 * modified. It then writes the image and, only after that and only if the efficiency was modified,
 * hands the same image to SaveEfficiencyPart. Every write replaces a whole file through
 * WriteFileAtomically.
 */
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "calibration/calibration_file.h"
#include "calibration/density_correction.h"
#include "platform/byte_cursor.h"
#include "platform/file_io.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace fs = std::filesystem;

namespace {

constexpr const char* kNameRule =
    "The filename should be in the form Det_nn.cal,where nn is a number greater than 0";

// DetectorFile, else the spectrum's detector, else the parameters' one.
int DetectorToSave(const Workspace& ws) {
    // Each source counts only when nonzero; with DetectorFile 0 and DetNum 3 the file is
    // Det_03.cal.
    if (ws.spectrum.info.DetectorFile != 0) return ws.spectrum.info.DetectorFile;
    if (ws.spectrum.info.DetNum != 0) return ws.spectrum.info.DetNum;
    return ws.params.DetectorNumber;
}

// An existing file is rewritten under the name it has (names may differ in
// letter case from the one asked for).
fs::path ExistingOr(const fs::path& path) {
    const auto found = FindFile(path);
    return found ? *found : path;
}

std::vector<std::uint8_t> NewFileImage() {
    // 50 zeroed records of 512 bytes, 25600 bytes in all; a zero efficiency day makes every
    // geometry read as uncalibrated.
    return std::vector<std::uint8_t>(kNewCalibrationFileRecords * kCalibrationRecordSize, 0);
}

// Grows the image with zeroed records until record `records` - 1 exists.
// Returns true when it had to grow.
bool ExtendToRecords(std::vector<std::uint8_t>& image, int records) {
    // Geometry 60 needs 60 records, 30720 bytes: a 50-record image grows by 10 zeroed records,
    // while a larger image is left as it is.
    const std::size_t needed = static_cast<std::size_t>(records) * kCalibrationRecordSize;
    if (image.size() >= needed) return false;
    image.resize(needed, 0);
    return true;
}

void PutRecord(std::vector<std::uint8_t>& image, int index, const DetectorCalibration& record) {
    const auto bytes = EncodeCalibration(record);
    // There is no bounds check here; every caller has first made the record exist, by
    // ExtendToRecords or by a successful RecordAt for the same index.
    std::copy(bytes.begin(), bytes.end(),
              image.begin() + static_cast<std::ptrdiff_t>(index * kCalibrationRecordSize));
}

void SeedFromSharedFile(std::vector<std::uint8_t>& image, const fs::path& shared) {
    const auto bytes = ReadWholeFile(shared);
    // Only record 0 is taken from the shared file, and only when the whole record is there;
    // otherwise the new copy keeps its zeros.
    if (bytes && bytes->size() >= kCalibrationRecordSize)
        std::copy_n(bytes->begin(), kCalibrationRecordSize, image.begin());
}

// The detector number a chosen file name carries: the two characters after
// "Det_", read as a number; 0 when there is none.
int NumberInName(const fs::path& path) {
    const std::string name = path.filename().string();
    // Names shorter than five characters carry no number; atoi of the two characters after "Det_"
    // gives 7 for Det_07.cal and 0 for letters.
    if (name.size() < 5) return 0;
    return std::atoi(name.substr(4, 2).c_str());
}

// The save dialogue. nullopt when cancelled or refused (told).
std::optional<fs::path> ChooseCalibrationFile(Workspace& ws, const fs::path& startDir, bool network,
                                              const std::string& name) {
    if (!ws.dialogs) return std::nullopt;
    auto chosen = ws.dialogs->ChooseSaveFile(
        network ? "Saving Energy Calibration Locally" : "Save Detector Calibration File",
        "Detector Files (Det_*.cal)", startDir, name);
    if (!chosen) return std::nullopt;
    // A name typed with no dot at all gets .cal before its number is read.
    if (chosen->filename().string().find('.') == std::string::npos) *chosen += ".cal";
    const int number = NumberInName(*chosen);
    if (number < 1) {
        ws.prompt.Tell(kNameRule);
        return std::nullopt;
    }
    // DetectorFile takes the chosen number, so the efficiency points saved later in the same save
    // go to that detector through DetectorToSave.
    ws.spectrum.info.DetectorFile = static_cast<std::int16_t>(number);
    if (!network) {
        const std::string dir = chosen->parent_path().string();
        // The directory must be shorter than the fixed CalibrationDir field; a longer one stops
        // the save with nothing changed.
        if (dir.size() >= ws.params.CalibrationDir.bytes.size()) {
            ws.prompt.Tell("The directory name is too long:- " + dir);
            return std::nullopt;
        }
        ws.params.CalibrationDir.set(dir);
    }
    return chosen;
}

int SaveEfficiencyPart(Workspace& ws, std::vector<std::uint8_t>& image, const fs::path& path,
                       bool window, bool network) {
    // This runs after record 0 is already written, so on a network drive the energy and shape are
    // saved but the efficiency part is refused.
    if (network) {
        ws.prompt.Tell("Cannot Save Efficiency onto a networked drive");
        return 0;
    }
    const int geometry = ws.spectrum.info.GeomNum;
    if (geometry < 1) {
        ws.prompt.Tell("Error writing Calibration file");
        return 0;
    }
    // Extending first guarantees the geometry's record exists for RecordAt; a freshly added record
    // is zero and asks no question.
    const bool extended = ExtendToRecords(image, geometry);
    const auto existing = RecordAt(image, geometry - 1);
    if (existing && existing->efficiencyDate.day > 0 && window &&
        !ws.prompt.AskYes("Update the Calibration for Geometry " + std::to_string(geometry) + " ?",
                          "The Geometry is already Calibrated", kAnswerYes))
        return 0;
    PutRecord(image, geometry - 1, ws.spectrum.calibration);
    if (!WriteFileAtomically(path, image)) {
        ws.prompt.Tell(extended ? "Error extending Calibration file"
                                : "Error writing Calibration file");
        return 0;
    }
    // A failure in the points or density file leaves efficiencyModified set, so a later save
    // writes the efficiency part again.
    if (!SaveEfficiencyPoints(ws)) return 0;
    if (ws.spectrum.calibration.densityCalibrate != 0 && !UpdateDensityFile(ws)) return 0;
    ws.calibrationState.efficiencyModified = false;
    return 1;
}

}  // namespace

int SaveDetectorCalibration(Workspace& ws, bool window) {
    CalibrationState& state = ws.calibrationState;
    const int number = DetectorToSave(ws);
    const std::string name = CalibrationFileName(number);
    const auto dir = CalibrationDirectory(ws);
    const bool network = dir && IsNetworkDrive(ws, *dir);

    fs::path path;
    if (window) {
        // The dialogue starts in the working directory on a network drive or when the stored
        // directory names an unknown drive.
        const auto chosen =
            ChooseCalibrationFile(ws, network || !dir ? ws.workingDir : *dir, network, name);
        if (!chosen) return 0;
        path = *chosen;
    } else {
        if (number < 1) {
            ws.prompt.Tell(kNameRule);
            return 0;
        }
        if (!dir) {
            ws.prompt.Tell("Error Opening " +
                           (fs::path(ws.params.CalibrationDir.str()) / name).string());
            return 0;
        }
        // On a network drive a workstation keeps its own energy and shape
        // calibration in its working directory, which is where loads look.
        path = (network ? ws.workingDir : *dir) / name;
    }
    path = ExistingOr(path);

    const bool exists = FileExists(path);
    // The overwrite question is asked when the energy changed or the efficiency did not; an
    // efficiency-only save is confirmed per geometry instead.
    if (exists && window && (state.energyModified || !state.efficiencyModified) &&
        !ws.prompt.AskYes("Update Calibration file " + path.string() + " ?",
                          "The Calibration file already exists", kAnswerYes))
        return 0;
    // A missing file starts as a zeroed 50-record image; an existing file that cannot be read
    // stops the save.
    auto image = exists ? ReadWholeFile(path) : std::optional(NewFileImage());
    if (!image) {
        ws.prompt.Tell("Error Opening " + path.string());
        return 0;
    }
    // A workstation's first own copy starts from the shared detector-wide
    // part, so that saving one block does not hide the other behind zeros.
    if (!exists && network) SeedFromSharedFile(*image, *dir / name);
    // An existing file shorter than one record cannot supply record 0 and is refused rather than
    // overwritten.
    const auto first = RecordAt(*image, 0);
    if (!first) {
        ws.prompt.Tell("Error Reading existing Calibration data");
        return 0;
    }

    // Blocks that were not modified keep what the file already holds.
    DetectorCalibration record0 = *first;
    if (state.energyModified) CopyEnergyBlock(ws.spectrum.calibration, record0);
    if (state.shapeModified) CopyShapeBlock(ws.spectrum.calibration, record0);
    PutRecord(*image, 0, record0);
    if (!WriteFileAtomically(path, *image)) {
        // Creating the file is part of opening it.
        ws.prompt.Tell(exists ? std::string("Error writing Calibration file")
                              : "Error Opening " + path.string());
        return 0;
    }

    // calibrationModified stays true when the efficiency part fails, even though record 0 is
    // already on disk.
    if (state.efficiencyModified && !SaveEfficiencyPart(ws, *image, path, window, network))
        return 0;
    ws.calibrationModified = false;
    return 1;
}

int SaveEfficiencyPoints(Workspace& ws) {
    const int geometry = ws.spectrum.info.GeomNum;
    const auto dir = CalibrationDirectory(ws);
    const std::string name = EfficiencyPointsFileName(DetectorToSave(ws));
    const fs::path path =
        ExistingOr((dir ? *dir : fs::path(ws.params.CalibrationDir.str())) / name);
    const std::string failure = "Error writing Efficiency points file:- " + path.string();
    if (!dir || geometry < 1) {
        ws.prompt.Tell(failure);
        return 0;
    }
    auto image = FileExists(path) ? ReadWholeFile(path) : std::optional(NewFileImage());
    if (!image) {
        ws.prompt.Tell(failure);
        return 0;
    }
    // The result is ignored: both a new and an added record start zeroed and are overwritten next.
    ExtendToRecords(*image, geometry);

    const EfficiencyPoints& points = ws.spectrum.efficiencyPoints;
    const std::size_t at = static_cast<std::size_t>(geometry - 1) * kCalibrationRecordSize;
    ByteWriter w(std::span<std::uint8_t>(image->data() + at, kCalibrationRecordSize));
    w.i16(0, kEfficiencyPointsMarker);
    w.i16(2, static_cast<std::int16_t>(std::clamp(points.count, 0, kMaxEfficiencyPoints)));
    // All 40 slots of each array, whatever the count.
    w.floats(4, points.energy);
    w.floats(164, points.efficiency);
    w.floats(324, points.uncertainty);
    if (!WriteFileAtomically(path, *image)) {
        ws.prompt.Tell(failure);
        return 0;
    }
    return 1;
}

int PromptSaveCalibration(Workspace& ws) {
    if (!ws.calibrationModified) return 1;
    // Cancel stops the caller; No drops the modified flag so the question is not asked again; Yes
    // saves, with dialogues only when a dialog provider exists.
    const int answer =
        ws.prompt.Ask("Save changes to a Detector file ?", "The Calibration has been modified",
                      kYesNoCancel | kIconWarning, kAnswerYes);
    if (answer == kAnswerCancel) return 0;
    if (answer == kAnswerYes) return SaveDetectorCalibration(ws, ws.dialogs != nullptr);
    ws.calibrationModified = false;
    return 1;
}

}  // namespace corvalites
