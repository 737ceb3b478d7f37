#pragma once
// The heading line shared by the energy, shape and efficiency calibration
// reports: the date and time the report was written, set well to the right.

#include <ctime>
#include <string>

namespace corvalites {

// "\r\n", 48 blanks, " date time", then (for the energy and shape reports) a
// blank, then "\r\n\r\n". The date is "%2d-%s-%4d", the time "%2d:%02d".
std::string CalibrationReportHeading(std::time_t now, bool blankAfterTime);

}  // namespace corvalites
