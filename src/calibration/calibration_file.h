#pragma once
// The detector calibration file "Det_%02d.cal" (one 512-byte calibration
// record per counting geometry; record 0 also carries the detector-wide energy
// and shape calibration) and its companion efficiency points file
// "Det_%02d.efp", both in the calibration directory of the parameters.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "workspace/detector_calibration.h"

namespace corvalites {

struct Workspace;

// A new file holds this many zeroed records; it grows when a geometry beyond
// its last record is saved.
inline constexpr int kNewCalibrationFileRecords = 50;
// Record 0 must hold at least the detector-wide part and the efficiency part.
inline constexpr std::size_t kDetectorWideBytes = 488;
// The efficiency points record: marker 255, count, then three arrays of 40.
inline constexpr std::int16_t kEfficiencyPointsMarker = 255;

std::string CalibrationFileName(int detector);       // "Det_%02d.cal"
std::string EfficiencyPointsFileName(int detector);  // "Det_%02d.efp"

// The "Calibration file source Directory" of the parameters; nullopt when its
// text names a drive the drive map does not know.
std::optional<std::filesystem::path> CalibrationDirectory(const Workspace& ws);

// True when the directory lies on a network drive. There a workstation's own
// copy of the calibration file in the working directory supplies the energy
// and shape calibration, the shared file the geometries.
bool IsNetworkDrive(const Workspace& ws, const std::filesystem::path& dir);

// Loads the calibration of detector file nn (0: the spectrum's DetNum) for
// geometry g into the current record: the detector-wide part from record 0
// (keeping the spectrum's energy calibration when "Use Spectrum file Energy
// Calibration" is on), then the efficiency part of record g - 1 and the
// geometry's efficiency points. Geometry 0 loads only the detector-wide part.
// Returns 1, or 0 with the reason told: a file that cannot be opened (told
// only with a window) or is too short leaves the record as it was; a geometry
// that is not calibrated leaves the detector-wide part loaded.
[[nodiscard]] int LoadDetectorCalibration(Workspace& ws, int detector, int geometry, bool window);

// The "Open Detector File" command: the chosen Det_nn.cal (nn 1-99) is loaded
// for the geometry (DefaultGeometry from the menu, GeomNum from the sample
// information dialogue) and, outside a network drive, its directory becomes
// the calibration directory. Returns the load's result; 0 when cancelled.
[[nodiscard]] int OpenDetectorFile(Workspace& ws, int geometry);

// Saves what the calibrations changed: the energy and shape blocks into record
// 0, and with a modified efficiency the whole record into the record of the
// current geometry plus its efficiency points. Without a window the file is
// Det_nn.cal (nn = DetectorFile, else DetNum, else DetectorNumber) in the
// calibration directory and nothing is asked; with a window the save dialogue
// chooses the file and existing calibrations are confirmed. Returns 1 or 0.
[[nodiscard]] int SaveDetectorCalibration(Workspace& ws, bool window);

// Writes the current efficiency points into the record of the current
// geometry in the efficiency points file. Returns 1 or 0.
[[nodiscard]] int SaveEfficiencyPoints(Workspace& ws);

// Before the spectrum is replaced or the program ends: offers to save a
// calibration that was changed and not saved. Returns 1 to go on, 0 to stop.
[[nodiscard]] int PromptSaveCalibration(Workspace& ws);

// A calibration procedure changed a block of the record: it must be saved.
enum class CalibrationBlock { Energy, Shape, Efficiency };
void NoteCalibrationChanged(Workspace& ws, CalibrationBlock block);

// The geometries of a calibration file that have an efficiency calibration.
struct CalibratedGeometry {
    int number = 0;  // record k is geometry k + 1
    std::string description;
};
std::vector<CalibratedGeometry> CalibratedGeometries(const Workspace& ws, int detector);

// The energy and shape blocks of the detector-wide part, copied between
// records (the dates and times included, the reserved bytes not).
void CopyEnergyBlock(const DetectorCalibration& from, DetectorCalibration& to);
void CopyShapeBlock(const DetectorCalibration& from, DetectorCalibration& to);
// The per-geometry part a load reads (bytes 188-475, 490-491 and 504-511).
void CopyGeometryPart(const DetectorCalibration& from, DetectorCalibration& to);

// A 512-byte record of a file image at a record index; a record cut short by
// the end of the file reads as absent.
std::optional<DetectorCalibration> RecordAt(const std::vector<std::uint8_t>& image, int index);

}  // namespace corvalites
