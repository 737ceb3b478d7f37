/*
 * Builds the auto energy re-calibration report as one CRLF-terminated text. It starts with the
 * shared heading and a column header, then gives one row per calibration point comparing its
 * energy before, its reference energy and the energy the new calibration gives. It closes with
 * either the fit's equation or a failure line, and the spectrum file name. Each number goes
 * through FormatNumber, then TwoDigitExponents, at a fixed width so the columns line up.
 */
#include "calibration/auto_calibration_report.h"

#include <algorithm>

#include "calibration/calibration_report_heading.h"
#include "calibration/energy_calibration.h"
#include "calibration/energy_report.h"
#include "numeric/report_format.h"

namespace corvalites {
namespace {

const std::string kIndent(8, ' ');

std::string Number(const char* conversion, int width, double value) {
    return TwoDigitExponents(FormatNumber(conversion, width, value));
}

}  // namespace

std::string AutoCalibrationReportName(int detector) {
    return Formatted("Det_%02d_aut.txt", detector);
}

std::string AutoCalibrationReportText(const CalibrationPoints& list, const DetectorCalibration& cal,
                                      int detector, const std::string& spectrumFile, bool success,
                                      std::time_t now) {
    std::string text = CalibrationReportHeading(now, true);
    text += kIndent +
            Formatted("Auto-Energy Calibration Report for Detector number %d\r\n\r\n", detector);
    text += kIndent + "   Peak     Original  Reference  Fitted      Energy\r\n";
    text += kIndent + "  Channel    Energy    Energy    Energy    Difference\r\n\r\n";
    // A count outside 0 to kMaxCalibrationPoints is clamped so the loop never reads past the
    // points array; a negative count gives no rows.
    const int count = std::clamp(list.count, 0, kMaxCalibrationPoints);
    for (int i = 0; i < count; ++i) {
        const CalibrationPoint& p = list.points[static_cast<std::size_t>(i)];
        // The fitted energy comes from cal, so the last column is reference minus fitted: a
        // reference of 661.66 fitted at 661.50 shows 0.16.
        const float fitted = ChannelToEnergy(cal, p.channel);
        text += kIndent + " " + Number("%7.1f", 7, p.channel) + "    " +
                Number("%8.2f", 8, p.previousEnergy) + "   " + Number("%8.2f", 8, p.energy) +
                "   " + Number("%8.2f", 8, fitted) + "     " +
                Number("%6.2f", 6, p.energy - fitted) + "\r\n";
    }
    if (success) {
        AppendEnergyEquation(text, cal);
    } else {
        text += " Auto-Calibration Failed\r\n\r\n";
    }
    text += "\r\n Spectrum data file used:- " + spectrumFile + "\r\n";
    return text;
}

}  // namespace corvalites
