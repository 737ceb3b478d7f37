#pragma once
// What one quantitative analysis works with and leaves behind: the nuclides
// identified, the library lines assigned to peaks, the reported activities,
// the limits of detection, and the text of the reports it writes. Made anew
// at the start of each analysis; the reports and the results database read
// it afterwards.

#include <string>
#include <vector>

#include "workspace/peak_list.h"

namespace corvalites {

inline constexpr int kIdentifiedRoom = 299;   // identified nuclides
inline constexpr int kAssignmentRoom = 1000;  // line assignments
inline constexpr int kReportedRoom = 200;     // reported nuclides
inline constexpr int kSetNuclideLimit = 79;   // interference set columns
// Interference set rows: every peak of the list. (A fixed 249 let the weak
// lines of a complete library link mixtures of 30 or more nuclides into one
// set too big to solve; rows cost nothing in the nuclides' normal matrix.)
inline constexpr int kSetPeakLimit = kPeakListRoom - 1;
inline constexpr int kRecalibrationPointRoom = 100;

// Report flags, carried in the eighth character of a reported name.
inline constexpr char kFlagNone = ' ';
inline constexpr char kFlagUndetermined = '?';  // which of several is present cannot be told
inline constexpr char kFlagMissingLine = '*';   // a line failed the limit of detection test
inline constexpr char kFlagBoth = '#';          // '?' and '*'
inline constexpr char kFlagInconsistent = '!';  // every line's activity was inconsistent

// A nuclide of the analysis library found present, numbered from 1 in the
// order identification entered it.
struct NuclideResult {
    int libraryIndex = -1;  // position in the analysis library
    float confidence = 0.0f;
    int principalPeak = 0;       // peak that matched its principal line, 0 when none
    bool unconditional = false;  // named in the peak search library with unconditional reporting
    char flag = kFlagNone;
    bool dropped = false;  // taken out by the solving (negative, uncertain, undetermined)
};

// One library line (or two combined lines) explaining one peak.
struct LineAssignment {
    int nuclide = 0;              // number of the identified nuclide (from 1)
    int peak = 0;                 // peak number (from 1)
    int pending = 1;              // 1 when made; 0 once dropped or reported
    float emission = 0.0f;        // fraction
    float emissionUncert = 0.0f;  // absolute, fraction
    float energy = 0.0f;          // keV
    bool combined = false;        // two library lines matched the same peak
};

// A reported nuclide, in report order.
struct ReportedNuclide {
    int identified = 0;  // number in the identified list (from 1)
    int libraryIndex = -1;
    std::string name;  // 8 characters, the flag in the eighth
    char flag = kFlagNone;
    float confidence = 0.0f;
    double activity = 0.0;              // Bq at the measurement (A_j)
    double specificActivity = 0.0;      // per sample size, with the factors
    double uncertaintyPercent = 0.0;    // at the activity sigma, before decay correction
    double decayCorrected = 0.0;        // at the sample date
    double decayCorrectedUncert = 0.0;  // absolute, at the activity sigma
    double halfLifeMinutes = 0.0;       // as used for the decay correction (0: none)
    bool hasPrincipalPeak = false;
    bool cascadeSumming = false;  // a cascade summing pseudo-nuclide
};

// The limit of detection of one nuclide of the limit-of-detection library.
struct NuclideLimit {
    std::string name;       // 8 characters
    int lineCount = 0;      // lines inside the energy range
    bool computed = false;  // false: too old, or no line in range (see note)
    std::string note;       // the words written instead of a value
    double specificLimit = 0.0;
    double decayCorrectedLimit = 0.0;
};

// A point for the automatic energy re-calibration gathered in the first pass
// of Quan with Auto-cal: the peak's centroid, the line's energy, the weight
// of the point in the fit and the nuclide (up to 8 characters).
struct RecalibrationPoint {
    float channel = 0.0f;
    float energy = 0.0f;
    float weight = 1.0f;
    std::string nuclide;
};

struct QuantitativeResults {
    // Analysis state set at the start.
    double decayIntervalMinutes = 0.0;  // collection minus sample date
    float energyLow = 0.0f;             // analysis energy range, keV
    float energyHigh = 0.0f;
    std::string activityUnits;  // 4 characters
    std::string sizeUnits;
    bool autoCalFirstPass = false;

    std::vector<NuclideResult> identified;    // numbered from 1: identified[n - 1]
    std::vector<LineAssignment> assignments;  // numbered from 1 likewise
    std::vector<ReportedNuclide> reported;
    std::vector<NuclideLimit> limits;
    std::vector<RecalibrationPoint> recalibrationPoints;
    // Per peak (index = peak number), the library index of the nuclide that
    // explains the largest fraction of it; -1 when none.
    std::vector<int> peakAttribution;

    bool ran = false;           // an analysis has run on the current peaks
    bool matrixTooBig = false;  // solving stopped on "The Interference Matrix is too Big"
    bool aborted = false;       // stopped by the user
    bool significantUnidentified = false;
    bool u235Reported = false;  // remembered for the results database
    bool u235Undetermined = false;

    // Text of the reports, kept while the analysis runs and written to
    // "Diagnostic Report.txt", "Activity Report.txt" and "LOD Diagnostic.txt".
    std::string diagnosticText;
    std::string activityText;
    std::string lodDiagnosticText;
};

}  // namespace corvalites
