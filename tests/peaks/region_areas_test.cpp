// Peak areas of a region: from the fitted shapes, by summation over a
// straight background, and the standardised residuals.

#include <cmath>
#include <numbers>

#include "peaks/peak_list_edit.h"
#include "peaks/region_areas.h"
#include "peaks/region_model.h"
#include "peaks/region_setup.h"
#include "search_fixture.h"

namespace corvalites {
namespace {

struct AreasTest : testing::RegionTest {
    // One Gaussian peak of the list fitted as a Gaussian (tails far out).
    void SingleGaussianRegion(double centroid, int start, int end) {
        ASSERT_GT(InsertFoundPeak(ws, static_cast<float>(centroid), width, 50.0f), 0);
        FitRegion& r = region;
        r.firstPeak = r.lastPeak = ws.peaks.count;
        r.peakCount = 1;
        r.startChannel = start;
        r.endChannel = end;
        r.continuumTerms = 2;
        r.position[0] = static_cast<float>(centroid);
        r.width[0] = width;
        r.lowTail[0] = r.highTail[0] = 50.0f;
    }

    static double Gaussian(double c, double centroid, double area, double sigma) {
        const double d = (c - centroid) / sigma;
        return area / (sigma * std::sqrt(2.0 * std::numbers::pi)) * std::exp(-0.5 * d * d);
    }
};

TEST_F(AreasTest, FittedAreaOfASinglePeakLiesWithinItsUncertainty) {
    for (unsigned seed : {0u, 11u, 23u}) {
        Build(2048, 200.0, {{1000.3, 20000.0}});
        if (seed != 0) AddNoise(seed);
        ws.peaks.count = 0;
        ForgetRegion();
        ASSERT_GT(InsertFoundPeak(ws, 1000.3f, width, 50.0f), 0);
        region.firstPeak = 1;
        ASSERT_EQ(SetUpRegion(ws, region).ok, 1);
        FitRegion& r = region;
        r.lowTail[0] = r.highTail[0] = 50.0f;  // the test peak has no tails
        ASSERT_EQ(SolveRegion(ws, r, SolvePass::First), 1);
        ASSERT_EQ(ComputeFittedAreas(ws, region, 1), 1);
        const PeakRecord& p = ws.peaks[1];
        const double uncertainty = p.fittedArea * p.fittedAreaUncert / 100.0;
        // Counting statistics of the peak over its background: about 1%.
        EXPECT_GT(p.fittedAreaUncert, 0.5f) << seed;
        EXPECT_LT(p.fittedAreaUncert, 2.0f) << seed;
        if (seed == 0)
            EXPECT_NEAR(p.fittedArea, 20000.0, 20.0);
        else
            EXPECT_NEAR(p.fittedArea, 20000.0, 3.0 * uncertainty) << seed;
    }
    // Twice the sigma value doubles the quoted uncertainty.
    const float once = ws.peaks[1].fittedAreaUncert;
    ws.params.AreaSigma = 2.0f;
    ASSERT_EQ(ComputeFittedAreas(ws, region, 1), 1);
    EXPECT_NEAR(ws.peaks[1].fittedAreaUncert, 2.0f * once, 1e-3);
}

TEST_F(AreasTest, AreaBySummationLimitsTheIntegralToThePeak) {
    Build(2048, 200.0, {{500.0, 5000.0}});
    SingleGaussianRegion(500.0, 470, 530);
    ASSERT_EQ(SolveRegion(ws, region, SolvePass::First), 1);
    ASSERT_EQ(ComputeFittedAreas(ws, region, 1), 1);
    const float full = ws.peaks[1].fittedArea;
    ws.params.AreaBySum = 1;
    ASSERT_EQ(ComputeFittedAreas(ws, region, 1), 1);
    // Half-width 2 x 2.355 x 2.55 / 2 = 6.0: limits 494 to 506, +-3 sigma.
    EXPECT_EQ(ws.peaks[1].peakStart, 494);
    EXPECT_EQ(ws.peaks[1].peakEnd, 506);
    EXPECT_NEAR(ws.peaks[1].fittedArea / full, 0.9973, 0.002);
}

TEST_F(AreasTest, SummationLimitsWidenTheRegionAndFollowTheLowTail) {
    SingleGaussianRegion(500.0, 496, 504);
    SetSummationLimits(ws, region, 1);
    EXPECT_EQ(ws.peaks[1].peakStart, 494);
    EXPECT_EQ(ws.peaks[1].peakEnd, 506);
    EXPECT_EQ(region.startChannel, 493);
    EXPECT_EQ(region.endChannel, 507);
    // A low tail inside the half-width reaches further down:
    // (10.6 x 4 / 3 + 3) x 0.5 = 8.57 channels.
    region.lowTail[0] = 3.0f;
    SetSummationLimits(ws, region, 1);
    EXPECT_EQ(ws.peaks[1].peakStart, 491);
    EXPECT_EQ(ws.peaks[1].peakEnd, 506);
    EXPECT_EQ(region.startChannel, 490);
}

TEST_F(AreasTest, SummationAreaOnALinearBackground) {
    Build(2048, 0.0, {});
    auto& y = ws.spectrum.counts;
    for (int c = 0; c < 2048; ++c) y[c] = 100.0 + 0.5 * c + Gaussian(c, 500.0, 5000.0, 1.0);
    SingleGaussianRegion(500.0, 470, 530);
    region.summation = true;
    region.goodnessOfFit = 3.0f;
    ASSERT_EQ(SummationArea(ws, region, 1), 1);
    double expected = 0.0;
    double gross = 0.0;
    for (int c = 494; c <= 506; ++c) {
        expected += Gaussian(c, 500.0, 5000.0, 1.0);
        gross += y[c];
    }
    const PeakRecord& p = ws.peaks[1];
    // A narrow peak within limits set for width 2: the background line fits
    // the channels beside it exactly.
    EXPECT_NEAR(p.fittedArea, expected, 0.5);
    const double background = gross - expected;
    const double percent = std::sqrt(gross + background * 13.0 / (61.0 - 13.0)) / expected * 100.0;
    EXPECT_NEAR(p.fittedAreaUncert, percent, 0.01);
    // The user's summation shows the background line and has no fit.
    EXPECT_FLOAT_EQ(region.goodnessOfFit, 0.0f);
    EXPECT_NEAR(region.residuals[0], 100.0 + 0.5 * 470, 0.05);
    EXPECT_NEAR(region.residuals[60], 100.0 + 0.5 * 530, 0.05);

    // Limits set by the user stand.
    ws.fitting.peakLimitsSet = true;
    ws.peaks[1].peakStart = 497;
    ws.peaks[1].peakEnd = 503;
    ASSERT_EQ(SummationArea(ws, region, 1), 1);
    double inner = 0.0;
    for (int c = 497; c <= 503; ++c) inner += Gaussian(c, 500.0, 5000.0, 1.0);
    EXPECT_NEAR(ws.peaks[1].fittedArea, inner, 3.0);
}

TEST_F(AreasTest, AnAllZeroRegionGivesFiniteResults) {
    Build(2048, 0.0, {});
    SingleGaussianRegion(500.0, 470, 530);
    ASSERT_EQ(SolveRegion(ws, region, SolvePass::First), 1);
    ASSERT_EQ(ComputeFittedAreas(ws, region, 1), 1);
    const PeakRecord& p = ws.peaks[1];
    EXPECT_FLOAT_EQ(p.fittedArea, 1.0f);  // areas below 1 become 1
    EXPECT_TRUE(std::isfinite(p.fittedAreaUncert));
    EXPECT_GT(p.fittedAreaUncert, 100.0f);  // the amplitude is unknown: u = 1
    ASSERT_EQ(StandardisedResiduals(ws, region), 1);
    for (int k = 0; k < region.channelCount(); ++k) EXPECT_EQ(region.residuals[k], 0.0f);
    ASSERT_EQ(SummationArea(ws, region, 1), 1);
    EXPECT_FLOAT_EQ(ws.peaks[1].fittedArea, 0.0f);
    EXPECT_FLOAT_EQ(ws.peaks[1].fittedAreaUncert, 0.0f);
}

TEST_F(AreasTest, StandardisedResidualsScaleByTheModel) {
    Build(2048, 200.0, {{500.0, 5000.0}});
    ws.spectrum.counts[480] += 60.0;
    SingleGaussianRegion(500.0, 470, 530);
    ASSERT_EQ(SolveRegion(ws, region, SolvePass::First), 1);
    ASSERT_EQ(StandardisedResiduals(ws, region), 1);
    const FitRegion& r = region;
    for (int c : {480, 500, 525}) {
        const double model = RegionModelAt(r, c);
        const double divisor = model > 10.0 ? std::sqrt(model) : 3.16;
        EXPECT_NEAR(r.residuals[c - 470], (ws.spectrum.counts[c] - model) / divisor, 1e-4) << c;
    }
    EXPECT_GT(r.residuals[480 - 470], 3.0f);

    // Below 10 counts the divisor stays at 3.16.
    Build(2048, 5.0, {});
    ws.spectrum.counts[480] = 15.0;
    ASSERT_EQ(SolveRegion(ws, region, SolvePass::First), 1);
    ASSERT_EQ(StandardisedResiduals(ws, region), 1);
    const double low = RegionModelAt(r, 480);
    ASSERT_LT(low, 10.0);
    EXPECT_NEAR(r.residuals[480 - 470], (15.0 - low) / 3.16, 1e-4);
    // Without a solution there is nothing to compare with.
    region.haveSolution = false;
    EXPECT_EQ(StandardisedResiduals(ws, region), 0);
    EXPECT_EQ(ComputeFittedAreas(ws, region, 1), 0);
}

}  // namespace
}  // namespace corvalites
