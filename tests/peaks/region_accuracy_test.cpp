// Region fits checked against what they must compute: areas that must be
// unbiased, not merely within their uncertainty on one spectrum (checked
// noise-free and as a mean over many noisy spectra, where a bias of a
// fraction of the stated uncertainty shows), and least-squares weights
// recomputed independently.

#include <cmath>
#include <vector>

#include "peaks/peak_list_edit.h"
#include "peaks/region_areas.h"
#include "peaks/region_fit.h"
#include "peaks/region_model.h"
#include "peaks/region_setup.h"
#include "search_fixture.h"

namespace corvalites {
namespace {

struct RegionAccuracyTest : testing::FittingTest {
    RegionAccuracyTest() { ws.params.TryStepCont = 1; }

    // Fits the single peak listed at `centroid`; its area relative to
    // `area`, minus 1.
    double RelativeAreaError(double centroid, double area) {
        ws.peaks.count = 0;
        ForgetRegion();
        EXPECT_GT(InsertFoundPeak(ws, static_cast<float>(centroid), width, 50.0f), 0);
        region.firstPeak = 1;
        EXPECT_EQ(SetUpRegion(ws, region).ok, 1);
        EXPECT_EQ(FitCurrentRegion(ws, region).ok, 1);
        EXPECT_EQ(ComputeFittedAreas(ws, region, 1), 1);
        return ws.peaks[1].fittedArea / area - 1.0;
    }
};

// The background steps up across the peak in proportion to its integral:
// the step continuum must follow it at the channel centres. A step basis
// half a channel early took 1.7 % of this peak's area (two standard
// deviations of its statistics) into the continuum.
TEST_F(RegionAccuracyTest, StepContinuumLeavesThePeakAreaUnbiased) {
    const double centroid = 700.2;
    const double area = 30000.0;
    auto build = [&](unsigned seed) {
        Build(2048, 0.0, {{centroid, area}});
        auto& y = ws.spectrum.counts;
        for (int c = 0; c < 2048; ++c)
            y[c] += 20.0 + 980.0 * 0.5 * std::erfc(-(c - centroid) / (width * std::sqrt(2.0)));
        if (seed > 0) AddNoise(seed);
    };
    build(0);
    EXPECT_NEAR(RelativeAreaError(centroid, area), 0.0, 0.004);
    EXPECT_TRUE(region.stepContinuum);

    double sum = 0.0;
    const int seeds = 16;
    for (unsigned seed = 1; seed <= seeds; ++seed) {
        build(seed);
        sum += RelativeAreaError(centroid, area);
        EXPECT_TRUE(region.stepContinuum) << seed;
    }
    // One spectrum scatters by 0.7 %; the mean of 16 by under 0.2 %.
    EXPECT_NEAR(sum / seeds, 0.0, 0.006);
}

// Only a polynomial continuum smooths the weights of low counts over three
// channels; with the step continuum each channel is weighed by its own
// counts (0.1 for an empty one), capped at 1.
TEST_F(RegionAccuracyTest, StepContinuumWeighsEachChannelByItsOwnCounts) {
    const double centroid = 128.3;
    Build(256, 0.0, {{centroid, 600.0}});
    auto& y = ws.spectrum.counts;
    for (int c = 0; c < 256; ++c)
        y[c] += 4.0 + 20.0 * 0.5 * std::erfc(-(c - centroid) / (width * std::sqrt(2.0)));
    AddNoise(5);
    ws.peaks.count = 0;
    ForgetRegion();
    ASSERT_GT(InsertFoundPeak(ws, static_cast<float>(centroid), width, 20.0f), 0);
    region.firstPeak = 1;
    ASSERT_EQ(SetUpRegion(ws, region).ok, 1);
    FitRegion& r = region;
    r.stepContinuum = true;
    r.continuumTerms = 2;
    ASSERT_EQ(SolveRegion(ws, r, SolvePass::First), 1);

    // The weighted normal equations of constant, step and peak, solved by
    // Cramer's rule.
    double a[3][3] = {};
    double b[3] = {};
    for (int c = r.startChannel; c <= r.endChannel; ++c) {
        const int k = c - r.startChannel;
        const double w = std::min(1.0 / (y[c] > 0.0 ? y[c] : 0.1), 1.0);
        const double g[3] = {1.0, r.stepBasis[k], r.basis[k][0]};
        for (int i = 0; i < 3; ++i) {
            b[i] += w * g[i] * y[c];
            for (int l = 0; l < 3; ++l) a[i][l] += w * g[i] * g[l];
        }
    }
    auto det = [](const double m[3][3]) {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
               m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    };
    const double d = det(a);
    ASSERT_GT(std::fabs(d), 0.0);
    for (int i = 0; i < 3; ++i) {
        double m[3][3];
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) m[row][col] = col == i ? b[row] : a[row][col];
        const double expected = det(m) / d;
        EXPECT_NEAR(r.solver.solution[i], expected, 1e-7 * std::max(1.0, std::fabs(expected)))
            << "coefficient " << i;
    }
}

}  // namespace
}  // namespace corvalites
