#pragma once
// Scoring the results our analysis left in a working directory: the
// spectrum read with our own readers supplies the energy calibration and the
// counts that classify the reference peaks.

#include <filesystem>
#include <string>
#include <vector>

#include "scoring/peak_scoring.h"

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

// The found peaks of a "Peak Database.csv" or, for a ".bin" file, a "Peak
// data.bin" (energies from ws's calibration). Uncertainties in the files are
// at `sigmaFactor` standard deviations. Empty with *error when unreadable.
std::vector<FoundPeak> ReadFoundPeaks(const Workspace& ws, const std::filesystem::path& path,
                                      double sigmaFactor, std::string* error);

// Reads a whole text file; false with *error when it cannot.
bool ReadText(const std::filesystem::path& path, std::string* text, std::string* error);

}  // namespace corvalites::scoring
