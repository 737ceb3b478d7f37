// A full redraw of the spectrum plot: 16384 channels at 2000 x 700 pixels
// into an image, on the linear and the logarithmic scale, and with a fitted
// region and an overlap shown. The goal is under 5 ms a redraw.
//
//   cmake -S . -B build -DCORVALITES_BUILD_UI=ON -DCORVALITES_BUILD_BENCH=ON
//   cmake --build build --target plot_bench && build/bench/plot_bench

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdlib>
#include <random>

#include "display/display_commands.h"
#include "display/display_state.h"
#include "display/fitted_region.h"
#include "platform/message_prompt.h"
#include "platform/status_line.h"
#include "ui/plot/plot_painter.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

constexpr int kChannels = 16384;

// A falling continuum with two hundred lines and counting noise, two
// hundred peaks in the list and an energy calibration.
struct PlotScene16k {
    PlotScene16k() : ws(prompt, status) {
        ws.spectrum.info.NumChannels = kChannels;
        ws.spectrum.calibration.energyTerms = 2.0f;
        ws.spectrum.calibration.energyCoeff = {0.0f, 0.18f, 0.0f};
        std::mt19937 random(7);
        for (int c = 0; c < kChannels; ++c) {
            double mean = 2000.0 * std::exp(-c / 2500.0) + 3.0;
            for (int line = 0; line < 200; ++line) {
                const double d = (c - (40.0 + 81.7 * line)) / 3.0;
                mean += 3000.0 * std::fabs(std::sin(line * 1.3)) * std::exp(-0.5 * d * d);
            }
            ws.spectrum.counts[c] = std::poisson_distribution<int>(mean)(random);
            ws.spectrum.overlay[c] = 0.4 * ws.spectrum.counts[c];
        }
        ws.peaks.count = 200;
        for (int i = 1; i <= 200; ++i) {
            ws.peaks[i].centroid = static_cast<float>(40.0 + 81.7 * (i - 1));
            ws.peaks[i].fitted = 1;
        }
        ws.spectrum.overlayChannels = kChannels;
    }

    ScriptedPrompt prompt;
    RecordingStatusLine status;
    Workspace ws;
    DisplayState state;
};

void Redraw(benchmark::State& run, YScale scale, bool fitAndOverlap) {
    PlotScene16k scene;
    scene.state.yScale = scale;
    scene.ws.spectrum.overlayShown = fitAndOverlap;
    FittedRegionCurves fitted;
    if (fitAndOverlap) {
        fitted.channels = {4000, 4299};
        fitted.background.assign(300, 150.0);
        fitted.peaks.assign(3, std::vector<double>(300, 0.0));
        fitted.total.assign(300, 150.0);
        for (int k = 0; k < 300; ++k)
            for (int j = 0; j < 3; ++j) {
                const double d = (k - 60.0 - 90.0 * j) / 3.0;
                fitted.peaks[j][k] = 2000.0 * std::exp(-0.5 * d * d);
                fitted.total[k] += fitted.peaks[j][k];
            }
    }
    QImage image(2000, 700, QImage::Format_RGB32);
    for (auto _ : run) {
        // What a redraw does: the scale of the window, then the painting.
        UpdateScale(scene.ws, scene.state, fitAndOverlap ? &fitted : nullptr);
        QPainter painter(&image);
        ui::PaintPlot(painter, QRectF(0, 0, 2000, 700),
                      {scene.ws, scene.state, fitAndOverlap ? &fitted : nullptr, {}});
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_RedrawLinear(benchmark::State& run) { Redraw(run, YScale::kLinear, false); }
void BM_RedrawLog(benchmark::State& run) { Redraw(run, YScale::kLog, false); }
void BM_RedrawFitAndOverlap(benchmark::State& run) { Redraw(run, YScale::kLinear, true); }

BENCHMARK(BM_RedrawLinear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedrawLog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedrawFitAndOverlap)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvalites

int main(int argc, char** argv) {
    // Fonts need a GUI application; no display is needed to paint an image.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
