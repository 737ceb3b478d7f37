/*
 * Draws the spectra of the accuracy sweep: one line of a stated peak area, and the example
 * calibration standard. Both build a SimulationJob from simulator settings and complete it. Each
 * then hands the job and a line catalogue to DrawAndWrite, which simulates and writes the spectrum
 * and its truth file.
 */
#include "accuracy/sweep_spectra.h"

#include <cstring>

#include "examples/example_samples.h"
#include "simulate/job_file.h"
#include "simulate/line_catalogue.h"
#include "simulate/simulation_output.h"
#include "simulate/spectrum_model.h"

namespace corvalites::accuracy {
namespace {

namespace fs = std::filesystem;
using namespace simulate;

// Both the one-line catalogue and job.nuclides use this name, so the job's activity finds the
// catalogue's line.
constexpr const char* kLineSource = "Line";

// The counts from JobCounts go into the spectrum record before it is written.
bool DrawAndWrite(const SimulationJob& job, const LineCatalogue& catalogue, std::string* error) {
    SimulationResult result;
    if (!SimulateSpectrum(job, catalogue, result, error)) return false;
    SpectrumRecord spectrum;
    FillSpectrumRecord(job, result, JobCounts(job, result), spectrum);
    return WriteSimulation(job, result, spectrum, error);
}

}  // namespace

bool SimulateSweepSpectrum(const SweepLine& line, std::uint32_t seed,
                           const std::vector<Setting>& settings, const fs::path& lab,
                           const std::string& name, const fs::path& storedCalibration,
                           std::string* error) {
    SimulationJob job;  // the default detector, continuum and room background
    // Set before ApplySettings, so a response given in `settings` replaces it.
    job.response.mode = ResponseMode::Independent;
    if (!ApplySettings(settings, job, error)) return false;
    job.seed = seed;
    job.storedCalibration = storedCalibration;
    job.library = "sweep line";  // the catalogue below
    job.output = lab / (name + ".dat");
    job.truthOutput = lab / (name + ".truth.csv");
    job.sample.title = "Accuracy sweep";
    if (!CompleteJob(job, error)) return false;
    // The activity that puts the stated area into the peak.
    DetectorResponse response;
    // The response is built from the completed job, so it sees the detector the settings chose.
    if (!response.Build(job, error)) return false;
    const double efficiency = response.EfficiencyAt(line.energy);
    // The negated test also rejects a NaN efficiency.
    if (!(efficiency > 0.0)) {
        *error = "no efficiency at " + std::to_string(line.energy) + " keV";
        return false;
    }
    LineCatalogue catalogue;
    NuclideData nuclide;
    nuclide.name = kLineSource;
    // One photon per decay, so the activity alone sets the peak area.
    nuclide.lines = {{line.energy, 1.0}};
    catalogue.nuclides.push_back(nuclide);
    // Activity = area / (efficiency × live time). For example, 10000 counts at efficiency 0.01
    // over 10000 s of live time gives 100.
    job.nuclides = {
        {kLineSource, line.counts / (efficiency * static_cast<float>(job.liveTime)), {}, {}}};
    return DrawAndWrite(job, catalogue, error);
}

bool SimulateCalibrationSource(const std::vector<Setting>& settings, const fs::path& lab,
                               std::string* error) {
    const char* standard = nullptr;
    // Finds the standard's settings by sample name; if the name occurred twice, the last would
    // win.
    for (const tools::ExampleSample& sample : tools::ExampleSamples())
        if (std::strcmp(sample.name, "CALS0001") == 0) standard = sample.settings;
    if (!standard) {
        *error = "the example standard is missing";
        return false;
    }
    SimulationJob job;
    job.library = lab / "LIBRARIES" / "Environmental.lib";
    job.output = lab / "CALS0001.dat";
    job.truthOutput = lab / "CALS0001.truth.csv";
    std::vector<Setting> list;
    // The shield of the example laboratory; the rest is the standard's.
    const std::string text = std::string("background = 0.1\nresponse = independent\n") + standard;
    if (!ParseSettings(text, "calibration source", list, error)) return false;
    list.insert(list.end(), settings.begin(), settings.end());
    if (!ApplySettings(list, job, error) || !CompleteJob(job, error)) return false;
    LineCatalogue catalogue;
    // The catalogue is read from the job's library file; drawing happens only if that read
    // succeeds.
    return LoadLineCatalogue(job.library, catalogue, error) && DrawAndWrite(job, catalogue, error);
}

}  // namespace corvalites::accuracy
