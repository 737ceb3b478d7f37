#pragma once
// A workspace with a flat synthetic spectrum for the limits of detection:
// 0.5 keV per channel, a constant peak width of 2 channels, a constant
// efficiency, and peaks placed in the list by hand.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "support/shell_fixture.h"
#include "workspace/workspace.h"

namespace corvalites::testing {

struct LimitsTest : ::testing::Test, ShellFixture {
    LimitsTest() {
        DetectorCalibration& cal = ws.spectrum.calibration;
        cal.energyTerms = 2.0f;
        cal.energyCoeff = {0.0f, 0.5f, 0.0f};
        cal.widthType = 2.0f;
        cal.widthCoeff = {2.0f, 0.0f, 0.0f};
        cal.lowOrder = 1.0f;
        cal.highOrder = 1.0f;
        cal.crossoverEnergy = 200.0f;
        cal.lowCoeff[0] = std::log(0.05f);
        cal.highCoeff[0] = std::log(0.05f);
        ws.spectrum.info.NumChannels = 2048;
        ws.spectrum.info.LiveTime = 1000.0f;
        ws.spectrum.info.TrueTime = 0.0f;
        ws.spectrum.fileName = "flat.dat";
        ws.spectrum.present = true;
        ws.params.EnergyTol = 1.0f;
        ws.params.LODSigma = 1.645f;
        ws.params.MaxAreaUncert = 10;
        ws.params.RegionEndChannels = 15;  // q = 10 channels
        ws.params.LODType = 1;
        ws.params.SearchStart = 20.0f;
        ws.params.SearchStop = 4000.0f;
        Fill(100.0);
    }

    void Fill(double perChannel) {
        auto& y = ws.spectrum.counts;
        std::fill(y.begin(), y.end(), 0.0);
        for (int c = 0; c < ws.spectrum.info.NumChannels; ++c) y[c] = perChannel;
    }

    // Adds a Gaussian of sigma 2 channels to the counts.
    void AddGaussian(double centroid, double area) {
        auto& y = ws.spectrum.counts;
        for (int c = 0; c < ws.spectrum.info.NumChannels; ++c) {
            const double d = (c - centroid) / 2.0;
            if (std::fabs(d) < 12.0)
                y[c] += area / (2.0 * std::sqrt(2.0 * std::numbers::pi)) * std::exp(-0.5 * d * d);
        }
    }

    // Appends a peak to the list (call in ascending centroid); a peak with a
    // fitted area, of either sign, counts as fitted.
    int AddPeak(float centroid, float fittedArea = 0.0f) {
        const int k = ++ws.peaks.count;
        ws.peaks[k].centroid = centroid;
        ws.peaks[k].nearestChannel = static_cast<int>(centroid + 0.5f);
        ws.peaks[k].fittedArea = fittedArea;
        ws.peaks[k].fitted = fittedArea != 0.0f ? 1 : 0;
        return k;
    }
};

}  // namespace corvalites::testing
