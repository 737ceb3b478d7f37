/*
 * Builds and writes the peak shape calibration report "Det_%02d_shp.txt" in the working directory.
 * ShapeReportText uses the forms only for the width layout and for whether a high-tail section
 * appears. Coefficients and term counts are read from ws.spectrum.calibration, so the report shows
 * what CalibrateShape stored. Lines end in CR LF, and exponents pass through TwoDigitExponents.
 */
#include "calibration/shape_report.h"

#include <algorithm>

#include "calibration/calibration_report_heading.h"
#include "calibration/calibration_text_file.h"
#include "numeric/report_format.h"
#include "platform/file_io.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

constexpr const char* kIndent = "        ";

// Three coefficients are always printed; after CalibrateShape the unused ones are 0, since each
// fitted function starts from zeros.
std::string PolynomialLine(const char* name, const std::array<float, 3>& c) {
    return TwoDigitExponents(
        Formatted(" %s = %11.4e + %11.4e*En + %11.4e*En^2\r\n", name, c[0], c[1], c[2]));
}

}  // namespace

std::string ShapeReportName(int detector) {
    // Example: detector 7 gives "Det_07_shp.txt".
    return Formatted("Det_%02d_shp.txt", detector);
}

std::string ShapeReportText(const Workspace& ws, const ShapeForms& forms, bool success,
                            std::time_t now) {
    const DetectorCalibration& cal = ws.spectrum.calibration;
    std::string text = CalibrationReportHeading(now, true);
    AppendFormatted(text, "%sPeak Shape Calibration Report for Detector number %d\r\n\r\n", kIndent,
                    static_cast<int>(ws.spectrum.info.DetNum));
    // A failed report still carries the heading, the detector line and the spectrum file line.
    if (!success) {
        text += " Shape Calibration Failed\r\n\r\n";
    } else {
        AppendFormatted(text, "%s%sPeak%sLow Energy   High Energy\r\n", kIndent, kIndent, kIndent);
        AppendFormatted(text, "%s Energy      Width%s Tailing\r\n\r\n", kIndent, kIndent);
        const CalibrationPoints& points = ws.calibrationState.points;
        for (int i = 0; i < std::min(points.count, kMaxCalibrationPoints); ++i) {
            const CalibrationPoint& p = points.points[i];
            text += std::string(kIndent) + " " + FormatNumber("%7.1f", 7, p.energy);
            // All three values are printed even when the high tail was not calibrated.
            for (float v : {p.width, p.lowTail, p.highTail})
                text += "     " + FormatNumber("%6.3f", 6, v);
            text += "\r\n";
        }
        // The width section follows the requested form; the polynomial branch prints the record's
        // term count.
        if (forms.width == kSquareRootTerms) {
            text += "\r\n Peak Width - Square Root of Energy function used\r\n";
            text += TwoDigitExponents(Formatted(" Width = %11.4e + %11.4e*SQRT( En )\r\n",
                                                cal.widthCoeff[0], cal.widthCoeff[1]));
        } else {
            AppendFormatted(text, "\r\n Peak Width - Order of Fit used:- %d\r\n",
                            static_cast<int>(cal.widthType));
            text += PolynomialLine("Width", cal.widthCoeff);
        }
        // The term counts the fits used: a request the points could not
        // support was lowered, and the report says what the record holds.
        AppendFormatted(text, "\r\n Low Energy Tailing - Order of Fit used:- %d\r\n",
                        static_cast<int>(cal.lowTailTerms));
        text += PolynomialLine("Tailing", cal.lowTailCoeff);
        // The high-tail section appears only when high tailing was requested, matching when
        // CalibrateShape stores it.
        if (forms.highTailing) {
            AppendFormatted(text, "\r\n High Energy Tailing - Order of Fit used:- %d\r\n",
                            static_cast<int>(cal.highTailTerms));
            text += PolynomialLine("Tailing", cal.highTailCoeff);
        }
    }
    // Both the success and the failure report end with the spectrum file name.
    AppendFormatted(text, "\r\n Spectrum data file used:- %s\r\n", ws.spectrum.fileName.c_str());
    return text;
}

bool WriteShapeReport(Workspace& ws, const ShapeForms& forms, bool success) {
    // The name comes from DetNum, and the file goes to the working directory rather than the
    // calibration directory.
    return WriteCalibrationText(ws, ws.workingDir / ShapeReportName(ws.spectrum.info.DetNum),
                                ShapeReportText(ws, forms, success, ws.Now()));
}

}  // namespace corvalites
