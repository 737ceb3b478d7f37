// Writes a spectrum with known content, its truth file and optionally a CHN
// copy:
//
//   simulate JOB_FILE [key=value ...]
//   simulate key=value ...
//
// Exit code 0 on success, 1 on a bad job or a failed write (the usual shell
// convention: this is a tool, not the analysis program).

#include <cstdio>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "simulate/job_file.h"
#include "simulate/line_catalogue.h"
#include "simulate/simulation_output.h"
#include "simulate/spectrum_model.h"

using namespace corvalites;
using namespace corvalites::simulate;

namespace {

// Prints the message with the tool's prefix and returns exit code 1, so each failure path is a
// single return Fail(...).
int Fail(const std::string& message) {
    std::fprintf(stderr, "simulate: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: simulate JOB_FILE [key=value ...]\n"
                     "       simulate key=value ...\n"
                     "The keys are described in docs/simulator.md.\n");
        return 1;
    }
    std::vector<Setting> settings;
    std::string error;
    int first = 1;
    // A first argument without '=' is taken as the job file. Its settings are parsed first, so the
    // key=value words that follow are appended after them in the same list.
    if (std::string(argv[1]).find('=') == std::string::npos) {
        const auto bytes = ReadWholeFile(argv[1]);
        if (!bytes) return Fail(std::string("could not open ") + argv[1]);
        const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
        if (!ParseSettings(text, argv[1], settings, &error)) return Fail(error);
        first = 2;
    }
    for (int i = first; i < argc; ++i)
        if (!ParseSettingWord(argv[i], settings, &error)) return Fail(error);

    SimulationJob job;
    // The job is completed only after every setting has been applied. Either step failing stops
    // the run before any file is written.
    if (!ApplySettings(settings, job, &error) || !CompleteJob(job, &error)) return Fail(error);
    LineCatalogue catalogue;
    // The catalogue is loaded only when the job names a library.
    if (!job.library.empty() && !LoadLineCatalogue(job.library, catalogue, &error))
        return Fail(error);
    SimulationResult result;
    if (!SimulateSpectrum(job, catalogue, result, &error)) return Fail(error);
    SpectrumRecord spectrum;
    // Noise is applied once, here, and these counts go both into the written record and into the
    // total printed below.
    FillSpectrumRecord(job, result, JobCounts(job, result), spectrum);
    if (!WriteSimulation(job, result, spectrum, &error)) return Fail(error);

    double total = 0.0;
    // Sums the record's counts rather than result.expected, so with noise on, the printed total is
    // that of the random draw.
    for (int c = 0; c < job.channels; ++c) total += spectrum.counts[static_cast<std::size_t>(c)];
    std::printf("%s: %d channels, %.0f counts, %zu peaks, %zu nuclides\n",
                job.output.string().c_str(), job.channels, total, result.peaks.size(),
                result.nuclides.size());
    if (!job.chnOutput.empty()) std::printf("%s: Ortec CHN copy\n", job.chnOutput.string().c_str());
    std::printf("%s: truth\n", job.truthOutput.string().c_str());
    return 0;
}
