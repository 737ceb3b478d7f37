// Fitted areas that must be unbiased, not merely within their uncertainty
// on one spectrum: checked noise-free and as a mean over many noisy
// spectra, where a bias of a fraction of the stated uncertainty shows.

#include <cmath>
#include <vector>

#include "peaks/region_areas.h"
#include "peaks/region_fit.h"
#include "peaks/region_setup.h"
#include "search_fixture.h"

namespace corvalites {
namespace {

struct RegionAccuracyTest : testing::RegionTest {
    RegionAccuracyTest() {
        AnalysisParameters& p = ws.params;
        p.MaxWidthChange = 0.3f;
        p.IterPosSingle = 1;
        p.IterPosMulti = 1;
        p.IterWidth = 1;
        p.ContFindBest = 1;
        p.TryStepCont = 1;
        DetectorCalibration& cal = ws.spectrum.calibration;
        cal.lowTailTerms = cal.highTailTerms = 1.0f;
        cal.lowTailCoeff = {100.0f, 0.0f, 0.0f};
        cal.highTailCoeff = {100.0f, 0.0f, 0.0f};
    }

    // Fits the single peak listed at `centroid`; its area relative to
    // `area`, minus 1.
    double RelativeAreaError(double centroid, double area) {
        ws.peaks.count = 0;
        ws.region = FitRegion{};
        ws.region.searchLowLimit = 10.0f;
        EXPECT_GT(InsertFoundPeak(ws, static_cast<float>(centroid), width, 50.0f), 0);
        ws.region.firstPeak = 1;
        EXPECT_EQ(SetUpRegion(ws).ok, 1);
        EXPECT_EQ(FitCurrentRegion(ws).ok, 1);
        EXPECT_EQ(ComputeFittedAreas(ws, 1), 1);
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
    EXPECT_TRUE(ws.region.stepContinuum);

    double sum = 0.0;
    const int seeds = 16;
    for (unsigned seed = 1; seed <= seeds; ++seed) {
        build(seed);
        sum += RelativeAreaError(centroid, area);
        EXPECT_TRUE(ws.region.stepContinuum) << seed;
    }
    // One spectrum scatters by 0.7 %; the mean of 16 by under 0.2 %.
    EXPECT_NEAR(sum / seeds, 0.0, 0.006);
}

}  // namespace
}  // namespace corvalites
