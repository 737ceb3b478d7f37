#include <algorithm>
#include <array>
#include <cstdlib>
#include <span>
#include <string>

#include "calibration/calibration_check.h"
#include "calibration/calibration_file.h"
#include "calibration/pulser_file.h"
#include "platform/byte_cursor.h"
#include "platform/file_dialogs.h"
#include "platform/file_io.h"
#include "platform/text_trim.h"
#include "spectrum/spectrum_file.h"
#include "workspace/background_file.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace fs = std::filesystem;

namespace {

// Offsets within one record of the efficiency points file.
//   0 marker i16 (255)   2 count i16   4 energies f32[40]
// 164 efficiencies f32[40]   324 uncertainties f32[40]   484 reserved[28]
constexpr std::size_t kPointsCount = 2;
constexpr std::size_t kPointsEnergies = 4;
constexpr std::size_t kPointsEfficiencies = 164;
constexpr std::size_t kPointsUncertainties = 324;

// Record 0 as far as the file holds it: the detector-wide part needs only its
// first 488 bytes.
DetectorCalibration FirstRecordOf(const std::vector<std::uint8_t>& image) {
    std::array<std::uint8_t, kCalibrationRecordSize> bytes{};
    std::copy_n(image.begin(), std::min(image.size(), bytes.size()), bytes.begin());
    return DecodeCalibration(bytes);
}

// The geometry's record of the efficiency points file; none when the file,
// the record or its marker is missing.
EfficiencyPoints ReadEfficiencyPoints(const fs::path& path, int geometry) {
    EfficiencyPoints points;
    const auto image = ReadWholeFile(path);
    if (!image) return points;
    const std::size_t at = static_cast<std::size_t>(geometry - 1) * kCalibrationRecordSize;
    if (at >= image->size()) return points;
    const std::size_t length = std::min(kCalibrationRecordSize, image->size() - at);
    ByteReader r(std::span<const std::uint8_t>(image->data() + at, length));
    if (r.i16(0) != kEfficiencyPointsMarker) return points;
    points.count = std::clamp<int>(r.i16(kPointsCount), 0, kMaxEfficiencyPoints);
    r.floats(kPointsEnergies, points.energy);
    r.floats(kPointsEfficiencies, points.efficiency);
    r.floats(kPointsUncertainties, points.uncertainty);
    if (!r.ok()) return EfficiencyPoints{};  // a record cut short by the end of the file
    SortEfficiencyPoints(points);
    return points;
}

bool SameUnits(const FixedText<4>& a, const FixedText<4>& b) {
    return TrimEnd(a.str(), " ") == TrimEnd(b.str(), " ");
}

}  // namespace

int LoadDetectorCalibration(Workspace& ws, int detector, int geometry, bool window) {
    SpectrumRecord& s = ws.spectrum;
    DetectorCalibration& cal = s.calibration;
    const float previousSize = cal.sampleSize;
    const FixedText<4> previousUnits = cal.sampleSizeUnits;

    const int number = detector == 0 ? s.info.DetNum : detector;
    const std::string name = CalibrationFileName(number);
    const auto dir = CalibrationDirectory(ws);
    const fs::path path = (dir ? *dir : fs::path(ws.params.CalibrationDir.str())) / name;
    const auto file = dir ? ReadWholeFile(path) : std::nullopt;
    if (!file) {
        if (window) ws.prompt.Tell("Warning, could not open Calibration file:- " + path.string());
        return 0;
    }
    const bool network = IsNetworkDrive(ws, *dir);
    const auto localCopy = network ? ReadWholeFile(ws.workingDir / name) : std::nullopt;
    const std::vector<std::uint8_t>& wide = localCopy ? *localCopy : *file;
    // Nothing is taken from a file too short to hold the detector-wide part.
    if (wide.size() < kDetectorWideBytes) {
        ws.prompt.Tell("Error reading Calibration file");
        return 0;
    }

    const DetectorCalibration first = FirstRecordOf(wide);
    const bool keepSpectrumEnergy = ws.params.UseSpecEnergyCal && s.format != kFormatFromMca;
    DetectorCalibration detectorWide = cal;
    if (!keepSpectrumEnergy) CopyEnergyBlock(first, detectorWide);
    CopyShapeBlock(first, detectorWide);
    // A damaged or foreign file must not pass for a calibration: an analysis
    // with it would report nonsense as a success. Nothing of it is taken.
    const int channels = s.info.NumChannels >= 1 && s.info.NumChannels <= kMaxChannels
                             ? s.info.NumChannels
                             : kMaxChannels;
    auto problem =
        keepSpectrumEnergy ? std::nullopt : EnergyCalibrationProblem(detectorWide, channels);
    if (!problem) problem = ShapeCalibrationProblem(detectorWide, channels);
    if (problem) {
        const fs::path widePath = localCopy ? ws.workingDir / name : path;
        ws.prompt.Tell("The calibration file " + widePath.string() +
                       " cannot be used: " + *problem);
        return 0;
    }
    cal = detectorWide;
    // Files written before the shape calibration had its own date.
    if (cal.shapeDate.day == 0) {
        cal.shapeDate = cal.energyDate;
        cal.shapeTime = cal.energyTime;
    }
    if (cal.widthType == 0.0f && window)
        ws.prompt.Tell("Warning, there is no Shape Calibration currently loaded", "Corvalites");
    s.info.DetectorFile = static_cast<std::int16_t>(detector);

    if (geometry != 0) {
        if (geometry < 0) {
            ws.prompt.Tell("Error reading Geometry " + std::to_string(geometry) + " Calibration.");
            return 0;
        }
        const auto record = RecordAt(*file, geometry - 1);
        if (!record || record->efficiencyDate.day <= 0) {
            ws.prompt.Tell("Warning, there is no Calibration for Geometry " +
                           std::to_string(geometry));
            return 0;
        }
        if (const auto damaged = EfficiencyCalibrationProblem(*record)) {
            ws.prompt.Tell("The calibration file " + path.string() +
                           " cannot be used for geometry " + std::to_string(geometry) + ": " +
                           *damaged);
            return 0;
        }
        CopyGeometryPart(*record, cal);
        cal.geometryDescription.forceTerminator();
        s.info.GeomNum = static_cast<std::int16_t>(geometry);

        // A sample size that is unset, or still the one the previous geometry
        // suggested, follows the geometry.
        if (detector > 0 &&
            (s.info.SampleSize == 0.0f ||
             (s.info.SampleSize == previousSize && SameUnits(s.info.SizeUnits, previousUnits)))) {
            s.info.SampleSize = cal.sampleSize;
            s.info.SizeUnits = cal.sampleSizeUnits;
        }
        (void)LoadGeometryBackground(ws);  // without one, subtraction is switched off

        s.efficiencyPoints =
            ReadEfficiencyPoints(*dir / EfficiencyPointsFileName(number), geometry);
        PutEfficiencyPointsInUse(ws);
    }

    ws.calibrationState.loaded = true;
    ws.calibrationState.densityDetector = s.info.DetectorFile;
    return 1;
}

int OpenDetectorFile(Workspace& ws, int geometry) {
    AnalysisParameters& p = ws.params;
    const int suggested = p.DefaultDetFile != 0 ? p.DefaultDetFile : p.DetectorNumber;
    const auto dir = CalibrationDirectory(ws);
    const bool network = dir && IsNetworkDrive(ws, *dir);
    if (!ws.dialogs) return 0;
    const auto chosen = ws.dialogs->ChooseOpenFile(
        network ? "Open Detector File - Network Drive Selected" : "Open Detector File",
        "Detector Files (Det_*.cal)", network || !dir ? ws.workingDir : *dir,
        CalibrationFileName(suggested));
    if (!chosen) return 0;
    if (!network) {
        const std::string chosenDir = chosen->parent_path().string();
        if (chosenDir.size() >= p.CalibrationDir.bytes.size()) {
            ws.prompt.Tell("The directory name is too long:- " + chosenDir);
            return 0;
        }
        p.CalibrationDir.set(chosenDir);
    }
    const std::string name = chosen->filename().string();
    const int number = name.size() > 4 ? std::atoi(name.substr(4, 2).c_str()) : 0;
    if (number < 1 || number > 99) {
        ws.prompt.Tell(
            "The filename should be in the form:- Det_nn.cal, where nn is between 0 and 99");
        return 0;
    }
    const int loaded = LoadDetectorCalibration(ws, number, geometry, true);
    // A failed read is told there and leaves no pulser correction in force.
    if (p.PulserCorr != 0) (void)ReadPulserCalibration(ws, number, true);
    return loaded;
}

}  // namespace corvalites
