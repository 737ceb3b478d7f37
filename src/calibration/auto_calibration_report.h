#pragma once
// The text of the auto energy re-calibration report "Det_%02d_aut.txt".

#include <ctime>
#include <string>

#include "numeric/calibration_points.h"
#include "workspace/detector_calibration.h"

namespace corvalites {

// "Det_%02d_aut.txt".
std::string AutoCalibrationReportName(int detector);

// Every point with its channel, the energy it had before the re-calibration,
// its reference energy, its energy under `cal` and the difference; then the
// order and equation of the fit on success, or "Auto-Calibration Failed".
// Ends with the name of the spectrum file.
std::string AutoCalibrationReportText(const CalibrationPoints& list, const DetectorCalibration& cal,
                                      int detector, const std::string& spectrumFile, bool success,
                                      std::time_t now);

}  // namespace corvalites
