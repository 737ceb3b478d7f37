#pragma once
// The results an analysis wrote with /json (docs/json-results.md): the
// fitted peaks, the reported nuclides and the limits of detection, as the
// scoring needs them.

#include <string>
#include <string_view>
#include <vector>

#include "scoring/peak_scoring.h"

namespace corvalites::scoring {

struct ReportedActivity {
    std::string name;
    std::string flag;  // "", "?", "*", "#" or "!"
    bool cascadeSumming = false;
    // Decay-corrected activity per unit of sample size and its absolute
    // uncertainty at one standard deviation; NaN when not computed.
    double value = 0.0;
    double sigma = 0.0;
    std::string units;
};

struct ReportedLimit {
    std::string name;
    // Decay-corrected limit per unit of sample size; NaN when not computed.
    double limit = 0.0;
};

struct AnalysisResults {
    bool performed = false;
    double activitySigma = 1.0;  // as the document quotes them
    double sampleSize = 0.0;     // 0 when the document has none
    std::string sizeUnits;
    std::vector<FoundPeak> peaks;  // fitted and with a net area
    std::vector<ReportedActivity> nuclides;
    std::vector<ReportedLimit> limits;
};

// Reads the document; peak area uncertainties in it are at `areaSigma`
// standard deviations (the analysis' Peak Area Uncertainty Sigma). Returns
// false with *error when the text is not JSON, its schema version is not 1,
// or a section has the wrong form.
bool ParseResultsJson(std::string_view text, double areaSigma, AnalysisResults* results,
                      std::string* error);

}  // namespace corvalites::scoring
