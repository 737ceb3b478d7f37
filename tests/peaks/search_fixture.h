#pragma once
// A workspace with a spectrum built in the test: Gaussian peaks of known
// centroid, area and width on a continuum, a linear energy calibration of
// 0.5 keV per channel and a shape calibration of constant width.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "peaks/fit_region.h"
#include "support/shell_fixture.h"
#include "workspace/peak_list.h"
#include "workspace/workspace.h"

namespace corvalites::testing {

struct TestPeak {
    double centroid;     // channel
    double area;         // counts
    double sigma = 0.0;  // 0: the calibrated width
};

inline constexpr double kGain = 0.5;  // keV per channel

struct SearchTest : ::testing::Test, ShellFixture {
    SearchTest() {
        ws.params.SearchStart = 10.0f;
        ws.params.SearchStop = 16383.0f;
        ws.params.SearchDiscrim = 3.5f;
        ws.params.SearchSmooth = 1.8f;
        ws.params.EnergyTol = 1.0f;
        ws.spectrum.fileName = "test.dat";
        ws.spectrum.present = true;
        Calibrate(2.0f);
        Build(2048, 200.0, {});
    }

    // Energy 0.5 keV per channel; constant width sigma in channels.
    void Calibrate(float sigma) {
        DetectorCalibration& cal = ws.spectrum.calibration;
        cal.energyTerms = 2.0f;
        cal.energyCoeff = {0.0f, static_cast<float>(kGain), 0.0f};
        cal.widthType = 2.0f;
        cal.widthCoeff = {sigma, 0.0f, 0.0f};
        width = sigma;
    }

    // Noise-free counts: a flat continuum and the peaks.
    void Build(int channels, double continuum, const std::vector<TestPeak>& peaks) {
        ws.spectrum.info.NumChannels = static_cast<std::int16_t>(channels);
        auto& y = ws.spectrum.counts;
        std::fill(y.begin(), y.end(), 0.0);
        for (int c = 0; c < channels; ++c) y[c] = continuum;
        for (const TestPeak& p : peaks) AddPeak(p);
    }

    void AddPeak(const TestPeak& p) {
        const double s = p.sigma > 0.0 ? p.sigma : width;
        auto& y = ws.spectrum.counts;
        for (int c = 0; c < ws.spectrum.info.NumChannels; ++c) {
            const double d = (c - p.centroid) / s;
            if (std::fabs(d) < 12.0)
                y[c] += p.area / (s * std::sqrt(2.0 * std::numbers::pi)) * std::exp(-0.5 * d * d);
        }
    }

    // Poisson counts around the noise-free ones, the same for every run.
    void AddNoise(unsigned seed) {
        std::mt19937 random(seed);
        auto& y = ws.spectrum.counts;
        for (int c = 0; c < ws.spectrum.info.NumChannels; ++c)
            y[c] = static_cast<double>(std::poisson_distribution<int>(y[c])(random));
    }

    // Centroids of the list in peak order.
    std::vector<double> Centroids() const {
        std::vector<double> out;
        for (int k = 1; k <= ws.peaks.count; ++k) out.push_back(ws.peaks[k].centroid);
        return out;
    }

    // The peak nearest to a channel, 0 when the list is empty.
    int Nearest(double channel) const {
        int best = 0;
        for (int k = 1; k <= ws.peaks.count; ++k)
            if (best == 0 || std::fabs(ws.peaks[k].centroid - channel) <
                                 std::fabs(ws.peaks[best].centroid - channel))
                best = k;
        return best;
    }

    float width = 2.0f;
};

// A search fixture with the region parameters the region tests start from,
// and a region of its own to set up and fit.
struct RegionTest : SearchTest {
    RegionTest() {
        ws.params.PeakSepFactor = 11;
        ws.params.RegionEndChannels = 15;
        ws.params.WidthFactor = 2.55f;
        ws.params.AreaSigma = 1.0f;
        ws.fitting.searchLowLimit = ws.params.SearchStart;
    }

    // A fresh region, and nothing remembered of a region fitted before.
    void ForgetRegion() {
        region = FitRegion{};
        ws.fitting = FittingState{};
        ws.fitting.searchLowLimit = 10.0f;
    }

    std::unique_ptr<FitRegion> ownedRegion = std::make_unique<FitRegion>();
    FitRegion& region = *ownedRegion;
};

// Region fits with position, width and continuum refinement on, for test
// peaks that are pure Gaussians (tails far out).
struct FittingTest : RegionTest {
    FittingTest() {
        AnalysisParameters& p = ws.params;
        p.MaxWidthChange = 0.3f;
        ws.workingMaxWidthChange = p.MaxWidthChange;
        p.IterPosSingle = 1;
        p.IterPosMulti = 1;
        p.IterWidth = 1;
        p.ContFindBest = 1;
        DetectorCalibration& cal = ws.spectrum.calibration;
        cal.lowTailTerms = cal.highTailTerms = 1.0f;
        cal.lowTailCoeff = {100.0f, 0.0f, 0.0f};
        cal.highTailCoeff = {100.0f, 0.0f, 0.0f};
    }
};

}  // namespace corvalites::testing
