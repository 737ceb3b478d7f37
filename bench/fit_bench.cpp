// Peak search and fit of a whole spectrum, as a full analysis runs them: the
// IAEA 1995 STRAIGHT test spectrum (8192 channels) and a synthetic
// 16384-channel spectrum with many peaks. The fit writes its report and the
// peak files into a scratch working directory.
//
//   cmake -S . -B build -DCORVALITES_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=Release
//   cmake --build build --target fit_bench && build/bench/fit_bench

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "examples/synthetic_spectrum.h"
#include "peaks/fitting_driver.h"
#include "peaks/peak_list.h"
#include "peaks/peak_search.h"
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
        ws.run.automated = true;
    }
    ~Bench() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // 16384 channels of 0.183 keV up to 3 MeV: 150 lines of a wide range of
    // sizes, some close enough to form multiplets, on a falling continuum
    // with Compton steps, with counting noise.
    void Synthetic() {
        tools::SyntheticDetector detector;
        detector.channels = 16384;
        detector.gain = 0.183;
        std::vector<tools::SyntheticPeak> peaks;
        for (int i = 0; i < 150; ++i) {
            const double energy = 70.0 + 19.1 * i + 6.0 * std::sin(i * 2.3);
            peaks.push_back({energy, 200.0 + 40000.0 * std::pow(std::fabs(std::sin(i * 1.7)), 3)});
        }
        const auto counts = tools::CountedSpectrum(tools::ExpectedCounts(detector, peaks), 7);
        SpectrumRecord& s = ws.spectrum;
        s.info.NumChannels = static_cast<std::int16_t>(detector.channels);
        s.info.LiveTime = s.info.TrueTime = 1000.0f;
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
        ws.params.DefaultDetFile = 0;  // the calibration in the file's trailer
        ws.spectrum.format = kFormatChn;
        ws.spectrum.fileName = "STRAIGHT_cal.CHN";
        ws.currentOtherSpectraDir = data;
        return OpenSpectrum(ws, false) == 1;
    }

    std::filesystem::path dir;
    QuietPrompt prompt;
    QuietStatus status;
    Workspace ws;
};

void SearchAndFit(benchmark::State& state, Bench& b) {
    int fitted = 0;
    for (auto _ : state) {
        PeakSearch(b.ws);
        benchmark::DoNotOptimize(FitAllPeaks(b.ws));
        fitted = 0;
        for (int k = 1; k <= b.ws.peaks.count; ++k) fitted += b.ws.peaks[k].fitted != 0;
    }
    state.counters["peaks"] = b.ws.peaks.count;
    state.counters["fitted"] = fitted;
}

// The fit alone, each time from the same search result.
void FitOnly(benchmark::State& state, Bench& b) {
    PeakSearch(b.ws);
    const PeakList searched = b.ws.peaks;
    const FitRegion region = b.ws.region;
    for (auto _ : state) {
        state.PauseTiming();
        b.ws.peaks = searched;
        b.ws.region = region;
        state.ResumeTiming();
        benchmark::DoNotOptimize(FitAllPeaks(b.ws));
    }
    state.counters["peaks"] = b.ws.peaks.count;
}

void BM_StraightSearchAndFit(benchmark::State& state) {
    Bench b;
    if (!b.Straight()) {
        state.SkipWithError("the IAEA spectra are not beside the clone");
        return;
    }
    SearchAndFit(state, b);
}
BENCHMARK(BM_StraightSearchAndFit)->Unit(benchmark::kMillisecond);

void BM_StraightFit(benchmark::State& state) {
    Bench b;
    if (!b.Straight()) {
        state.SkipWithError("the IAEA spectra are not beside the clone");
        return;
    }
    FitOnly(state, b);
}
BENCHMARK(BM_StraightFit)->Unit(benchmark::kMillisecond);

void BM_Synthetic16kSearchAndFit(benchmark::State& state) {
    Bench b;
    b.Synthetic();
    SearchAndFit(state, b);
}
BENCHMARK(BM_Synthetic16kSearchAndFit)->Unit(benchmark::kMillisecond);

void BM_Synthetic16kFit(benchmark::State& state) {
    Bench b;
    b.Synthetic();
    FitOnly(state, b);
}
BENCHMARK(BM_Synthetic16kFit)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvalites

BENCHMARK_MAIN();
