// The peak shape and the bare least-squares step of the region model.

#include <cmath>

#include "peaks/region_model.h"
#include "search_fixture.h"

namespace corvalites {
namespace {

TEST(PeakShape, TailsJoinTheGaussianWithEqualValueAndSlope) {
    const double sigma = 1.7, low = 2.1, high = 5.3;
    const double alpha = 0.5 / (sigma * sigma);
    EXPECT_DOUBLE_EQ(PeakShape(-low, sigma, low, high), std::exp(-alpha * low * low));
    const double h = 1e-6;
    for (double edge : {-low, high}) {
        const double below = PeakShape(edge - h, sigma, low, high);
        const double above = PeakShape(edge + h, sigma, low, high);
        const double at = PeakShape(edge, sigma, low, high);
        EXPECT_NEAR(below, above, 1e-5) << edge;
        const double slopeBelow = (at - PeakShape(edge - 2 * h, sigma, low, high)) / (2 * h);
        const double slopeAbove = (PeakShape(edge + 2 * h, sigma, low, high) - at) / (2 * h);
        EXPECT_NEAR(slopeBelow, slopeAbove, 1e-4) << edge;
    }
    EXPECT_DOUBLE_EQ(PeakShape(0.0, sigma, low, high), 1.0);
    // The tails fall exponentially, more slowly than the Gaussian would.
    EXPECT_GT(PeakShape(-3 * low, sigma, low, high), std::exp(-alpha * 9 * low * low));
}

struct RegionTest : testing::SearchTest {
    // One peak of amplitude a at x on b0 + b1 (c - centre), exact counts.
    void Exact(int start, int end, double x, double a, double b0, double b1) {
        FitRegion& r = region;
        r.startChannel = start;
        r.endChannel = end;
        r.peakCount = 1;
        r.continuumTerms = 2;
        r.position[0] = static_cast<float>(x);
        r.width[0] = 2.0f;
        r.lowTail[0] = 3.5f;
        r.highTail[0] = 16.0f;
        const double centre = (start + end) * 0.5;
        std::fill(ws.spectrum.counts.begin(), ws.spectrum.counts.end(), 0.0);
        for (int c = start; c <= end; ++c)
            ws.spectrum.counts[c] = b0 + b1 * (c - centre) + a * PeakShape(c - x, 2.0, 3.5, 16.0);
    }

    std::unique_ptr<FitRegion> ownedRegion = std::make_unique<FitRegion>();
    FitRegion& region = *ownedRegion;
};

TEST_F(RegionTest, ExactCountsGiveTheirCoefficientsBack) {
    Exact(482, 518, 500.25, 800.0, 150.0, -1.5);
    FitRegion& r = region;
    ASSERT_EQ(SolveRegion(ws, r, SolvePass::First), 1);
    EXPECT_FLOAT_EQ(r.centre, 500.0f);
    EXPECT_NEAR(r.solver.solution[0], 150.0, 1e-6);
    EXPECT_NEAR(r.solver.solution[1], -1.5, 1e-8);
    EXPECT_NEAR(r.solver.solution[2], 800.0, 1e-6);
    EXPECT_NEAR(r.goodnessOfFit, 0.0, 1e-6);
    // The covariance of the amplitude is positive; the second pass keeps the
    // solution of exact data.
    EXPECT_GT(r.solver.inverse[2][2], 0.0);
    ASSERT_EQ(SolveRegion(ws, r, SolvePass::Second), 1);
    EXPECT_NEAR(r.solver.solution[2], 800.0, 1e-6);
    EXPECT_NEAR(RegionModelAt(r, 500), ws.spectrum.counts[500], 1e-6);
}

// Single counts between empty channels: every weight is capped at 1 in the
// equations (an unweighted fit), but a one-count channel beside two empty
// ones weighs 4 / 2 = 2 in the sum of squares of the goodness of fit.
TEST_F(RegionTest, SparseCountsWeighTheirSquaresBeforeTheCap) {
    Exact(482, 518, 500.25, 0.0, 0.0, 0.0);
    FitRegion& r = region;
    auto& y = ws.spectrum.counts;
    int ones = 0;
    for (int c = 482; c <= 518; c += 2, ++ones) y[c] = 1.0;  // neighbours stay 0
    ASSERT_EQ(SolveRegion(ws, r, SolvePass::First), 1);
    double residuals = 0.0;
    for (int c = 482; c <= 518; ++c) residuals += std::pow(y[c] - RegionModelAt(r, c), 2);
    const int freedom = 37 - 3;
    EXPECT_NEAR(r.goodnessOfFit, (residuals + ones) / freedom, 1e-4);
}

TEST_F(RegionTest, QuadraticContinuumAndTwoPeaks) {
    FitRegion& r = region;
    // Every channel within 10 widths of both peaks: beyond, shapes count as 0.
    r.startChannel = 312;
    r.endChannel = 340;
    r.peakCount = 2;
    r.continuumTerms = 3;
    r.position = {322.0f, 331.5f};
    r.width = {2.0f, 2.0f};
    r.lowTail = {3.0f, 3.0f};
    r.highTail = {20.0f, 20.0f};
    for (int c = 312; c <= 340; ++c) {
        const double x = c - 326.0;
        ws.spectrum.counts[c] = 90.0 + 0.8 * x + 0.02 * x * x +
                                1000.0 * PeakShape(c - 322.0, 2.0, 3.0, 20.0) +
                                400.0 * PeakShape(c - 331.5, 2.0, 3.0, 20.0);
    }
    ASSERT_EQ(SolveRegion(ws, r, SolvePass::First), 1);
    const double expected[] = {90.0, 0.8, 0.02, 1000.0, 400.0};
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(r.solver.solution[i], expected[i], 1e-7) << i;
}

TEST_F(RegionTest, EmptyChannelsWeighOne) {
    // Variance 0.1 for an empty channel, the weight capped at 1: the normal
    // matrix's constant term counts the channels.
    Exact(100, 140, 120.0, 0.0, 0.0, 0.0);
    FitRegion& r = region;
    SolveRegion(ws, r, SolvePass::First);
    EXPECT_DOUBLE_EQ(r.normal[0][0], 41.0);
    SolveRegion(ws, r, SolvePass::Second);
    EXPECT_DOUBLE_EQ(r.normal[0][0], 41.0);
}

TEST_F(RegionTest, LowCountsAreWeighedOverThreeChannels) {
    Exact(100, 140, 120.0, 0.0, 20.0, 0.0);
    ws.spectrum.counts[110] = 10.0;
    FitRegion& r = region;
    SolveRegion(ws, r, SolvePass::First);
    // W = 4 / (2 y + neighbours): 4 / 80 on the plateau, 4 / 60 at channel
    // 110 and at both ends (empty channels outside), 4 / 70 beside 110.
    const double expected = 36 * (4.0 / 80.0) + 3 * (4.0 / 60.0) + 2 * (4.0 / 70.0);
    EXPECT_NEAR(r.normal[0][0], expected, 1e-12);
}

TEST_F(RegionTest, UnsolvableRegionsFailWithoutHarm) {
    FitRegion& r = region;
    Exact(200, 240, 220.0, 500.0, 50.0, 0.0);
    // Two peaks at one position: the normal matrix is singular.
    r.peakCount = 2;
    r.position[1] = r.position[0];
    r.width[1] = r.width[0];
    r.lowTail[1] = r.lowTail[0];
    r.highTail[1] = r.highTail[0];
    EXPECT_EQ(SolveRegion(ws, r, SolvePass::First), 0);
    EXPECT_FALSE(r.haveSolution);

    r.peakCount = 1;
    for (auto limits :
         {std::pair{-1, 40}, std::pair{2000, 2048}, std::pair{100, 400}, std::pair{50, 40}}) {
        r.startChannel = limits.first;
        r.endChannel = limits.second;
        EXPECT_EQ(SolveRegion(ws, r, SolvePass::First), 0) << limits.first;
    }
    r.startChannel = 200;
    r.endChannel = 240;
    r.stepContinuum = true;
    r.continuumTerms = 3;  // the step continuum has two terms
    EXPECT_EQ(SolveRegion(ws, r, SolvePass::First), 0);
}

}  // namespace
}  // namespace corvalites
