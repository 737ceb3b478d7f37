#pragma once
// The truth file the spectrum simulator writes beside a spectrum: every peak
// drawn with its expected net area, and every nuclide with its activity at
// the sample date (docs/simulator.md).

#include <array>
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

// A parameter of the independent peak response the spectrum was drawn with:
// c0 + c1 E + c2 E^2 (E in MeV) or c0 x FWHM, as `form` says.
struct ResponseParameter {
    std::string model;  // "independent"
    std::string parameter;
    std::string form;
    std::array<double, 3> coeff{};
};

struct Truth {
    std::vector<TruePeak> peaks;
    std::vector<TrueNuclide> nuclides;
    std::vector<ResponseParameter> response;  // empty: drawn with the analysis' shape
};

// Reads the tables. Rows are told apart by their first cell ("record"
// heads a table, "peak", "nuclide" and "response" are rows); blank lines are
// skipped.
// A row of another kind, a row with the wrong number of cells, a number
// that does not parse, or a negative area or activity is an error: *error
// names the line and the result is empty.
Truth ParseTruthFile(std::string_view text, std::string* error);

}  // namespace corvalites::scoring
