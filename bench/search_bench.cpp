// The peak search of an 8192-channel spectrum: the whole search with its
// report, and the two scanning stages alone.
//
//   cmake -S . -B build -DCORVALITES_BUILD_BENCH=ON && cmake --build build --target search_bench
//   build/bench/search_bench

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "examples/synthetic_spectrum.h"
#include "peaks/peak_list.h"
#include "peaks/peak_search.h"
#include "peaks/peak_search_stages.h"
#include "shell/parameters/shipped_defaults.h"
#include "shell/spectrum_open.h"
#include "shell/workspace.h"

namespace corvalites {
namespace {

class QuietPrompt : public MessagePrompt {
  public:
    int Ask(const std::string&, const std::string&, int, int defaultButton) override {
        return defaultButton;
    }
};

class QuietStatus : public StatusLine {
  public:
    void Show(const std::string&) override {}
};

// A workspace over a scratch working directory with the shipped parameters.
struct Bench {
    Bench() : ws(prompt, status) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "corvalites-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data())) dir = pattern;
        ws.workingDir = dir;
        ws.programDir = dir;
        std::filesystem::create_directories(dir / "LIBRARIES");
        std::filesystem::create_directories(dir / "DefaultFiles");
        ws.params = ShippedDefaults();
    }
    ~Bench() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // Sixty lines of a mixed source on a falling continuum, with counting noise.
    void Synthetic() {
        tools::SyntheticDetector detector;
        std::vector<tools::SyntheticPeak> peaks;
        for (int i = 0; i < 60; ++i)
            peaks.push_back({60.0 + 47.3 * i, 400.0 + 9000.0 * std::fabs(std::sin(i * 1.7))});
        const auto counts = tools::CountedSpectrum(tools::ExpectedCounts(detector, peaks), 11);
        SpectrumRecord& s = ws.spectrum;
        s.info.NumChannels = static_cast<std::int16_t>(detector.channels);
        std::copy(counts.begin(), counts.end(), s.counts.begin());
        s.calibration.energyTerms = 2.0f;
        s.calibration.energyCoeff = {static_cast<float>(detector.offset),
                                     static_cast<float>(detector.gain), 0.0f};
        // FWHM in keV = 0.9 + 0.0274 sqrt(E): close to the detector's.
        s.calibration.widthType = -2.0f;
        s.calibration.widthCoeff = {0.9f, 0.0274f, 0.0f};
        s.fileName = "synthetic.dat";
        s.present = true;
    }

    bool Straight() {
        const auto data =
            std::filesystem::path(CORVALITES_SOURCE_DIR) / ".." / "shared" / "data" / "iaea1995";
        if (!std::filesystem::exists(data / "STRAIGHT_cal.CHN")) return false;
        ws.params.DefaultDetFile = 0;
        ws.spectrum.format = kFormatChn;
        ws.spectrum.fileName = "STRAIGHT_cal.CHN";
        ws.currentOtherSpectraDir = data;
        ws.run.automated = true;
        return OpenSpectrum(ws, false) == 1;
    }

    std::filesystem::path dir;
    QuietPrompt prompt;
    QuietStatus status;
    Workspace ws;
};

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
    b.Synthetic();
    SearchStages(state, b);
}
BENCHMARK(BM_SyntheticStages)->Unit(benchmark::kMicrosecond);

void BM_SyntheticPeakSearch(benchmark::State& state) {
    Bench b;
    b.Synthetic();
    WholeSearch(state, b);
}
BENCHMARK(BM_SyntheticPeakSearch)->Unit(benchmark::kMicrosecond);

void BM_StraightStages(benchmark::State& state) {
    Bench b;
    if (!b.Straight()) {
        state.SkipWithError("the IAEA spectra are not beside the clone");
        return;
    }
    SearchStages(state, b);
}
BENCHMARK(BM_StraightStages)->Unit(benchmark::kMicrosecond);

void BM_StraightPeakSearch(benchmark::State& state) {
    Bench b;
    if (!b.Straight()) {
        state.SkipWithError("the IAEA spectra are not beside the clone");
        return;
    }
    WholeSearch(state, b);
}
BENCHMARK(BM_StraightPeakSearch)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace corvalites

BENCHMARK_MAIN();
