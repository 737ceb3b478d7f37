#pragma once
// The text of the energy calibration report "Det_%02d_ene.txt".

#include <ctime>
#include <string>

#include "numeric/calibration_points.h"
#include "workspace/detector_calibration.h"

namespace corvalites {

// "Det_%02d_ene.txt".
// "Order of Fit used:- n" and the fitted equation, as the energy reports
// print them.
void AppendEnergyEquation(std::string& text, const DetectorCalibration& cal);

std::string EnergyReportName(int detector);

// The report of a successful calibration lists the fitted points (channel,
// energy, fitted energy, difference), the order of fit and the equation of
// the record's energy block; a failed one says so. Both end with the name
// of the spectrum file.
std::string EnergyReportText(const CalibrationPoints& list, const DetectorCalibration& cal,
                             int detector, const std::string& spectrumFile, bool success,
                             std::time_t now);

}  // namespace corvalites
