// Writes the example working directory: the shipped defaults, the
// calibration file of detector 1 ("Det_01.cal" with its efficiency points
// "Det_01.efp") for its two counting geometries, and the simulated spectra a
// laboratory would have counted on it, each with a truth file beside it.
// The nuclide libraries in LIBRARIES come first (make_libraries): the
// spectra are drawn with the lines of the analysis library.
//
//   make_examples OUTPUT_DIR

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "analysis/parameters/defaults_load.h"
#include "analysis/parameters/shipped_defaults.h"
#include "calibration/calibration_file.h"
#include "examples/example_calibration.h"
#include "examples/example_samples.h"
#include "examples/example_source_data.h"
#include "examples/synthetic_spectrum.h"
#include "platform/message_prompt.h"
#include "platform/status_line.h"
#include "simulate/line_catalogue.h"
#include "simulate/simulation_output.h"
#include "simulate/spectrum_model.h"
#include "workspace/workspace.h"

namespace fs = std::filesystem;
using namespace corvalites;

namespace {

int Fail(const std::string& message) {
    std::fprintf(stderr, "make_examples: %s\n", message.c_str());
    return 1;
}

// One geometry of "Det_01.cal" and "Det_01.efp" in the calibration
// directory, written by the program's own save as after a complete
// calibration of that geometry.
bool WriteGeometry(Workspace& ws, const tools::ExampleCalibration& calibration) {
    SpectrumRecord& s = ws.spectrum;
    s.calibration = calibration.record;
    s.efficiencyPoints = calibration.points;
    s.info.DetectorFile = 1;
    s.info.GeomNum = calibration.record.geometryNumber;
    NoteCalibrationChanged(ws, CalibrationBlock::Energy);
    NoteCalibrationChanged(ws, CalibrationBlock::Shape);
    NoteCalibrationChanged(ws, CalibrationBlock::Efficiency);
    const bool saved = SaveDetectorCalibration(ws, false) == 1;
    s = SpectrumRecord{};
    return saved;
}

// The spectrum, its truth file and nothing else; the spectrum carries the
// calibration record of its geometry exactly as "Det_01.cal" stores it.
bool WriteSample(const tools::ExampleSample& sample, const tools::ExampleCalibration& calibration,
                 const fs::path& library, const simulate::LineCatalogue& catalogue,
                 const fs::path& out, std::string* error) {
    simulate::SimulationJob job;
    if (!tools::ExampleJob(sample, calibration, library, out, job, error)) return false;
    simulate::SimulationResult result;
    if (!simulate::SimulateSpectrum(job, catalogue, result, error)) return false;
    SpectrumRecord spectrum;
    simulate::FillSpectrumRecord(job, result, simulate::JobCounts(job, result), spectrum);
    spectrum.calibration = calibration.record;
    spectrum.efficiencyPoints = calibration.points;
    spectrum.efficiencyPointsInUse = false;  // the fitted curve is the calibration
    if (!simulate::WriteSimulation(job, result, spectrum, error)) return false;
    std::printf("%-14s %zu peaks, %zu nuclides\n", job.output.filename().c_str(),
                result.peaks.size(), result.nuclides.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_examples OUTPUT_DIR\n");
        return 2;
    }
    const fs::path out = argv[1];
    const fs::path library = out / "LIBRARIES" / "Environmental.lib";
    if (!fs::exists(library))
        return Fail(library.string() +
                    " is missing: write the libraries first (make_libraries "
                    "tools/libraries/nuclide_sources.csv " +
                    (out / "LIBRARIES").string() + ")");
    std::error_code ec;
    fs::create_directories(out / "DefaultFiles", ec);
    if (ec) return Fail("cannot create " + (out / "DefaultFiles").string());
    std::ofstream readme(out / "LIBRARIES" / "README.txt", std::ios::binary);
    readme << "Nuclide libraries of this working directory.\r\n\r\n"
              "Environmental.lib      analysis library (environmental and radiochemistry work)\r\n"
              "EnvSearch.lib          peak search library\r\n"
              "EnvLOD.lib             limit of detection library\r\n"
              "Sum Peaks Library.txt  cascade summing library\r\n\r\n"
              "Decay data: LNHB/DDEP, Nucleide-LARA; BIPM Monographie-5. The libraries are made\r\n"
              "by tools/libraries/make_libraries from tools/libraries/nuclide_sources.csv.\r\n";
    readme.close();
    if (!readme) return Fail("cannot write " + (out / "LIBRARIES" / "README.txt").string());

    AutomatedPrompt prompt("");
    LoggingStatusLine status(false);
    Workspace ws(prompt, status);
    ws.workingDir = out;
    ws.programDir = out;
    ws.currentSpectraDir = out;
    ws.currentOtherSpectraDir = out;
    ws.params = ShippedDefaults();
    if (!SaveDefaults(ws)) return Fail("cannot write the defaults files");

    const tools::SyntheticDetector detector;
    for (const tools::ExampleGeometry* geometry :
         {&tools::SoilPotGeometry(), &tools::MarinelliGeometry()}) {
        tools::ExampleCalibration calibration;
        if (!tools::MakeExampleCalibration(detector, *geometry, calibration) ||
            !WriteGeometry(ws, calibration))
            return Fail("cannot write the calibration of geometry " +
                        std::to_string(geometry->number));
    }

    std::string error;
    simulate::LineCatalogue catalogue;
    if (!simulate::LoadLineCatalogue(library, catalogue, &error)) return Fail(error);
    for (const tools::ExampleSample& sample : tools::ExampleSamples()) {
        tools::ExampleCalibration calibration;
        if (!tools::MakeExampleCalibration(detector, sample.geometry(), calibration))
            return Fail(std::string("cannot calibrate for ") + sample.name);
        if (!WriteSample(sample, calibration, library, catalogue, out, &error))
            return Fail(std::string(sample.name) + ": " + error);
        // The standard comes with its certificate, ready for /effcal src=.
        if (std::string(sample.name) == "CALS0001" &&
            !WriteSourceData(ws, tools::StandardSourceData(sample, catalogue),
                             out / (std::string(sample.name) + ".efc")))
            return Fail("cannot write the source data of " + std::string(sample.name));
    }
    std::printf("Example working directory written to %s\n", out.c_str());
    return 0;
}
