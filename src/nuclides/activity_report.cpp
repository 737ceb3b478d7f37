/*
 * Builds the text of the activity and diagnostic reports. Every line ends in CR LF. Each number
 * field goes through FormatNumber with its conversion and width. Texts holding exponents pass
 * through TwoDigitExponents before they are returned.
 */
#include "nuclides/activity_report.h"

#include <cmath>
#include <cstdio>

#include "numeric/report_format.h"

namespace corvalites {
namespace {

std::string Number(const char* conversion, int width, double value) {
    return FormatNumber(conversion, width, value);
}

std::string Integer(const char* conversion, int value) {
    char text[32];
    // Integers printed here fit the 32-byte buffer, so nothing is cut.
    std::snprintf(text, sizeof text, conversion, value);
    return text;
}

// Units fields are four characters without a terminator when full.
std::string Units(const std::string& units) {
    // Shorter units are kept whole; "Bq" and "kg" become "Bq/kg" in the result line.
    return units.substr(0, 4);
}

}  // namespace

std::string DiagnosticReportHeading(const std::string& spectrumFile) {
    return "Diagnostic Report for Spectrum File:- " + spectrumFile + " \r\n\r\n";
}

std::string ActivityReportHeading(const std::string& spectrumFile) {
    return "\r\n\t           Activity Report for Spectrum File:- " + spectrumFile + "\r\n\r\n";
}

std::string NuclideSectionHeading(const std::string& name) {
    std::string out = "\r\n " + name + " - The following Peak/s were found:-\r\n \r\n";
    out += " Peak   Peak   Library           P";
    // Written as an escaped char, so exactly that one byte follows "P".
    out += '\xE7';
    out += "     % of Peak      Peak  Uncertainty\r\n";
    out += "Number Energy  Energy    Diff.   (%)  Activity used  Activity    (%)\r\n \r\n";
    return out;
}

std::string FormatActivityLine(const ActivityLine& line) {
    // The usual case in one pass; a value that is not a number goes the long
    // way, where each field is written as "n/a" on its own.
    if (std::isfinite(line.peakEnergy) && std::isfinite(line.lineEnergy) &&
        std::isfinite(line.emissionPercent) && std::isfinite(line.percentUsed) &&
        std::isfinite(line.lineActivity) && std::isfinite(line.lineUncertainty)) {
        std::string out;
        // The difference field is computed here as peak energy minus library energy. The flags are
        // printed as single characters. The fast path and the field-by-field path below must keep
        // the same widths and single-space separators.
        AppendFormatted(out, "%4d %8.2f %8.2f %6.2f %7.2f %c %7.1f %c %12.4e %6.1f  %s\r\n",
                        line.peak, line.peakEnergy, line.lineEnergy,
                        line.peakEnergy - line.lineEnergy, line.emissionPercent, line.lineFlag,
                        line.percentUsed, line.consistencyFlag, line.lineActivity,
                        line.lineUncertainty, line.otherNuclide.c_str());
        return TwoDigitExponents(std::move(out));
    }
    // Peak 3 becomes "   3" under %4d, as in the fast path.
    std::string out = Integer("%4d", line.peak);
    out += ' ' + Number("%8.2f", 8, line.peakEnergy);
    out += ' ' + Number("%8.2f", 8, line.lineEnergy);
    out += ' ' + Number("%6.2f", 6, line.peakEnergy - line.lineEnergy);
    out += ' ' + Number("%7.2f", 7, line.emissionPercent);
    out += ' ';
    out += line.lineFlag;
    out += ' ' + Number("%7.1f", 7, line.percentUsed);
    out += ' ';
    out += line.consistencyFlag;
    out += ' ' + Number("%12.4e", 12, line.lineActivity);
    out += ' ' + Number("%6.1f", 6, line.lineUncertainty);
    // Two spaces come before the other nuclide's name, as in the fast path's format.
    out += "  " + line.otherNuclide + "\r\n";
    return TwoDigitExponents(out);
}

std::string FormatActivityResult(const ActivityResult& r) {
    // The spacing around "+/-" and before "%" differs from field to field, and each difference is
    // kept.
    std::string out = " \r\nConfidence Value:- " + Number("%5.2f", 5, r.confidence);
    out += "    Sample Mean Activity:- " + Number("%12.4e", 12, r.activity);
    out += " Bq +/- " + Number("%4.1f", 4, r.uncertaintyPercent) + " %\r\n";
    out += "Specific Activity:- " + Number("%11.3e", 11, r.specific);
    out += " +/- " + Number("%4.1f", 4, r.specificUncertPercent) + "%";
    out += ", Decay corrected:- " + Number("%11.3e", 11, r.decayCorrected);
    out += "  +/- " + Number("%4.1f", 4, r.decayCorrectedUncertPercent) + " % ";
    // Each unit is cut to four characters before the slash joins them.
    out += Units(r.activityUnits) + "/" + Units(r.sizeUnits) + "\r\n\r\n";
    return TwoDigitExponents(out);
}

std::string MissingLineNote(double energy, double percentOfActivity) {
    return " * No Peak at " + Number("%6.1f", 6, energy) + " keV, Limit of Determination only " +
           Number("%2.0f", 2, percentOfActivity) + "% of found Activity.\r\n\r\n";
}

std::string UncertaintyRemovalNote(const std::string& name, double uncertaintyPercent) {
    return "Removed " + name + ", Activity Uncertainty was:- " +
           Number("%3.1f", 3, uncertaintyPercent) + " %\r\n\r\n";
}

std::string NegativeActivityNote(const std::string& name) {
    return name + " had a negative activity\r\n";
}

}  // namespace corvalites
