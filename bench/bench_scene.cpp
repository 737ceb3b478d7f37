/*
 * Provides the benchmarks' fixtures: scratch directories that remove themselves, the set of
 * spectra (STRAIGHT when present, plus germanium and sodium-iodide spectra simulated into files
 * with fixed seeds), and Scene, which copies examples/ into a scratch directory and runs each
 * analysis stage on one workspace. The stages are meant to run in the order Open, Search, Fit,
 * QuantitativeAnalysis, because each reads what the one before left in ws. QuantitativeAnalysis
 * also keeps the quantitative settings in state_, which QuantifyInMemory restores before each
 * pass, so QuantifyInMemory needs at least one QuantitativeAnalysis before it.
 */
#include "bench_scene.h"
#include "analysis/peak_search_command.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>

#include "analysis/parameters/defaults_load.h"
#include "analysis/quantitative_analysis.h"
#include "nuclides/activity_report.h"
#include "nuclides/identification.h"
#include "nuclides/interference_solving.h"
#include "nuclides/limits_of_detection.h"
#include "nuclides/set_reporting.h"
#include "peaks/fitting_driver.h"
#include "peaks/peak_search.h"
#include "platform/file_io.h"
#include "reports/main_report.h"
#include "reports/peak_fit_report.h"
#include "reports/unidentified_peaks.h"
#include "shell/automated_run.h"
#include "shell/command_line.h"
#include "simulate/job_file.h"
#include "simulate/line_catalogue.h"
#include "simulate/simulation_output.h"
#include "simulate/spectrum_model.h"

namespace corvalites::bench {
namespace fs = std::filesystem;

namespace {

fs::path ScratchParent() {
    std::error_code ec;
    // To see what the disk costs: CORVALITES_BENCH_DIR=/var/tmp and the like.
    if (const char* dir = std::getenv("CORVALITES_BENCH_DIR"); dir && *dir) return dir;
    // Both checks are needed: /dev/shm can exist without being writable, and mkdtemp under it
    // would then fail.
    if (fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0) return "/dev/shm";
    return fs::temp_directory_path();
}

// Views the string's bytes without copying them; the span is valid only while text lives
// unchanged.
std::span<const std::uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

fs::path AnalysisLibrary() {
    return ExamplesDir() / "LIBRARIES" / "Environmental.lib";
}

}  // namespace

ScratchDir::ScratchDir() {
    std::string pattern = (ScratchParent() / "corvalites-bench-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place and returns null on failure, which leaves path_ empty,
    // so ok() is false and the destructor removes nothing.
    if (::mkdtemp(pattern.data())) path_ = pattern;
}

ScratchDir::~ScratchDir() {
    if (path_.empty()) return;
    std::error_code ec;
    // The error-code overload does not throw, which keeps the destructor from throwing.
    fs::remove_all(path_, ec);
}

fs::path ExamplesDir() {
    return fs::path(CORVALITES_SOURCE_DIR) / "examples";
}

fs::path StraightSpectrum() {
    const fs::path path = fs::path(CORVALITES_SOURCE_DIR) / ".." / "shared" / "data" / "iaea1995" /
                          "STRAIGHT_cal.CHN";
    std::error_code ec;
    // weakly_canonical removes the "..", so the path names the file directly; a filesystem error
    // yields an empty path instead of an exception.
    return fs::is_regular_file(path, ec) ? fs::weakly_canonical(path, ec) : fs::path();
}

simulate::SimulationJob GermaniumJob(int nuclides) {
    simulate::SimulationJob job;
    simulate::SetDetectorDefaults(job, simulate::DetectorKind::Germanium);
    // Benchmarks keep the spectra they were first timed on.
    job.response.mode = simulate::ResponseMode::Analysis;
    job.channels = 16384;
    // With 0.2 keV at channel 0 and 0.183 keV per channel, channel 16383 lies at 0.2 + 0.183 ×
    // 16383 ≈ 2998 keV.
    job.energy = {0.2, 0.183, 0.0};
    job.library = AnalysisLibrary();
    job.sample.title = "Benchmark mixture";
    simulate::LineCatalogue catalogue;
    // If the library cannot be read, the job comes back with no nuclides requested.
    if (!simulate::LoadLineCatalogue(job.library, catalogue, nullptr)) return job;
    // Activities spread over a decade, so that line sizes vary as in a real
    // sample and weak lines of one nuclide sit beside strong ones of another.
    const int n = std::min<int>(nuclides, static_cast<int>(catalogue.nuclides.size()));
    for (int i = 0; i < n; ++i) {
        simulate::NuclideRequest request;
        request.name = catalogue.nuclides[static_cast<std::size_t>(i)].name;
        // i = 0 gives 150 + 1350 × 0.389 ≈ 676 and i = 1 gives about 1315; every value lies
        // between 150 and 1500.
        request.activity = 150.0 + 1350.0 * std::fabs(std::sin(1.7 * i + 0.4));
        job.nuclides.push_back(request);
    }
    job.liveTime = 14400.0;
    job.realTime = 14544.0;
    // A fixed seed makes every run simulate the same counts.
    job.seed = 20240312;
    return job;
}

simulate::SimulationJob SodiumIodideJob() {
    simulate::SimulationJob job;
    simulate::SetDetectorDefaults(job, simulate::DetectorKind::SodiumIodide);
    job.response.mode = simulate::ResponseMode::Analysis;
    job.library = AnalysisLibrary();
    job.sample.title = "Benchmark soil, sodium iodide";
    for (const auto& [name, bq] : {std::pair{"K-40", 250.0}, std::pair{"Cs-137", 25.0},
                                   std::pair{"Ra-226", 20.0}, std::pair{"Th-232", 18.0}}) {
        simulate::NuclideRequest request;
        request.name = name;
        request.activity = bq;
        job.nuclides.push_back(request);
    }
    job.seed = 20240313;
    return job;
}

bool WriteSimulatedSpectrum(simulate::SimulationJob job, const fs::path& output,
                            std::string* error) {
    job.output = output;
    // Clearing these leaves the native spectrum at output as the only file written.
    job.truthOutput.clear();
    job.chnOutput.clear();
    if (!simulate::CompleteJob(job, error)) return false;
    simulate::LineCatalogue catalogue;
    if (!simulate::LoadLineCatalogue(job.library, catalogue, error)) return false;
    simulate::SimulationResult result;
    if (!simulate::SimulateSpectrum(job, catalogue, result, error)) return false;
    SpectrumRecord spectrum;
    simulate::FillSpectrumRecord(job, result, simulate::JobCounts(job, result), spectrum);
    return simulate::WriteSimulation(job, result, spectrum, error);
}

void SpectrumSet::MakeAll(bool withSweep) {
    entries.clear();
    // STRAIGHT is listed even when it is absent, as are both simulated spectra, so Find of these
    // three names does not return null after MakeAll.
    Entry straight{"straight", StraightSpectrum(), {}};
    if (straight.path.empty())
        straight.note = "the IAEA spectra are not beside the clone (../shared/data/iaea1995)";
    entries.push_back(straight);

    // Every simulated entry is listed even when it fails; a failure clears its path, and
    // WriteSimulatedSpectrum has already put the reason into note.
    auto simulated = [this](const std::string& name, const simulate::SimulationJob& job) {
        Entry e{name, dir.path() / (name + ".dat"), {}};
        if (!dir.ok()) {
            e.path.clear();
            e.note = "no scratch directory";
        } else if (!WriteSimulatedSpectrum(job, e.path, &e.note)) {
            e.path.clear();
        }
        entries.push_back(e);
    };
    simulated("hpge16k", GermaniumJob(60));
    simulated("nai1k", SodiumIodideJob());
    if (!withSweep) return;
    for (int n : {8, 15, 30, 45}) simulated("hpge16k_" + std::to_string(n), GermaniumJob(n));
}

// Linear search that returns the first entry with the name.
const SpectrumSet::Entry* SpectrumSet::Find(const std::string& name) const {
    for (const auto& e : entries)
        if (e.name == name) return &e;
    return nullptr;
}

// status is declared before ws, so it is already built when ws is bound to it.
Scene::Scene() : Scene(status) {}

Scene::Scene(StatusLine& shown) : ws(prompt, shown) {
    if (!dir.ok()) {
        error_ = "no scratch directory";
        return;
    }
    std::error_code ec;
    // The recursive copy goes into the directory mkdtemp made, so the scene's working files start
    // as a copy of examples/.
    fs::copy(ExamplesDir(), dir.path(), fs::copy_options::recursive, ec);
    if (ec) {
        error_ = "cannot copy examples/: " + ec.message();
        return;
    }
    ws.workingDir = dir.path();
    ws.programDir = dir.path();
    ws.currentSpectraDir = dir.path();
    ws.currentOtherSpectraDir = dir.path();
    if (!LoadDefaults(ws, 0)) {
        error_ = "cannot load the defaults of examples/";
        return;
    }
    // The calibration of a foreign spectrum comes from the file itself.
    ws.params.DefaultDetFile = 0;
}

int Scene::Open(const fs::path& spectrum) {
    // Resetting run drops options left by an earlier Open, so repeated opens in a benchmark loop
    // all start alike.
    ws.run = RunOptions{};
    return ParseCommandLine(ws, {"/batch", "/file=" + spectrum.string()});
}

int Scene::Search() {
    return PeakSearch(ws);
}

int Scene::Fit() {
    PeakFitReport report;
    return FitAllPeaks(ws, report);
}

int Scene::QuantitativeAnalysis() {
    const int result = corvalites::QuantitativeAnalysis(ws);
    state_ = QuantitativeResults{};
    // The settings are read after the analysis, so state_ holds the values it actually used.
    state_.decayIntervalMinutes = ws.quant.decayIntervalMinutes;
    state_.energyLow = ws.quant.energyLow;
    state_.energyHigh = ws.quant.energyHigh;
    state_.activityUnits = ws.quant.activityUnits;
    state_.sizeUnits = ws.quant.sizeUnits;
    state_.ran = true;
    return result;
}

int Scene::AnalyseOpened() {
    return AutomatedRun(ws);
}

int Scene::QuantifyInMemory() {
    if (!state_.ran) return -1;
    // The library is kept so that the pseudo-nuclides merged during the analysis can be undone
    // below.
    const NuclideLibrary before = ws.library;
    QuantitativeResults& q = ws.quant;
    // Replacing q with the snapshot drops the previous pass's results, so each pass starts from
    // the same state.
    q = state_;
    q.ran = false;
    q.diagnosticText = DiagnosticReportHeading(ws.spectrum.fileName);
    q.activityText = ActivityReportHeading(ws.spectrum.fileName);

    IdentifyNuclides(ws, [this](float energy) {
        return LimitGammasPerSecond(ws, energy, false, kLimitOfDetermination, nullptr);
    });
    // Peaks are numbered from 1, so the table needs count + 1 slots, each starting at -1.
    q.peakAttribution.assign(static_cast<std::size_t>(ws.peaks.count) + 1, -1);
    for (int k = 1; k <= ws.peaks.count; ++k) ws.peaks[k].unidentified = true;
    AnalysisWork work = StartAnalysisWork(ws);
    const SolvingEnd end = SolveInterferenceSets(ws, work);
    // The unidentified peaks and the limits follow only when solving ran to its end.
    if (end == SolvingEnd::Done) {
        if (work.principalLegend) q.activityText += kPrincipalPeakLegend;
        WriteUnidentifiedPeaks(ws);
        if (ws.params.CalcLOD != 0) ComputeLibraryLimits(ws, true);
    }
    q.ran = true;
    // Cascade summing pseudo-nuclides merged for the analysis go again.
    if (ws.library.records != before.records || ws.library.lines != before.lines)
        ws.library = before;
    return end == SolvingEnd::Done ? ReportedNuclides() : -1;
}

int Scene::WriteReports() {
    const bool diagnostic = WriteFileAtomically(ws.workingDir / "Diagnostic Report.txt",
                                                Bytes(ws.quant.diagnosticText));
    const bool activity =
        WriteFileAtomically(ws.workingDir / "Activity Report.txt", Bytes(ws.quant.activityText));
    // The && means the main report is written only when both text files were written.
    return diagnostic && activity && WriteMainReport(ws) == 1 ? 1 : 0;
}

int Scene::FittedPeaks() const {
    int fitted = 0;
    // Peaks are numbered 1 to count.
    for (int k = 1; k <= ws.peaks.count; ++k) fitted += ws.peaks[k].fitted != 0 ? 1 : 0;
    return fitted;
}

long MaxResidentKilobytes() {
    rusage usage{};
    if (::getrusage(RUSAGE_SELF, &usage) != 0) return -1;
    // getrusage reports a failure as -1 here, which callers divide like any other value.
    return usage.ru_maxrss;  // kilobytes on Linux
}

}  // namespace corvalites::bench
