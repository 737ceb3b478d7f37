// The peak search of an 8192-channel spectrum: the whole search with its
// report, and the two scanning stages alone.
//
//   cmake -S . -B build -DCORVALITES_BUILD_BENCH=ON && cmake --build build --target search_bench
//   build/bench/search_bench

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "analysis/peak_search_command.h"
#include "bare_workspace.h"
#include "peaks/peak_search.h"
#include "peaks/peak_search_stages.h"
#include "workspace/peak_list.h"

namespace corvalites {
namespace {

using Bench = bench::BareWorkspace;

// Sixty lines of a mixed source on a falling continuum, with counting noise.
void UseSynthetic(Bench& b) {
    std::vector<tools::SyntheticPeak> peaks;
    for (int i = 0; i < 60; ++i)
        peaks.push_back({60.0 + 47.3 * i, 400.0 + 9000.0 * std::fabs(std::sin(i * 1.7))});
    b.UseSynthetic(tools::SyntheticDetector{}, peaks, 11, 1000.0f);
}

void SearchStages(benchmark::State& state, Bench& b) {
    for (auto _ : state) {
        b.ws.peaks.count = 0;
        RunSearchPasses(b.ws);
        RunSecondDifferenceRescan(b.ws);
        benchmark::DoNotOptimize(b.ws.peaks.count);
    }
    state.counters["peaks"] = b.ws.peaks.count;
}

void WholeSearch(benchmark::State& state, Bench& b) {
    for (auto _ : state) benchmark::DoNotOptimize(PeakSearch(b.ws));
    state.counters["peaks"] = b.ws.peaks.count;
}

void BM_SyntheticStages(benchmark::State& state) {
    Bench b;
    UseSynthetic(b);
    SearchStages(state, b);
}
BENCHMARK(BM_SyntheticStages)->Unit(benchmark::kMicrosecond);

void BM_SyntheticPeakSearch(benchmark::State& state) {
    Bench b;
    UseSynthetic(b);
    WholeSearch(state, b);
}
BENCHMARK(BM_SyntheticPeakSearch)->Unit(benchmark::kMicrosecond);

void BM_StraightStages(benchmark::State& state) {
    Bench b;
    if (!b.OpenStraight()) {
        state.SkipWithError("the IAEA spectra are not beside the clone");
        return;
    }
    SearchStages(state, b);
}
BENCHMARK(BM_StraightStages)->Unit(benchmark::kMicrosecond);

void BM_StraightPeakSearch(benchmark::State& state) {
    Bench b;
    if (!b.OpenStraight()) {
        state.SkipWithError("the IAEA spectra are not beside the clone");
        return;
    }
    WholeSearch(state, b);
}
BENCHMARK(BM_StraightPeakSearch)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace corvalites

BENCHMARK_MAIN();
