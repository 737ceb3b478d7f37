/*
 * Builds the heading line from a time value, with an optional blank after the time before the two
 * line breaks.
 */
#include "calibration/calibration_report_heading.h"

#include "workspace/date_time.h"

namespace corvalites {

std::string CalibrationReportHeading(std::time_t now, bool blankAfterTime) {
    std::string line = "\r\n" + std::string(48, ' ') + " " + FormatDate(DateOf(now)) + " " +
                       FormatTime(TimeOf(now));
    if (blankAfterTime) line += ' ';
    return line + "\r\n\r\n";
}

}  // namespace corvalites
