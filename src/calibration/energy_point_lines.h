#pragma once
// What the energy calibration shows of its points: a line per point and the
// goodness of fit, the root-mean-square difference between the listed and
// the fitted energies.

#include <optional>
#include <string>
#include <vector>

#include "numeric/calibration_points.h"
#include "workspace/detector_calibration.h"

namespace corvalites {

// A point takes part in the fit when both its channel and its energy are
// above 0.
bool IsFittedEnergyPoint(const CalibrationPoint& point);

// The line of one point: "%7.1f %7.1f %7.1f %5.2f" (channel, energy, fitted
// energy, difference) once the list is calibrated and the point fitted;
// otherwise "%7.1f %7.1f" (channel, energy), or the energy and "Peak not
// found" when the point has no peak.
std::string EnergyPointLine(const CalibrationPoint& point, bool calibrated,
                            const DetectorCalibration& cal);

// The lines of every listed point.
std::vector<std::string> EnergyPointLines(const CalibrationPoints& list,
                                          const DetectorCalibration& cal);

// sqrt(sum of squared differences / number of fitted points) in keV; nullopt
// without fitted points.
std::optional<double> EnergyGoodnessOfFit(const CalibrationPoints& list,
                                          const DetectorCalibration& cal);

// The goodness of fit as shown, "%11.3e"; empty when the list is not
// calibrated or has no fitted point.
std::string EnergyGoodnessText(const CalibrationPoints& list, const DetectorCalibration& cal);

}  // namespace corvalites
