#pragma once
// The spectra of the example working directory, simulated on the example
// detector: what a laboratory counted (soil, water, a mixed calibration
// standard and the shield background) with the sample information it filled
// in. Each spectrum is drawn with exactly the calibration it carries and that
// "Det_01.cal" holds for its geometry, so an analysis sees the detector the
// spectrum came from.

#include <filesystem>
#include <span>
#include <string>

#include "examples/example_calibration.h"
#include "simulate/simulation_job.h"

namespace corvalites::tools {

struct ExampleSample {
    const char* name;  // file name without extension: "SOIL0001"
    const ExampleGeometry& (*geometry)();
    // Simulator settings of the sample (docs/simulator.md): sample
    // information, count, nuclides, environment.
    const char* settings;
    // The weight in the container when it is not the one the geometry was
    // calibrated with (grams; 0: that one). The spectrum is drawn with the
    // efficiency at this weight and carries the calibration as stored.
    double grams = 0.0;
};

std::span<const ExampleSample> ExampleSamples();

// The simulation job of a sample: the detector as the calibration describes
// it (energy, resolution, tails, efficiency curve), the nuclide lines from
// `library`, then the sample's own settings; the spectrum goes to
// OUT/NAME.dat and the truth to OUT/NAME.truth.csv. False with *error.
bool ExampleJob(const ExampleSample& sample, const ExampleCalibration& calibration,
                const std::filesystem::path& library, const std::filesystem::path& out,
                simulate::SimulationJob& job, std::string* error);

}  // namespace corvalites::tools
