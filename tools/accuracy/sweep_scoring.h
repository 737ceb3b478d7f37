#pragma once
// What the analysis made of one sweep spectrum, and the sweep's table: per
// line energy and size, the area found against the true area over the
// seeds, the false peaks, and those in the line's low-energy tail.

#include <filesystem>
#include <string>
#include <vector>

#include "scoring/truth_scoring.h"

namespace corvalites {
struct Workspace;
}

namespace corvalites::accuracy {

struct LineOutcome {
    bool found = false;
    double ratio = 0.0;      // found area / true area
    double z = 0.0;          // (found - true) / found uncertainty
    int falsePeaks = 0;      // found peaks matching no true peak
    int tailFalsePeaks = 0;  // of them, within 5 FWHM below the line
};

// Scores LAB/NAME.json against LAB/NAME.truth.csv; the line is the true peak
// nearest `energy`. A found peak matches a true one within half its FWHM.
// False with *error when a file cannot be read.
bool ScoreSweepSpectrum(Workspace& ws, const std::filesystem::path& lab, const std::string& name,
                        double energy, LineOutcome* outcome, std::string* error);

// The peak score table of a whole spectrum (score_analysis' table).
bool ScoreWholeSpectrum(Workspace& ws, const std::filesystem::path& lab, const std::string& name,
                        std::string* table, std::string* error);

struct SweepCell {
    double energy = 0.0;
    double counts = 0.0;
    std::vector<LineOutcome> outcomes;  // one per seed analysed
    int failedRuns = 0;                 // analyses that did not end with results
};

// A markdown table, one row per cell.
std::string FormatSweepTable(const std::vector<SweepCell>& cells);

}  // namespace corvalites::accuracy
