// Peak search and fit of a whole spectrum, as a full analysis runs them: the
// IAEA 1995 STRAIGHT test spectrum (8192 channels) and a synthetic
// 16384-channel spectrum with many peaks. The fit writes its report and the
// peak files into a scratch working directory.
//
//   cmake -S . -B build -DCORVALITES_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=Release
//   cmake --build build --target fit_bench && build/bench/fit_bench

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "analysis/peak_search_command.h"
#include "bare_workspace.h"
#include "peaks/fitting_driver.h"
#include "peaks/peak_search.h"
#include "reports/peak_fit_report.h"
#include "workspace/peak_list.h"

namespace corvalites {
namespace {

using Bench = bench::BareWorkspace;

// 16384 channels of 0.183 keV up to 3 MeV: 150 lines of a wide range of
// sizes, some close enough to form multiplets, on a falling continuum with
// Compton steps, with counting noise.
void UseSynthetic16k(Bench& b) {
    tools::SyntheticDetector detector;
    detector.channels = 16384;
    detector.gain = 0.183;
    std::vector<tools::SyntheticPeak> peaks;
    for (int i = 0; i < 150; ++i) {
        const double energy = 70.0 + 19.1 * i + 6.0 * std::sin(i * 2.3);
        peaks.push_back({energy, 200.0 + 40000.0 * std::pow(std::fabs(std::sin(i * 1.7)), 3)});
    }
    b.UseSynthetic(detector, peaks, 7, 1000.0f);
}

void SearchAndFit(benchmark::State& state, Bench& b) {
    int fitted = 0;
    for (auto _ : state) {
        (void)PeakSearch(b.ws);
        PeakFitReport report;
        benchmark::DoNotOptimize(FitAllPeaks(b.ws, report));
        fitted = 0;
        for (int k = 1; k <= b.ws.peaks.count; ++k) fitted += b.ws.peaks[k].fitted != 0;
    }
    state.counters["peaks"] = b.ws.peaks.count;
    state.counters["fitted"] = fitted;
}

// The fit alone, each time from the same search result.
void FitOnly(benchmark::State& state, Bench& b) {
    (void)PeakSearch(b.ws);
    const PeakList searched = b.ws.peaks;
    const FittingState fitting = b.ws.fitting;
    for (auto _ : state) {
        state.PauseTiming();
        b.ws.peaks = searched;
        b.ws.fitting = fitting;
        state.ResumeTiming();
        PeakFitReport report;
        benchmark::DoNotOptimize(FitAllPeaks(b.ws, report));
    }
    state.counters["peaks"] = b.ws.peaks.count;
}

void BM_StraightSearchAndFit(benchmark::State& state) {
    Bench b;
    if (!b.OpenStraight()) {
        state.SkipWithError("the IAEA spectra are not beside the clone");
        return;
    }
    SearchAndFit(state, b);
}
BENCHMARK(BM_StraightSearchAndFit)->Unit(benchmark::kMillisecond);

void BM_StraightFit(benchmark::State& state) {
    Bench b;
    if (!b.OpenStraight()) {
        state.SkipWithError("the IAEA spectra are not beside the clone");
        return;
    }
    FitOnly(state, b);
}
BENCHMARK(BM_StraightFit)->Unit(benchmark::kMillisecond);

void BM_Synthetic16kSearchAndFit(benchmark::State& state) {
    Bench b;
    UseSynthetic16k(b);
    SearchAndFit(state, b);
}
BENCHMARK(BM_Synthetic16kSearchAndFit)->Unit(benchmark::kMillisecond);

void BM_Synthetic16kFit(benchmark::State& state) {
    Bench b;
    UseSynthetic16k(b);
    FitOnly(state, b);
}
BENCHMARK(BM_Synthetic16kFit)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvalites

BENCHMARK_MAIN();
