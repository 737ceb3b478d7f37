#pragma once
// The pulser calibration file "Pulser%02d.cal" in the calibration directory:
// one 44-byte record per detector, read at start-up, on a change of detector
// and when a detector file is opened, written by the pulser calibration.

#include <string>

namespace corvalites {

struct Workspace;

std::string PulserCalibrationFileName(int detector);  // "Pulser%02d.cal"

// Reads the pulser calibration of detector nn (0: DetectorNumber) into
// ws.calibrationState.pulser, forgetting the record and the measurement held
// before. A file that cannot be opened (told only with a window), that is not
// exactly one record long or holds numbers that are not finite leaves no
// calibration loaded: "Error Reading Pulser Calibration file:- <path>".
// While the pulser calibration dialogue is open nothing is read and the
// result is 1. Returns 1 or 0.
[[nodiscard]] int ReadPulserCalibration(Workspace& ws, int detector, bool window);

// Writes the record of ws.calibrationState.pulser to the file the user picks
// in "Select Calibration Directory" (starting in the calibration directory
// with "Pulser%02d.cal" of DetectorFile, else DetNum, else DetectorNumber);
// the chosen directory becomes the calibration directory. Success switches
// "Enable Pulser Correction" on and clears the modified mark. A failed write
// leaves the file as it was ("Error Writing Pulser Calibration file").
// Returns 1, or 0 when cancelled or failed.
[[nodiscard]] int SavePulserCalibration(Workspace& ws);

}  // namespace corvalites
