// The whole analysis chain of an automated run and each of its stages, in a
// scratch copy of examples/ (under /dev/shm when it exists):
//
//   Full/NAME       open + search + fit + quantitative analysis + reports
//   Open/NAME       "/batch /file=PATH": read, calibration, defaults saved
//   Search/NAME     the peak search
//   Fit/NAME        the fitting driver, each time from the same search result
//   Quantify/NAME   identification, interference sets, limits of detection
//   QuantitativeAnalysis/NAME   the same with every report file it writes
//   Reports/NAME    diagnostic, activity, main and header reports
//
// NAME: straight (IAEA 1995 STRAIGHT_cal.CHN, 8192 channels; skipped when the
// shared data are not beside the clone), hpge16k (16384-channel germanium
// spectrum of the 60 nuclides of the examples' library, about 300 peaks),
// nai1k (1024-channel sodium iodide), and hpge16k_N (the first N nuclides:
// the peak-count sweep). The simulated spectra are made in-process with
// fixed seeds before the benchmarks run.
//
//   cmake -S . -B build-bench -G Ninja -DCORVALITES_BUILD_BENCH=ON
//         -DCMAKE_BUILD_TYPE=Release -DCORVALITES_BUILD_TESTS=OFF
//   cmake --build build-bench --target analysis_bench
//   build-bench/bench/analysis_bench --benchmark_repetitions=7
//         --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench_scene.h"
#include "workspace/peak_list.h"

namespace corvalites::bench {
namespace {

enum class Stage { Open, Search, Fit, Quantify };

// Runs the chain up to and including `last`, or skips the benchmark with the
// reason when a step fails.
bool Prepare(benchmark::State& state, Scene& scene, const SpectrumSet::Entry& entry, Stage last) {
    const char* failed = nullptr;
    if (!scene.ok()) {
        state.SkipWithError(scene.error().c_str());
        return false;
    }
    if (entry.path.empty()) {
        state.SkipWithError(entry.note.c_str());
        return false;
    }
    if (!scene.Open(entry.path))
        failed = "the spectrum could not be opened";
    else if (last >= Stage::Search && !scene.Search())
        failed = "the peak search failed";
    else if (last >= Stage::Fit && !scene.Fit())
        failed = "the fit failed";
    else if (last >= Stage::Quantify && !scene.QuantitativeAnalysis())
        failed = "the quantitative analysis did not run to its end";
    if (failed) state.SkipWithError(failed);
    return failed == nullptr;
}

void PeakCounters(benchmark::State& state, const Scene& scene) {
    state.counters["peaks"] = scene.PeakCount();
    state.counters["reported"] = scene.ReportedNuclides();
    // CPU time of one iteration per peak.
    state.counters["per_peak"] =
        benchmark::Counter(scene.PeakCount(), benchmark::Counter::kIsIterationInvariantRate |
                                                  benchmark::Counter::kInvert);
}

void Full(benchmark::State& state, const SpectrumSet::Entry& entry) {
    Scene scene;
    if (!Prepare(state, scene, entry, Stage::Open)) return;
    for (auto _ : state) {
        if (!scene.Open(entry.path) || !scene.AnalyseOpened()) {
            state.SkipWithError("the automated run failed");
            return;
        }
    }
    PeakCounters(state, scene);
    state.counters["fitted"] = scene.FittedPeaks();
}

void Open(benchmark::State& state, const SpectrumSet::Entry& entry) {
    Scene scene;
    if (!Prepare(state, scene, entry, Stage::Open)) return;
    for (auto _ : state) benchmark::DoNotOptimize(scene.Open(entry.path));
    state.counters["channels"] = scene.ws.spectrum.info.NumChannels;
}

void Search(benchmark::State& state, const SpectrumSet::Entry& entry) {
    Scene scene;
    if (!Prepare(state, scene, entry, Stage::Open)) return;
    for (auto _ : state) benchmark::DoNotOptimize(scene.Search());
    state.counters["peaks"] = scene.PeakCount();
}

void Fit(benchmark::State& state, const SpectrumSet::Entry& entry) {
    Scene scene;
    if (!Prepare(state, scene, entry, Stage::Search)) return;
    const PeakList searched = scene.ws.peaks;
    const FittingState fitting = scene.ws.fitting;
    for (auto _ : state) {
        state.PauseTiming();
        scene.ws.peaks = searched;
        scene.ws.fitting = fitting;
        state.ResumeTiming();
        benchmark::DoNotOptimize(scene.Fit());
    }
    state.counters["peaks"] = scene.PeakCount();
    state.counters["fitted"] = scene.FittedPeaks();
}

void QuantitativeAnalysis(benchmark::State& state, const SpectrumSet::Entry& entry) {
    Scene scene;
    if (!Prepare(state, scene, entry, Stage::Fit)) return;
    for (auto _ : state) benchmark::DoNotOptimize(scene.QuantitativeAnalysis());
    PeakCounters(state, scene);
    state.counters["limits"] = static_cast<double>(scene.ws.quant.limits.size());
}

void Quantify(benchmark::State& state, const SpectrumSet::Entry& entry) {
    Scene scene;
    if (!Prepare(state, scene, entry, Stage::Quantify)) return;
    // The in-memory steps must come to what the whole analysis reported.
    const auto reported = scene.ws.quant.reported.size();
    const auto limits = scene.ws.quant.limits.size();
    for (auto _ : state) benchmark::DoNotOptimize(scene.QuantifyInMemory());
    if (scene.ws.quant.reported.size() != reported || scene.ws.quant.limits.size() != limits) {
        state.SkipWithError("the in-memory analysis reported other nuclides than the full one");
        return;
    }
    PeakCounters(state, scene);
    state.counters["identified"] = static_cast<double>(scene.ws.quant.identified.size());
    state.counters["library"] = scene.ws.library.nuclideCount();
}

void Reports(benchmark::State& state, const SpectrumSet::Entry& entry) {
    Scene scene;
    if (!Prepare(state, scene, entry, Stage::Quantify)) return;
    for (auto _ : state) {
        if (!scene.WriteReports()) {
            state.SkipWithError("a report could not be written");
            return;
        }
    }
    state.counters["reported"] = scene.ReportedNuclides();
}

using BenchFunction = void (*)(benchmark::State&, const SpectrumSet::Entry&);

void Register(const char* stage, BenchFunction run, const SpectrumSet::Entry& entry,
              benchmark::TimeUnit unit) {
    const std::string name = std::string(stage) + "/" + entry.name;
    benchmark::RegisterBenchmark(name.c_str(), [run, &entry](benchmark::State& state) {
        run(state, entry);
    })->Unit(unit);
}

void RegisterAll(const SpectrumSet& spectra) {
    using benchmark::kMicrosecond;
    using benchmark::kMillisecond;
    for (const char* name : {"straight", "hpge16k", "nai1k"}) {
        const SpectrumSet::Entry& e = *spectra.Find(name);
        Register("Full", Full, e, kMillisecond);
        Register("Open", Open, e, kMicrosecond);
        Register("Search", Search, e, kMillisecond);
        Register("Fit", Fit, e, kMillisecond);
        Register("QuantitativeAnalysis", QuantitativeAnalysis, e, kMicrosecond);
        Register("Quantify", Quantify, e, kMicrosecond);
        Register("Reports", Reports, e, kMicrosecond);
    }
    // Cost against the number of peaks: germanium spectra of more and more
    // nuclides, the whole chain and the quantitative analysis alone.
    for (const auto& e : spectra.entries) {
        if (e.name.rfind("hpge16k_", 0) != 0) continue;
        Register("Full", Full, e, kMillisecond);
        Register("Quantify", Quantify, e, kMicrosecond);
    }
}

}  // namespace
}  // namespace corvalites::bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    corvalites::bench::SpectrumSet spectra;
    spectra.MakeAll();
    for (const auto& e : spectra.entries)
        if (e.path.empty())
            std::fprintf(stderr, "%s: skipped: %s\n", e.name.c_str(), e.note.c_str());
    corvalites::bench::RegisterAll(spectra);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
