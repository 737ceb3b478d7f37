// The fitted region as the plot draws it: the whole fit splits into the
// continuum and each peak's own counts, a peak's free long tail counted
// with its peak; a region without a solution has no curves.

#include <gtest/gtest.h>

#include <memory>

#include "display/fitted_region.h"
#include "peaks/fit_region.h"
#include "peaks/region_model.h"

namespace corvalites {
namespace {

// Three channels, a linear continuum 5 + 1 (c - centre), two peaks with
// hand-made shapes and a long tail belonging to the second peak.
std::unique_ptr<FitRegion> TwoPeakRegion() {
    auto r = std::make_unique<FitRegion>();
    r->startChannel = 100;
    r->endChannel = 102;
    r->centre = 101.0f;
    r->continuumTerms = 2;
    r->peakCount = 2;
    r->tailCount = 1;
    r->tailPeak[0] = 1;
    r->haveSolution = true;
    r->goodnessOfFit = 1.5f;
    r->solver.solution[0] = 5.0;    // continuum
    r->solver.solution[1] = 1.0;
    r->solver.solution[2] = 100.0;  // peak amplitudes
    r->solver.solution[3] = 10.0;
    r->solver.solution[4] = 4.0;    // the tail's
    const double shapes[3][2] = {{0.1, 0.0}, {1.0, 0.5}, {0.2, 1.0}};
    const double tail[3] = {1.0, 0.5, 0.0};
    for (int k = 0; k < 3; ++k) {
        r->basis[k][0] = shapes[k][0];
        r->basis[k][1] = shapes[k][1];
        r->tailBasis[k][0] = tail[k];
    }
    return r;
}

TEST(CurvesOfRegion, ContinuumPlusPeaksMakeTheFit) {
    const auto region = TwoPeakRegion();
    const FittedRegionCurves curves = CurvesOfRegion(*region);
    ASSERT_EQ(curves.size(), 3);
    ASSERT_EQ(curves.peaks.size(), 2u);
    EXPECT_EQ(curves.channels, (ChannelWindow{100, 102}));
    EXPECT_EQ(curves.continuum, ContinuumKind::kLinear);
    EXPECT_DOUBLE_EQ(curves.chiSquare, 1.5);
    const double continuum[3] = {4.0, 5.0, 6.0};
    const double first[3] = {10.0, 100.0, 20.0};
    const double second[3] = {4.0, 7.0, 10.0};  // 10 x shape + 4 x tail
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(curves.background[k], continuum[k], 1e-12) << k;
        EXPECT_NEAR(curves.peaks[0][k], first[k], 1e-12) << k;
        EXPECT_NEAR(curves.peaks[1][k], second[k], 1e-12) << k;
        EXPECT_NEAR(curves.total[k], RegionModelAt(*region, 100 + k), 1e-12) << k;
    }
}

TEST(CurvesOfRegion, NoSolutionNoCurves) {
    auto region = TwoPeakRegion();
    region->haveSolution = false;
    region->summation = true;
    region->criticalLimit = 33.0f;
    const FittedRegionCurves curves = CurvesOfRegion(*region);
    EXPECT_EQ(curves.size(), 0);
    EXPECT_TRUE(curves.summation);
    EXPECT_EQ(curves.criticalLimit, 33.0);
    EXPECT_EQ(curves.channels, (ChannelWindow{100, 102}));

    // Damaged limits never read beyond the region's arrays.
    region = TwoPeakRegion();
    region->endChannel = region->startChannel + kMaxRegionChannels + 5;
    EXPECT_EQ(CurvesOfRegion(*region).size(), 0);
}

}  // namespace
}  // namespace corvalites
