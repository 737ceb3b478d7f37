#pragma once
// The lines the quantitative analysis writes into "Activity Report.txt" and
// "Diagnostic Report.txt": headings, one section per reported nuclide, the
// notes of nuclides removed and the legends. Users and reviewers compare
// these files, so every line is formed byte for byte here. A number that is
// not finite is written as a marker, never as "nan" or "inf".

#include <string>

namespace corvalites {

// "Diagnostic Report for Spectrum File:- %s \r\n\r\n"
std::string DiagnosticReportHeading(const std::string& spectrumFile);
// "\r\n\t           Activity Report for Spectrum File:- %s\r\n\r\n"
std::string ActivityReportHeading(const std::string& spectrumFile);

inline constexpr const char* kNoSignificantPeaks =
    "                    No Significant Peaks were found.\r\n\r\n";
inline constexpr const char* kAllPeaksRemovedByBackground =
    "\t\t\t  All Peaks were removed by Background Subtraction.\r\n\r\n";
inline constexpr const char* kPrincipalPeakLegend =
    " P represents:- This is the Principal Peak.\r\n";
inline constexpr const char* kCombinedLinesLegend =
    " & represents:- Two Library Lines were combined.\r\n\r\n";

// The nuclide's heading and the two column-title lines (the first carries
// the byte 0xE7 after "P").
std::string NuclideSectionHeading(const std::string& name);

// One line assignment of a reported nuclide.
struct ActivityLine {
    int peak = 0;
    double peakEnergy = 0.0;  // keV, from the peak's centroid
    double lineEnergy = 0.0;  // keV, the library line (or combined lines)
    double emissionPercent = 0.0;
    char lineFlag = ' ';           // 'P' principal peak, '&' combined lines
    double percentUsed = 0.0;      // 100 f
    char consistencyFlag = ' ';    // '!' misfit above tolerance, '*' uncertainty 99.9 %
    double lineActivity = 0.0;     // R / Y
    double lineUncertainty = 0.0;  // percent at the activity sigma
    std::string otherNuclide;      // 7 characters, or empty
};
std::string FormatActivityLine(const ActivityLine& line);

// The result of a nuclide: its mean activity at the measurement and its
// specific and decay-corrected values.
struct ActivityResult {
    double confidence = 0.0;
    double activity = 0.0;  // Bq
    double uncertaintyPercent = 0.0;
    double specific = 0.0;
    double specificUncertPercent = 0.0;
    double decayCorrected = 0.0;
    double decayCorrectedUncertPercent = 0.0;
    std::string activityUnits;  // at most 4 characters are printed
    std::string sizeUnits;
};
std::string FormatActivityResult(const ActivityResult& result);

// " * No Peak at %6.1f keV, Limit of Determination only %2.0f%% of found
// Activity.\r\n\r\n"
std::string MissingLineNote(double energy, double percentOfActivity);

// "Removed %s, Activity Uncertainty was:- %3.1f %%\r\n\r\n"
std::string UncertaintyRemovalNote(const std::string& name, double uncertaintyPercent);

// "%s had a negative activity\r\n" (diagnostic report).
std::string NegativeActivityNote(const std::string& name);

}  // namespace corvalites
