/*
 * Writes the energy calibration report as CR LF text. It holds a heading, the fitted points with
 * their differences, the order and equation of the fit, and the spectrum file name. Every number
 * goes through FormatNumber and then TwoDigitExponents.
 */
#include "calibration/energy_report.h"

#include <algorithm>

#include "calibration/calibration_report_heading.h"
#include "calibration/energy_calibration.h"
#include "calibration/energy_point_lines.h"
#include "numeric/report_format.h"

namespace corvalites {
namespace {

const std::string kIndent(8, ' ');

std::string Number(const char* conversion, int width, double value) {
    return TwoDigitExponents(FormatNumber(conversion, width, value));
}

void AppendFittedPoints(std::string& text, const CalibrationPoints& list,
                        const DetectorCalibration& cal) {
    // The column headings line up with the widths used below: 7 for the channel, 8 for each energy
    // and 6 for the difference.
    text += kIndent + kIndent + "Peak" + kIndent + "  Fitted      Energy\r\n";
    text += kIndent + " Channel    Energy    Energy    Difference\r\n\r\n";
    const int count = std::clamp(list.count, 0, kMaxCalibrationPoints);
    for (int i = 0; i < count; ++i) {
        const CalibrationPoint& point = list.points[static_cast<std::size_t>(i)];
        // Points without a peak or an energy took no part in the fit.
        if (!IsFittedEnergyPoint(point)) continue;
        // No pulser correction is applied, since the fit relates the centroids as measured to
        // energy.
        const float fitted = ChannelToEnergy(cal, point.channel);
        text += kIndent + " " + Number("%7.1f", 7, point.channel) + "   " +
                Number("%8.2f", 8, point.energy) + "   " + Number("%8.2f", 8, fitted) + "     " +
                Number("%6.2f", 6, point.energy - fitted) + "\r\n";
    }
}

}  // namespace

void AppendEnergyEquation(std::string& text, const DetectorCalibration& cal) {
    // Any term count below 3, including 0 or 1, prints as a first-order equation with two
    // coefficients.
    const int terms = cal.energyTerms >= 3.0f ? 3 : 2;
    text += Formatted("\r\n Order of Fit used:- %d\r\n\r\n", terms);
    text += " Energy = " + Number("%11.4e", 11, cal.energyCoeff[0]) + " + " +
            Number("%11.4e", 11, cal.energyCoeff[1]) + "*ch";
    if (terms == 3) text += " + " + Number("%11.4e", 11, cal.energyCoeff[2]) + "*ch^2";
    text += "\r\n";
}

std::string EnergyReportName(int detector) {
    // Detector 3 gives Det_03_ene.txt; numbers of 100 or more take three digits.
    return Formatted("Det_%02d_ene.txt", detector);
}

std::string EnergyReportText(const CalibrationPoints& list, const DetectorCalibration& cal,
                             int detector, const std::string& spectrumFile, bool success,
                             std::time_t now) {
    std::string text = CalibrationReportHeading(now, true);
    text +=
        kIndent + Formatted("Energy Calibration Report for Detector number %d\r\n\r\n", detector);
    // When success is false, only the failure line is printed and neither the list nor cal is
    // read.
    if (success) {
        AppendFittedPoints(text, list, cal);
        AppendEnergyEquation(text, cal);
    } else {
        text += " Energy Calibration Failed\r\n\r\n";
    }
    text += "\r\n Spectrum data file used:- " + spectrumFile + "\r\n";
    return text;
}

}  // namespace corvalites
