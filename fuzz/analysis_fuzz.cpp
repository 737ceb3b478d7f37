// libFuzzer target for the analysis of a damaged spectrum: the file image is
// read by a foreign reader (the first two bytes choose it and its settings,
// as in reader_fuzz) and taken into a bare workspace, then the peak search
// and the fit run as a full analysis runs them. Counts no detector records
// (negative, near 2^31) must not keep the fit going: run with -timeout so
// that a slow input is a finding. The sanitizers catch undefined arithmetic;
// the target traps when the peak list is left with an impossible count.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "analysis/parameters/shipped_defaults.h"
#include "peaks/fit_observer.h"
#include "peaks/fitting_driver.h"
#include "peaks/peak_search.h"
#include "platform/message_prompt.h"
#include "platform/status_line.h"
#include "spectrum/spectrum_file.h"
#include "spectrum/spectrum_readers.h"
#include "workspace/workspace.h"

namespace {

using namespace corvalites;

// One scratch working directory for the whole run: the search and the fit
// with a plain observer write nothing into it.
const std::filesystem::path& WorkingDir() {
    static const std::filesystem::path dir = [] {
        char pattern[] = "/tmp/corvalites-analysis-fuzz.XXXXXX";
        const char* made = mkdtemp(pattern);
        if (made == nullptr) std::abort();
        const std::filesystem::path path = made;
        std::filesystem::create_directories(path / "LIBRARIES");
        std::filesystem::create_directories(path / "DefaultFiles");
        return path;
    }();
    return dir;
}

// With the detector-file setting the spectrum is analysed with the example
// detector's energy and shape calibration, as a run in examples/ analyses
// any spectrum: a calibration that need not fit the spectrum at all.
void UseExampleDetector(DetectorCalibration& cal) {
    cal.energyTerms = 2.0f;
    cal.energyCoeff = {0.2f, 0.366f, 0.0f};
    cal.widthType = 3.0f;
    cal.widthCoeff = {1.0787f, 1.0247e-3f, -1.261e-7f};
    cal.lowTailTerms = 2.0f;
    cal.lowTailCoeff = {3.4609f, 2.191e-3f, 0.0f};
    cal.highTailTerms = 0.0f;
    cal.highTailCoeff = {};
}

bool PeakListConsistent(const PeakList& list) {
    return list.count >= 0 && list.count < kPeakListRoom;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const int format = 1 + data[0] % 16;
    SpectrumReadOptions options;
    options.ignoreHeader = data[0] & 0x10;
    options.useSpectrumEnergyCalibration = data[0] & 0x20;
    options.detectorFile = data[0] & 0x40 ? 1 : 0;
    options.textHeaderLines = data[1] % 4;
    options.textChannelsPerLine = data[1] / 4 % 18;
    const SpectrumRead read = ReaderFor(format)(std::span(data + 2, size - 2), options);
    if (!read.ok) return 0;

    QuietPrompt prompt;
    LoggingStatusLine status{false};  // shows nothing
    // Some 1 MB of records: on the heap, fresh for every input.
    auto ws = std::make_unique<Workspace>(prompt, status);
    ws->workingDir = ws->programDir = WorkingDir();
    ws->params = ShippedDefaults();
    ws->params.UseLibSearch = 0;  // no library or auxiliary peaks file in the scratch directory
    ws->params.UseAuxPeaks = 0;
    ws->params.DefaultDetFile = options.detectorFile;
    ws->run.automated = true;
    ws->spectrum.format = format;
    SpectrumSource source;
    source.name = "fuzz";
    if (ApplySpectrumRead(*ws, read, source) != 1) return 0;
    if (options.detectorFile != 0) UseExampleDetector(ws->spectrum.calibration);

    std::string listing;
    (void)SearchPeaks(*ws, listing);
    if (!PeakListConsistent(ws->peaks)) __builtin_trap();
    FitObserver nobody;
    (void)FitAllPeaks(*ws, nobody);
    if (!PeakListConsistent(ws->peaks)) __builtin_trap();
    return 0;
}
