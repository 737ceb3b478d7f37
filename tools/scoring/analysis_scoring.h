#pragma once
// Scoring the results our analysis left in a working directory: the
// spectrum read with our own readers supplies the energy calibration and the
// counts that classify the reference peaks.

#include <filesystem>
#include <string>
#include <vector>

#include "scoring/peak_scoring.h"
#include "scoring/results_json.h"
#include "scoring/truth_scoring.h"

namespace corvalites {
struct Workspace;
}

namespace corvalites::scoring {

// Reads a spectrum file of any format we read into ws.spectrum, with the
// calibration the file carries. Returns false (with *error) when it cannot.
bool ReadScoredSpectrum(Workspace& ws, const std::filesystem::path& path, std::string* error);

// Sets each reference peak's gross counts: the spectrum's counts within one
// FWHM of its energy (which holds 98 % of a Gaussian peak).
void SetGrossCounts(const Workspace& ws, std::vector<ReferencePeak>& reference);

// Sets each expected peak's gross counts the same way, at its truth channel.
void SetGrossCounts(const Workspace& ws, ExpectedPeaks& expected);

// The found peaks of a "Peak Database.csv", a "Peak data.bin" (".bin",
// energies from ws's calibration) or a results document (".json").
// Uncertainties in the files are at `sigmaFactor` standard deviations.
// Empty with *error when unreadable.
std::vector<FoundPeak> ReadFoundPeaks(const Workspace& ws, const std::filesystem::path& path,
                                      double sigmaFactor, std::string* error);

// Reads a results document written with /json; false with *error when it
// cannot be read or parsed.
bool ReadAnalysisResults(const std::filesystem::path& path, double areaSigma,
                         AnalysisResults* results, std::string* error);

// Reads a whole text file; false with *error when it cannot.
bool ReadText(const std::filesystem::path& path, std::string* text, std::string* error);

}  // namespace corvalites::scoring
