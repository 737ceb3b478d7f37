// Writes the example working directory: the shipped defaults, the
// calibration file of detector 1 ("Det_01.cal" with its efficiency points
// "Det_01.efp") for its two counting geometries, and the simulated spectra a
// laboratory would have counted on it, each with a truth file beside it.
// The nuclide libraries in LIBRARIES come first (make_libraries): the
// spectra are drawn with the lines of the analysis library.
//
//   make_examples OUTPUT_DIR

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "analysis/parameters/defaults_load.h"
#include "analysis/spectrum_open.h"
#include "analysis/parameters/shipped_defaults.h"
#include "calibration/calibration_file.h"
#include "calibration/density_correction.h"
#include "calibration/pulser_file.h"
#include "examples/example_calibration.h"
#include "examples/example_samples.h"
#include "examples/example_source_data.h"
#include "examples/synthetic_spectrum.h"
#include "peaks/peak_search.h"
#include "peaks/pulser_measure.h"
#include "platform/file_io.h"
#include "platform/message_prompt.h"
#include "platform/status_line.h"
#include "simulate/line_catalogue.h"
#include "simulate/simulation_output.h"
#include "simulate/spectrum_model.h"
#include "workspace/defaults_file.h"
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

// One more standard weight of a geometry in the density correction file, as
// the efficiency calibration with that standard saves it.
bool WriteDensityStandard(Workspace& ws, const tools::ExampleCalibration& calibration) {
    ws.spectrum.calibration = calibration.record;
    ws.spectrum.info.DetectorFile = 1;
    ws.spectrum.info.GeomNum = calibration.record.geometryNumber;
    const bool saved = UpdateDensityFile(ws) == 1;
    ws.spectrum = SpectrumRecord{};
    return saved;
}

// The soil pot, calibrated with standards of 200, 450 and 700 g: the 450 g
// calibration is the geometry's in "Det_01.cal", all three go into the
// density correction file.
bool WriteSoilPot(Workspace& ws, const tools::SyntheticDetector& detector) {
    const tools::ExampleGeometry& pot = tools::SoilPotGeometry();
    tools::ExampleCalibration light, standard, heavy;
    return tools::MakeExampleCalibration(detector, tools::AtWeight(pot, 200.0), light) &&
           tools::MakeExampleCalibration(detector, pot, standard) &&
           tools::MakeExampleCalibration(detector, tools::AtWeight(pot, 700.0), heavy) &&
           WriteDensityStandard(ws, light) && WriteGeometry(ws, standard) &&
           WriteDensityStandard(ws, heavy);
}

// The defaults of an application that differs from the shipped ones by one
// switch; "Normal.000" stays as it was.
bool WriteApplication(Workspace& ws, const char* name, std::int32_t AnalysisParameters::*option) {
    const fs::path normal = DefaultsFilePath(ws, "Normal", 0);
    const auto kept = ReadWholeFile(normal);
    ws.params = ShippedDefaults();
    ws.params.AppName.set(name);
    ws.params.*option = 1;
    const bool saved = SaveDefaults(ws) == 1 && kept && WriteFileAtomically(normal, *kept);
    ws.params = ShippedDefaults();
    return saved;
}

// "Pulser01.cal" from the pulser calibration count, as the pulser
// calibration fits it at the pulser peak, dated with the count. The count is
// opened in a scratch copy of the directory: opening a spectrum updates the
// defaults files, and the shipped ones stay as written.
bool WritePulserCalibration(const fs::path& out, const char* spectrum, double pulserChannel) {
    std::string scratchName = (fs::temp_directory_path() / "make_examples.XXXXXX").string();
    if (!::mkdtemp(scratchName.data())) return false;
    const fs::path scratch = scratchName;
    std::error_code ec;
    fs::copy(out, scratch, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);

    AutomatedPrompt prompt("");
    LoggingStatusLine status(false);
    Workspace ws(prompt, status);
    ws.workingDir = ws.programDir = ws.currentSpectraDir = ws.currentOtherSpectraDir = scratch;
    ws.run.automated = true;
    ws.spectrum.format = kFormatNative;
    ws.spectrum.fileName = spectrum;
    std::string listing;
    bool saved = false;
    if (!ec && LoadDefaults(ws, 0) == 1 && OpenSpectrum(ws, false) == 1 &&
        SearchPeaks(ws, listing) == 1 &&
        FitPulserCalibrationPeak(ws, static_cast<int>(pulserChannel + 0.5)) == 1) {
        PulserCalibration record = ws.calibrationState.pulser.record;
        record.date = ws.spectrum.info.CollectDate;
        record.time = ws.spectrum.info.CollectTime;
        record.gainShift = 1;
        record.rateCorrection = 1;
        const auto bytes = EncodePulserCalibration(record);
        saved = WriteFileAtomically(out / PulserCalibrationFileName(1), bytes);
    }
    fs::remove_all(scratch, ec);
    return saved;
}

// The spectrum, its truth file and nothing else; the spectrum carries the
// calibration record of its geometry exactly as "Det_01.cal" stores it, and
// is drawn with `drawn` (the same, or the geometry at another weight).
// Returns the channel of its pulser peak in *pulserChannel (0: none).
bool WriteSample(const tools::ExampleSample& sample, const tools::ExampleCalibration& calibration,
                 const tools::ExampleCalibration& drawn, const fs::path& library,
                 const simulate::LineCatalogue& catalogue, const fs::path& out,
                 double* pulserChannel, std::string* error) {
    simulate::SimulationJob job;
    if (!tools::ExampleJob(sample, drawn, library, out, job, error)) return false;
    simulate::SimulationResult result;
    if (!simulate::SimulateSpectrum(job, catalogue, result, error)) return false;
    SpectrumRecord spectrum;
    simulate::FillSpectrumRecord(job, result, simulate::JobCounts(job, result), spectrum);
    spectrum.calibration = calibration.record;
    spectrum.efficiencyPoints = calibration.points;
    spectrum.efficiencyPointsInUse = false;  // the fitted curve is the calibration
    if (!simulate::WriteSimulation(job, result, spectrum, error)) return false;
    *pulserChannel = 0.0;
    for (const simulate::TruePeak& peak : result.peaks)
        if (peak.kind == simulate::PeakKind::Pulser) *pulserChannel = peak.channel;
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

    if (!WriteApplication(ws, "Density", &AnalysisParameters::DensityCorr) ||
        !WriteApplication(ws, "Pulser", &AnalysisParameters::PulserCorr))
        return Fail("cannot write the defaults of the applications");

    const tools::SyntheticDetector detector;
    if (!WriteSoilPot(ws, detector))
        return Fail("cannot write the calibrations of the soil pot geometry");
    tools::ExampleCalibration beaker;
    if (!tools::MakeExampleCalibration(detector, tools::MarinelliGeometry(), beaker) ||
        !WriteGeometry(ws, beaker))
        return Fail("cannot write the calibration of the Marinelli geometry");

    std::string error;
    simulate::LineCatalogue catalogue;
    if (!simulate::LoadLineCatalogue(library, catalogue, &error)) return Fail(error);
    for (const tools::ExampleSample& sample : tools::ExampleSamples()) {
        tools::ExampleCalibration calibration, drawn;
        const tools::ExampleGeometry& geometry = sample.geometry();
        if (!tools::MakeExampleCalibration(detector, geometry, calibration) ||
            !tools::MakeExampleCalibration(
                detector, sample.grams > 0.0 ? tools::AtWeight(geometry, sample.grams) : geometry,
                drawn))
            return Fail(std::string("cannot calibrate for ") + sample.name);
        double pulserChannel = 0.0;
        if (!WriteSample(sample, calibration, drawn, library, catalogue, out, &pulserChannel,
                         &error))
            return Fail(std::string(sample.name) + ": " + error);
        // The pulser calibration count gives the detector's pulser calibration.
        if (std::string(sample.name) == "PCAL0001" &&
            !WritePulserCalibration(out, "PCAL0001.dat", pulserChannel))
            return Fail("cannot write the pulser calibration from PCAL0001.dat");
        // The standard comes with its certificate, ready for /effcal src=.
        if (std::string(sample.name) == "CALS0001" &&
            !WriteSourceData(ws, tools::StandardSourceData(sample, catalogue),
                             out / (std::string(sample.name) + ".efc")))
            return Fail("cannot write the source data of " + std::string(sample.name));
    }
    std::printf("Example working directory written to %s\n", out.c_str());
    return 0;
}
