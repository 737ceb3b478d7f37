// Writes COUNT spectra for batch timings: the example soils and water in
// turn, each drawn again with its own seed, as BAT0001.dat ... beside a list
// "batch.lst" that names them.
//
//   make_batch_spectra EXAMPLES_DIR OUTPUT_DIR COUNT
//
// EXAMPLES_DIR is the example working directory (its libraries give the
// lines); the spectra carry the calibrations it holds.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "examples/example_calibration.h"
#include "examples/example_samples.h"
#include "examples/synthetic_spectrum.h"
#include "platform/file_io.h"
#include "simulate/line_catalogue.h"
#include "simulate/simulation_output.h"
#include "simulate/spectrum_model.h"
#include "workspace/spectrum_record.h"

using namespace corvalites;
namespace fs = std::filesystem;

namespace {

// Prints the message with the program name and returns 1, which main returns; a usage error
// returns 2 instead.
int Fail(const std::string& message) {
    std::fprintf(stderr, "make_batch_spectra: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_batch_spectra EXAMPLES_DIR OUTPUT_DIR COUNT\n");
        return 2;
    }
    const fs::path examples = argv[1], out = argv[2];
    // atoi gives 0 for text that is not a number, which the range check rejects. The limit 9999
    // keeps names at four digits in BAT%04d.
    const int count = std::atoi(argv[3]);
    if (count < 1 || count > 9999) return Fail("COUNT should be from 1 to 9999");
    // The same library file is loaded as the catalogue and passed to ExampleJob.
    const fs::path library = examples / "LIBRARIES" / "Environmental.lib";
    std::string error;
    simulate::LineCatalogue catalogue;
    if (!simulate::LoadLineCatalogue(library, catalogue, &error)) return Fail(error);
    std::error_code ec;
    fs::create_directories(out, ec);
    if (ec) return Fail("cannot create " + out.string());

    const tools::SyntheticDetector detector;
    std::vector<const tools::ExampleSample*> kinds;
    for (const tools::ExampleSample& sample : tools::ExampleSamples()) {
        const std::string name = sample.name;
        if (name.starts_with("SOIL") || name.starts_with("WATR")) kinds.push_back(&sample);
    }
    if (kinds.empty()) return Fail("the examples have no soil or water sample");
    std::string list;
    for (int i = 1; i <= count; ++i) {
        // Starts at index 1, not 0: with 3 kinds, i = 1, 2, 3 use kinds[1], kinds[2], kinds[0].
        const tools::ExampleSample& sample = *kinds[static_cast<std::size_t>(i) % kinds.size()];
        const tools::ExampleGeometry& geometry = sample.geometry();
        // `calibration` is the geometry as stored and goes into the spectrum record. `drawn` is
        // the geometry at the sample's own weight when grams > 0, and the spectrum is simulated
        // with it.
        tools::ExampleCalibration calibration, drawn;
        if (!tools::MakeExampleCalibration(detector, geometry, calibration) ||
            !tools::MakeExampleCalibration(
                detector, sample.grams > 0.0 ? tools::AtWeight(geometry, sample.grams) : geometry,
                drawn))
            return Fail(std::string("cannot calibrate for ") + sample.name);
        simulate::SimulationJob job;
        if (!tools::ExampleJob(sample, drawn, library, out, job, &error)) return Fail(error);
        char name[32];
        std::snprintf(name, sizeof name, "BAT%04d", i);
        // Gives each draw its own seed: i = 2 adds 15838 to the sample's seed, with uint32
        // wraparound.
        job.seed += static_cast<std::uint32_t>(i) * 7919u;
        // Replaces the NAME-based paths ExampleJob set, so the files take the batch name.
        job.output = out / (std::string(name) + ".dat");
        job.truthOutput = out / (std::string(name) + ".truth.csv");
        simulate::SimulationResult result;
        if (!simulate::SimulateSpectrum(job, catalogue, result, &error)) return Fail(error);
        SpectrumRecord spectrum;
        simulate::FillSpectrumRecord(job, result, simulate::JobCounts(job, result), spectrum);
        spectrum.calibration = calibration.record;
        spectrum.efficiencyPoints = calibration.points;
        // The record carries the stored calibration with its efficiency points marked as not in
        // use.
        spectrum.efficiencyPointsInUse = false;
        if (!simulate::WriteSimulation(job, result, spectrum, &error)) return Fail(error);
        // The list names each spectrum on its own CRLF-ended line.
        list += std::string(name) + ".dat\r\n";
    }
    // Views the list's characters as bytes without copying, so `list` must outlive the write.
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(list.data()),
                                              list.size());
    if (!WriteFileAtomically(out / "batch.lst", bytes)) return Fail("cannot write the list");
    std::printf("%d spectra and batch.lst written to %s\n", count, out.c_str());
    return 0;
}
