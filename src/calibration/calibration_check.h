#pragma once
// Whether a calibration record from a detector calibration file, or the one
// a spectrum file carries, can be used. A section that was never calibrated
// is zero and fine; values that no calibration produces are not: numbers that
// are not finite, term counts out of range, an energy that does not increase
// with the channel, peak widths that are not positive or wider than the
// spectrum.

#include <optional>
#include <string>

#include "workspace/detector_calibration.h"

namespace corvalites {

// What is wrong with the energy block, in words for the user; nullopt when
// nothing is. `channels` is the number of channels the calibration must
// serve.
std::optional<std::string> EnergyCalibrationProblem(const DetectorCalibration& cal, int channels);

// The same for the shape block (width, tails, width factor), evaluated with
// the energy calibration of the record.
std::optional<std::string> ShapeCalibrationProblem(const DetectorCalibration& cal, int channels);

// The same for the efficiency part of a geometry record.
std::optional<std::string> EfficiencyCalibrationProblem(const DetectorCalibration& cal);

}  // namespace corvalites
