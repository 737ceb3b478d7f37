#pragma once
// The energy calibration fit: the working points (centroid channel, known
// energy) fitted by least squares, the result stored in the energy block of
// the current calibration record.

#include "workspace/detector_calibration.h"

namespace corvalites {

struct Workspace;

// Fits the points of ws.calibrationState.points in energy mode, first order,
// or second order when asked and more than two points are listed (the fit
// itself drops to first order with only two usable points). On success the
// energy block takes the term count, the coefficients, the first 25 listed
// energies and the date and time ws.Now(); the block is noted as changed and
// the list is marked calibrated. Fewer than two points, a singular system or
// a calibration the analysis could not use (an energy that does not increase
// with the channel over the spectrum) fail and leave the record as it was.
[[nodiscard]] bool FitEnergyCalibration(Workspace& ws, bool secondOrder);

// The end of every energy fit: `fitted` takes the date and time ws.Now() and
// becomes the current calibration, noted as changed, with the working list
// marked calibrated; a record the analysis could not use is told and refused.
[[nodiscard]] bool StoreFittedEnergyCalibration(Workspace& ws, DetectorCalibration fitted);

}  // namespace corvalites
