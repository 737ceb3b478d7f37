#pragma once
// The truth file the spectrum simulator writes beside a spectrum: every peak
// drawn with its expected net area, and every nuclide with its activity at
// the sample date (docs/simulator.md).

#include <string>
#include <string_view>
#include <vector>

namespace corvalites::scoring {

struct TruePeak {
    std::string source;   // nuclide, or "background NAME" for the room's lines
    std::string kind;     // full-energy, single-escape, double-escape, cascade-sum, ...
    double energy = 0.0;  // keV
    double channel = 0.0;
    double fwhm = 0.0;  // keV
    double area = 0.0;  // expected net counts
};

struct TrueNuclide {
    std::string name;
    double referenceBq = 0.0;
    double sampleBq = 0.0;         // at the sample date: what the analysis should report
    double halfLifeSeconds = 0.0;  // 0: does not decay
};

struct Truth {
    std::vector<TruePeak> peaks;
    std::vector<TrueNuclide> nuclides;
};

// Reads both tables. Rows are told apart by their first cell ("record"
// heads a table, "peak" and "nuclide" are rows); blank lines are skipped.
// A row of another kind, a row with the wrong number of cells, a number
// that does not parse, or a negative area or activity is an error: *error
// names the line and the result is empty.
Truth ParseTruthFile(std::string_view text, std::string* error);

}  // namespace corvalites::scoring
