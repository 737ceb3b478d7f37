#pragma once
// The efficiency calibration as a procedure: its precondition (energy and
// shape calibrations, a fitted peak list), reading the source data, the
// opening shared with the dialogue, and the unattended run.

#include "calibration/efficiency_fit.h"

namespace corvalites {

struct Workspace;


// Checks the calibration directory and the energy and shape calibrations,
// then (always in automated runs, on Yes interactively) searches and fits
// the peaks. Returns whether to continue.
[[nodiscard]] bool PrepareEfficiencyCalibration(Workspace& ws);

// Reads the source data: in an automated run the file "src=" names plus
// ".efc"; interactively the file chosen (".efc" or ISOCS ".ecc"). Returns the
// number of source lines (0 also when nothing could be read, told).
int ReadSourceData(Workspace& ws, EfficiencyCalibrationJob& job);

// The opening after the source data are read: switches, geometry number,
// the standard weight in grams, then the points. Returns the number of
// points, or -1 when they cannot be measured.
int StartEfficiencyCalibration(Workspace& ws, EfficiencyCalibrationJob& job);

// Prepare, read the source (no lines fails), open, calibrate; on success the
// calibration is saved without a window. The report is written either way.
// Returns 1 on success, 0 on failure ("Calibration was not completed").
[[nodiscard]] int AutoEfficiencyCalibration(Workspace& ws);

}  // namespace corvalites
