/*
 * Names and locates the per-detector calibration files, copies the blocks of a calibration record
 * between records, and lists the geometries a file has calibrated. RecordAt cuts one 512-byte
 * record out of a whole-file image and decodes it. CalibratedGeometries reads the file from
 * CalibrationDirectory and walks its records through RecordAt. NoteCalibrationChanged sets the
 * flags that SaveDetectorCalibration later reads to decide which blocks to write.
 */
#include "calibration/calibration_file.h"

#include <cstdio>
#include <span>

#include "platform/drive_type.h"
#include "platform/file_io.h"
#include "platform/stored_paths.h"
#include "platform/text_trim.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace fs = std::filesystem;

namespace {

// The 32-byte buffer truncates rather than overflows on an over-wide number; detector 7 with
// "Det_%02d.cal" gives Det_07.cal.
std::string NumberedName(const char* format, int detector) {
    char name[32];
    std::snprintf(name, sizeof name, format, detector);
    return name;
}

}  // namespace

std::string CalibrationFileName(int detector) {
    return NumberedName("Det_%02d.cal", detector);
}

std::string EfficiencyPointsFileName(int detector) {
    return NumberedName("Det_%02d.efp", detector);
}

std::optional<fs::path> CalibrationDirectory(const Workspace& ws) {
    return StoredDirectoryToPath(ws.params.CalibrationDir.str(), ws.workingDir);
}

bool IsNetworkDrive(const Workspace& ws, const fs::path& dir) {
    // A function installed in calibrationState takes precedence over the drive-type query whenever
    // it is set.
    if (ws.calibrationState.networkDrive) return ws.calibrationState.networkDrive(dir);
    return DriveTypeOf(dir) == DriveType::Remote;
}

void NoteCalibrationChanged(Workspace& ws, CalibrationBlock block) {
    // The overall flag is what PromptSaveCalibration checks; the per-block flags tell
    // SaveDetectorCalibration which blocks to write.
    ws.calibrationModified = true;
    CalibrationState& state = ws.calibrationState;
    switch (block) {
        case CalibrationBlock::Energy:
            state.energyModified = true;
            break;
        case CalibrationBlock::Shape:
            state.shapeModified = true;
            break;
        case CalibrationBlock::Efficiency:
            state.efficiencyModified = true;
            break;
    }
}

// Only the energy fields move; the shape and geometry fields of `to` keep their values, so a load
// can keep the spectrum's energy while taking the file's shape.
void CopyEnergyBlock(const DetectorCalibration& from, DetectorCalibration& to) {
    to.energyTerms = from.energyTerms;
    to.energyCoeff = from.energyCoeff;
    to.energyPointCount = from.energyPointCount;
    to.energyPoints = from.energyPoints;
    to.energyDate = from.energyDate;
    to.energyTime = from.energyTime;
}

void CopyShapeBlock(const DetectorCalibration& from, DetectorCalibration& to) {
    to.widthType = from.widthType;
    to.widthCoeff = from.widthCoeff;
    to.lowTailTerms = from.lowTailTerms;
    to.lowTailCoeff = from.lowTailCoeff;
    to.highTailTerms = from.highTailTerms;
    to.highTailCoeff = from.highTailCoeff;
    to.widthFactorCoeff = from.widthFactorCoeff;
    to.shapeDate = from.shapeDate;
    to.shapeTime = from.shapeTime;
}

void CopyGeometryPart(const DetectorCalibration& from, DetectorCalibration& to) {
    to.crossoverEnergy = from.crossoverEnergy;
    to.lowOrder = from.lowOrder;
    to.lowCoeff = from.lowCoeff;
    to.highOrder = from.highOrder;
    to.highCoeff = from.highCoeff;
    to.lowVariance = from.lowVariance;
    to.highVariance = from.highVariance;
    to.efficiencyDate = from.efficiencyDate;
    to.linearPolyOrder = from.linearPolyOrder;
    to.efficiencyTime = from.efficiencyTime;
    to.geometryDescription = from.geometryDescription;
    to.sampleSize = from.sampleSize;
    to.sampleSizeUnits = from.sampleSizeUnits;
    to.defaultBackgroundFile = from.defaultBackgroundFile;
    to.densityCalibrate = from.densityCalibrate;
    to.totalUncertainty = from.totalUncertainty;
    to.varianceTermsValid = from.varianceTermsValid;
}

std::optional<DetectorCalibration> RecordAt(const std::vector<std::uint8_t>& image, int index) {
    if (index < 0) return std::nullopt;
    const std::size_t at = static_cast<std::size_t>(index) * kCalibrationRecordSize;
    // at > size is tested first so size - at cannot wrap; with a 1000-byte image, index 1 starts
    // at 512 and leaves 488 bytes, too few, so only index 0 decodes.
    if (at > image.size() || image.size() - at < kCalibrationRecordSize) return std::nullopt;
    return DecodeCalibration(std::span<const std::uint8_t, kCalibrationRecordSize>(
        image.data() + at, kCalibrationRecordSize));
}

std::vector<CalibratedGeometry> CalibratedGeometries(const Workspace& ws, int detector) {
    std::vector<CalibratedGeometry> list;
    const auto dir = CalibrationDirectory(ws);
    if (!dir) return list;
    const auto image = ReadWholeFile(*dir / CalibrationFileName(detector));
    if (!image) return list;
    // Integer division leaves out a trailing partial record.
    const int records = static_cast<int>(image->size() / kCalibrationRecordSize);
    for (int k = 0; k < records; ++k) {
        const auto record = RecordAt(*image, k);
        // A positive day in the efficiency date marks a calibrated geometry; unreadable or
        // never-calibrated records are skipped, and the numbering still follows k.
        if (!record || record->efficiencyDate.day <= 0) continue;
        FixedText<40> description = record->geometryDescription;
        description.forceTerminator();
        // Blank padding after the terminator is how the file stores short texts.
        list.push_back({k + 1, std::string(TrimEnd(description.str(), " "))});
    }
    return list;
}

}  // namespace corvalites
