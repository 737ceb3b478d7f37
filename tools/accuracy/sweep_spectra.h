#pragma once
// The spectra of the accuracy sweep, drawn with the simulator's independent
// peak response on its default 40 % germanium detector: one line of known
// area on the continuum and the room background of a lead shield, and the
// mixed calibration standard of the example laboratory for the shape
// calibration.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "simulate/job_file.h"

namespace corvalites::accuracy {

struct SweepLine {
    double energy = 0.0;  // keV
    double counts = 0.0;  // full-energy peak area
};

// LAB/NAME.dat and LAB/NAME.truth.csv. `settings` (simulator settings, e.g.
// another response) apply over the defaults. With `storedCalibration` set,
// that detector file's energy and shape calibration go with the spectrum
// instead of the nominal one. False with *error.
bool SimulateSweepSpectrum(const SweepLine& line, std::uint32_t seed,
                           const std::vector<simulate::Setting>& settings,
                           const std::filesystem::path& lab, const std::string& name,
                           const std::filesystem::path& storedCalibration, std::string* error);

// LAB/CALS0001.dat (and its truth file): the example standard's nuclides,
// dates and count on the same detector, drawn with the same response, the
// lines taken from LAB/LIBRARIES/Environmental.lib.
bool SimulateCalibrationSource(const std::vector<simulate::Setting>& settings,
                               const std::filesystem::path& lab, std::string* error);

}  // namespace corvalites::accuracy
