// Peaks with a long low-energy tail drawn by the test itself (a Gaussian
// convolved numerically with an exponential), measured before the fit and
// counted in the fitted areas.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "driver_fixture.h"
#include "peaks/long_tail_measure.h"
#include "peaks/region_model.h"

namespace corvalites::testing {
namespace {

// The tail of unit area at distance d from the peak: exp(t / beta) / beta
// for t < 0 convolved with a Gaussian of width sigma, by midpoint sums.
double ConvolvedTail(double d, double sigma, double beta) {
    const double h = 0.01 * std::min(sigma, beta);
    const double norm = 1.0 / (sigma * std::sqrt(2.0 * std::numbers::pi));
    double sum = 0.0;
    for (double t = -0.5 * h; t > -40.0 * beta; t -= h) {
        const double u = (d - t) / sigma;
        sum += std::exp(t / beta) / beta * norm * std::exp(-0.5 * u * u) * h;
    }
    return sum;
}

TEST(LongTailShape, HasUnitAreaTheExponentialsMeanAndSpread) {
    struct Case {
        double sigma, beta;
    };
    for (const Case& c : {Case{1.0, 0.5}, Case{2.0, 4.7}, Case{3.0, 7.0}}) {
        SCOPED_TRACE(::testing::Message() << "sigma " << c.sigma << ", beta " << c.beta);
        double area = 0.0, first = 0.0, second = 0.0;
        constexpr double kStep = 0.01;
        for (double d = -60.0 * c.beta; d < 12.0 * c.sigma; d += kStep) {
            const double v = LongTailShape(d, c.sigma, c.beta) * kStep;
            area += v;
            first += v * d;
            second += v * d * d;
        }
        EXPECT_NEAR(area, 1.0, 1e-4);
        // An exponential of length beta below the peak moves the mean by
        // -beta and adds beta^2 to the variance.
        EXPECT_NEAR(first / area, -c.beta, 1e-3 * c.beta);
        EXPECT_NEAR(second / area - first * first / (area * area),
                    c.sigma * c.sigma + c.beta * c.beta, 2e-3 * (c.sigma * c.sigma + c.beta * c.beta));
        for (const double d : {-3.0 * c.beta, -c.sigma, 0.0, c.sigma})
            EXPECT_NEAR(LongTailShape(d, c.sigma, c.beta), ConvolvedTail(d, c.sigma, c.beta),
                        2e-4 * ConvolvedTail(0.0, c.sigma, c.beta));
    }
}

struct LongTailTest : DriverTest {
    // A peak whose `fraction` of counts lies in a tail `beta` channels long.
    void AddTailedPeak(double centroid, double area, double fraction, double beta) {
        const double norm = 1.0 / (width * std::sqrt(2.0 * std::numbers::pi));
        auto& y = ws.spectrum.counts;
        for (int c = 0; c < ws.spectrum.info.NumChannels; ++c) {
            const double d = c - centroid;
            if (d < -40.0 * beta || d > 12.0 * width) continue;
            const double core = norm * std::exp(-0.5 * d * d / (width * width));
            y[c] += area * ((1.0 - fraction) * core + fraction * ConvolvedTail(d, width, beta));
        }
    }

    double AreaNear(double channel) {
        const int k = PeakNear(channel);
        return k > 0 ? ws.peaks[k].fittedArea : 0.0;
    }
};

// Five per cent of each line one FWHM long: the calibrated shape alone
// reads low; with the measured tail the areas come right.
TEST_F(LongTailTest, TailIsMeasuredOnStrongPeaksAndCountedInEveryArea) {
    ws.lookForNewPeaks = true;
    const double beta = 2.355 * width;
    for (const bool tails : {false, true}) {
        SCOPED_TRACE(tails ? "long tails on" : "long tails off");
        ws.params.FitLongTails = tails ? 1 : 0;
        Build(2048, 100.0, {});
        AddTailedPeak(700.0, 1e6, 0.05, beta);
        AddTailedPeak(1300.0, 4e5, 0.05, beta);
        AddTailedPeak(1000.0, 5e3, 0.05, beta);  // too weak to measure on
        AddNoise(3);
        List({700.0, 1000.0, 1300.0}, 500.0f);
        ws.peaks[2].significance = 30.0f;
        ASSERT_EQ(FitAllPeaks(ws, report), 1);
        const LongTailModel& model = ws.fitting.longTail;
        if (!tails) {
            EXPECT_EQ(model.peaksMeasured, 0);
            EXPECT_LT(AreaNear(700.0), 0.985e6);
            continue;
        }
        EXPECT_EQ(model.peaksMeasured, 2);
        EXPECT_NE(report.text().find(" Long low energy tail from 2 peaks: 5.0"), std::string::npos)
            << report.text();
        EXPECT_NEAR(model.RatioAt(700.0 * kGain), 0.05 / 0.95, 0.004);
        EXPECT_NEAR(model.slopeWidths, 2.355, 0.2);
        EXPECT_NEAR(AreaNear(700.0), 1e6, 2e3);
        EXPECT_NEAR(AreaNear(1300.0), 4e5, 1.2e3);
        // The weak peak takes the tail measured on the strong ones.
        EXPECT_NEAR(AreaNear(1000.0), 5e3, 250.0);
        EXPECT_EQ(ws.peaks.count, 3) << ::testing::PrintToString(Centroids());
    }
}

// Peaks without a tail give no tail to measure, and their areas stay.
TEST_F(LongTailTest, GaussianPeaksGiveNoTail) {
    ws.lookForNewPeaks = true;
    ws.params.FitLongTails = 1;
    Build(2048, 100.0, {{700.0, 1e6}, {1300.0, 4e5}});
    AddNoise(5);
    List({700.0, 1300.0}, 500.0f);
    ASSERT_EQ(FitAllPeaks(ws, report), 1);
    const LongTailModel& model = ws.fitting.longTail;
    EXPECT_LT(model.RatioAt(350.0), 0.003);
    EXPECT_NEAR(AreaNear(700.0), 1e6, 3e3);
    EXPECT_NEAR(AreaNear(1300.0), 4e5, 1.5e3);
}

}  // namespace
}  // namespace corvalites::testing
