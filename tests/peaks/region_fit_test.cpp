// The complete fit of a region: areas and positions of single peaks and
// doublets, width refinement and its bounds, the wide annihilation peak,
// a peak on a step, empty data and the user's abort.

#include <cmath>
#include <vector>

#include "peaks/peak_list_edit.h"
#include "peaks/region_areas.h"
#include "peaks/region_fit.h"
#include "peaks/region_setup.h"
#include "search_fixture.h"

namespace corvalites {
namespace {

struct RegionFitTest : testing::FittingTest {
    // Lists the peaks at the given starting centroids, sets up the region of
    // the first and fits it.
    RegionFitResult Fit(const std::vector<double>& centroids, float significance = 50.0f) {
        ws.peaks.count = 0;
        ForgetRegion();
        for (double c : centroids)
            EXPECT_GT(InsertFoundPeak(ws, static_cast<float>(c), width, significance), 0);
        region.firstPeak = 1;
        EXPECT_EQ(SetUpRegion(ws, region).ok, 1);
        return FitCurrentRegion(ws, region);
    }

    void ExpectArea(int peak, double area, const char* what) {
        const PeakRecord& p = ws.peaks[peak];
        const double uncertainty = p.fittedArea * p.fittedAreaUncert / 100.0;
        EXPECT_GT(uncertainty, 0.0) << what;
        EXPECT_NEAR(p.fittedArea, area, 3.0 * uncertainty) << what << " peak " << peak;
    }
};

TEST_F(RegionFitTest, SinglePeakAreaAndPositionFromAnOffsetStart) {
    struct Case {
        unsigned seed;
        double offset;  // starting centroid minus the true one
    };
    for (const Case& k : {Case{0, 0.0}, Case{3, 0.4}, Case{17, -0.5}, Case{29, 0.25}}) {
        Build(2048, 200.0, {{1000.3, 20000.0}});
        if (k.seed != 0) AddNoise(k.seed);
        const RegionFitResult result = Fit({1000.3 + k.offset});
        ASSERT_EQ(result.ok, 1) << k.seed;
        EXPECT_FALSE(result.split);
        ASSERT_EQ(region.peakCount, 1);
        ASSERT_EQ(ComputeFittedAreas(ws, region, 1), 1);
        ExpectArea(1, 20000.0, "single");
        EXPECT_NEAR(ws.peaks[1].centroid, 1000.3, 0.1) << k.seed;
        EXPECT_NEAR(region.width[0], 2.0, 0.1) << k.seed;
        EXPECT_TRUE(std::isfinite(region.goodnessOfFit));
        EXPECT_LT(region.goodnessOfFit, 2.0f) << k.seed;
    }
}

TEST_F(RegionFitTest, DoubletsAtSeveralSeparationsAndRatios) {
    struct Case {
        double separation;  // channels; sigma is 2
        double first;
        double second;
    };
    const Case cases[] = {
        {5.0, 10000.0, 10000.0},  {8.0, 20000.0, 5000.0},  {12.0, 4000.0, 16000.0},
        {16.0, 10000.0, 10000.0}, {7.0, 30000.0, 30000.0},
    };
    unsigned seed = 5;
    for (const Case& k : cases) {
        const double a = 800.4;
        const double b = a + k.separation;
        Build(2048, 150.0, {{a, k.first}, {b, k.second}});
        AddNoise(++seed);
        const RegionFitResult result = Fit({a + 0.3, b - 0.3});
        ASSERT_EQ(result.ok, 1) << k.separation;
        ASSERT_EQ(region.peakCount, 2) << k.separation;
        ASSERT_EQ(ComputeFittedAreas(ws, region, 1), 1);
        ExpectArea(1, k.first, "doublet");
        ExpectArea(2, k.second, "doublet");
        EXPECT_NEAR(ws.peaks[1].centroid, a, 0.25) << k.separation;
        EXPECT_NEAR(ws.peaks[2].centroid, b, 0.25) << k.separation;
    }
}

TEST_F(RegionFitTest, WidthFollowsTheDataWithinTheAllowedChange) {
    Build(2048, 100.0, {{600.0, 30000.0, 2.4}});
    AddNoise(41);
    ASSERT_EQ(Fit({600.0}).ok, 1);
    EXPECT_NEAR(region.width[0], 2.4, 0.06);
    EXPECT_FALSE(region.widthLimitReached);
    ASSERT_EQ(ComputeFittedAreas(ws, region, 1), 1);
    ExpectArea(1, 30000.0, "wide");

    // A 5 % change allowed: the width stops at the bound and says so.
    ws.params.MaxWidthChange = 0.05f;
    ws.workingMaxWidthChange = 0.05f;
    ASSERT_EQ(Fit({600.0}).ok, 1);
    EXPECT_LE(region.width[0], 2.1f + 1e-4f);
    EXPECT_GT(region.width[0], 2.05f);
    EXPECT_TRUE(region.widthLimitReached);

    // Width fitting off: the calibrated width stays.
    ws.params.IterWidth = 0;
    ASSERT_EQ(Fit({600.0}).ok, 1);
    EXPECT_FLOAT_EQ(region.width[0], 2.0f);
}

TEST_F(RegionFitTest, TrimmedStartStopsAWidthBeforeTheWholeExtent) {
    // Width 2.3, fixed, on a single peak of significance 50: left extent
    // 3.25 x 2.3 = 7.475 channels, so the start may come in to
    // trunc(1000 - 7.475) - 2.3 = 989.7, that is channel 989 (not 990, as
    // trunc(1000 - 7.475 - 2.3) would allow). Counts raised on the channels
    // up to 989 keep the residual at the start high all the way in.
    Calibrate(2.3f);
    ws.params.IterWidth = 0;
    ws.params.IterPosSingle = 0;
    ws.params.RegionEndChannels = 10;  // the region starts at 986
    Build(2048, 200.0, {{1000.0, 20000.0}});
    for (int c = 986; c <= 989; ++c) ws.spectrum.counts[static_cast<std::size_t>(c)] += 400.0;
    ASSERT_EQ(Fit({1000.0}).ok, 1);
    ASSERT_EQ(region.peakCount, 1);
    EXPECT_EQ(region.startChannel, 989);
}

TEST_F(RegionFitTest, AnnihilationPeakKeepsDoubleWidthOnlyWhenItFitsBetter) {
    ws.params.Double511 = 1;
    ws.params.IterWidth = 0;  // the doubled width alone must explain the data
    const double channel = 511.0 / testing::kGain;
    Build(2048, 100.0, {{channel, 40000.0, 4.0}});
    AddNoise(7);
    ASSERT_EQ(Fit({channel}).ok, 1);
    EXPECT_TRUE(region.doubleWidth511);
    EXPECT_FLOAT_EQ(region.width[0], 4.0f);
    ASSERT_EQ(ComputeFittedAreas(ws, region, 1), 1);
    ExpectArea(1, 40000.0, "annihilation");

    Build(2048, 100.0, {{channel, 40000.0}});
    AddNoise(8);
    ASSERT_EQ(Fit({channel}).ok, 1);
    EXPECT_FALSE(region.doubleWidth511);
    EXPECT_FLOAT_EQ(region.width[0], 2.0f);

    // A wide peak away from 511 keV is not tried with double width.
    Build(2048, 100.0, {{1200.0, 40000.0, 4.0}});
    ASSERT_EQ(Fit({1200.0}).ok, 1);
    EXPECT_FALSE(region.doubleWidth511);
}

TEST_F(RegionFitTest, ContinuumFollowsACurvedBackgroundOnlyWhenAllowed) {
    auto build = [&](double curvature) {
        Build(2048, 0.0, {{1000.0, 20000.0}});
        auto& y = ws.spectrum.counts;
        for (int c = 0; c < 2048; ++c) y[c] += 300.0 + curvature * (c - 1000.0) * (c - 1000.0);
        AddNoise(13);
    };
    build(0.3);
    ASSERT_EQ(Fit({1000.0}).ok, 1);
    EXPECT_EQ(region.continuumTerms, 3);
    ASSERT_EQ(ComputeFittedAreas(ws, region, 1), 1);
    ExpectArea(1, 20000.0, "curved");

    build(0.0);
    ASSERT_EQ(Fit({1000.0}).ok, 1);
    EXPECT_EQ(region.continuumTerms, 2);

    // A gentler curve: the curved fit is better, but not by the 30 % a single
    // positive peak asks of it.
    Build(2048, 0.0, {{1000.0, 20000.0}});
    for (int c = 0; c < 2048; ++c)
        ws.spectrum.counts[c] += 300.0 + 0.2 * (c - 1000.0) * (c - 1000.0);
    AddNoise(4);
    ASSERT_EQ(Fit({1000.0}).ok, 1);
    EXPECT_EQ(region.continuumTerms, 2);

    // Fixed at linear: the curve is not followed.
    ws.params.ContFindBest = 0;
    ws.params.ContLinear = 1;
    build(0.3);
    ASSERT_EQ(Fit({1000.0}).ok, 1);
    EXPECT_EQ(region.continuumTerms, 2);
}

// A flat floor between two steep walls (the tails of broad humps beside the
// region): the best curve bends up and sags below the counts under the peak,
// which the quadratic check refuses, so the region is refitted straight. (The
// curved fit kept here would give 3140 counts, the straight one 2820.)
TEST_F(RegionFitTest, ACurveSaggingBelowTheCountsIsRefittedStraight) {
    Build(2048, 100.0, {{1000.0, 3000.0}, {978.0, 2000.0, 6.0}, {1022.0, 2000.0, 6.0}});
    ASSERT_EQ(Fit({1000.0}).ok, 1);
    EXPECT_EQ(region.continuumTerms, 2);
    ASSERT_EQ(ComputeFittedAreas(ws, region, 1), 1);
    EXPECT_NEAR(ws.peaks[1].fittedArea, 2820.0, 30.0);
}

TEST_F(RegionFitTest, PeakOnAStepTakesTheStepContinuum) {
    const double centroid = 700.2;
    auto build = [&](unsigned seed) {
        Build(2048, 0.0, {{centroid, 30000.0}});
        // The background rises across the peak in proportion to its integral.
        auto& y = ws.spectrum.counts;
        for (int c = 0; c < 2048; ++c)
            y[c] += 20.0 + 980.0 * 0.5 * std::erfc(-(c - centroid) / (width * std::sqrt(2.0)));
        AddNoise(seed);
    };
    for (unsigned seed : {3u, 9u, 21u, 33u}) {
        ws.params.TryStepCont = 1;
        build(seed);
        ASSERT_EQ(Fit({centroid}).ok, 1) << seed;
        ASSERT_TRUE(region.stepLike);
        EXPECT_TRUE(region.stepContinuum) << seed;
        EXPECT_EQ(region.continuumTerms, 2);
        ASSERT_EQ(ComputeFittedAreas(ws, region, 1), 1);
        ExpectArea(1, 30000.0, "step");
        EXPECT_NEAR(ws.peaks[1].centroid, centroid, 0.15) << seed;

        ws.params.TryStepCont = 0;
        ASSERT_EQ(Fit({centroid}).ok, 1) << seed;
        EXPECT_FALSE(region.stepContinuum);
    }
}

TEST_F(RegionFitTest, EmptyCountsGiveFiniteResults) {
    Build(2048, 0.0, {});
    const RegionFitResult result = Fit({500.0, 507.0});
    // Nothing to fit is still a solution: every weight is 1, every amplitude 0.
    ASSERT_EQ(result.ok, 1);
    ASSERT_EQ(ComputeFittedAreas(ws, region, 1), 1);
    for (int k = 1; k <= region.peakCount; ++k) {
        EXPECT_TRUE(std::isfinite(ws.peaks[k].fittedArea));
        EXPECT_TRUE(std::isfinite(ws.peaks[k].fittedAreaUncert));
        EXPECT_NEAR(region.solver.solution[region.continuumTerms + k - 1], 0.0, 1e-9);
    }
    EXPECT_TRUE(std::isfinite(region.goodnessOfFit));
    for (int j = 0; j < region.peakCount; ++j) {
        EXPECT_TRUE(std::isfinite(region.position[j]));
        EXPECT_TRUE(std::isfinite(region.width[j]));
        EXPECT_TRUE(std::isfinite(ws.peaks[j + 1].centroid));
    }
}

TEST_F(RegionFitTest, RegionStartCuttingAPeakSplitsTheMultiplet) {
    // A strong peak just before the doublet (and outside its region) leaves
    // the region start inside the doublet's first peak.
    Build(2048, 50.0, {{43.0, 200000.0}, {52.0, 5000.0}, {62.5, 5000.0}});
    ws.peaks.count = 0;
    ForgetRegion();
    ASSERT_GT(InsertFoundPeak(ws, 43.0f, width, 2000.0f), 0);
    ASSERT_GT(InsertFoundPeak(ws, 52.0f, width, 20.0f), 0);
    ASSERT_GT(InsertFoundPeak(ws, 62.5f, width, 20.0f), 0);
    region.firstPeak = 2;
    ASSERT_EQ(SetUpRegion(ws, region).ok, 1);
    ASSERT_EQ(region.peakCount, 2);
    const RegionFitResult result = FitCurrentRegion(ws, region);
    EXPECT_EQ(result.ok, 0);
    ASSERT_TRUE(result.split);
    // The first part is set up again, with its end in the doublet's gap.
    EXPECT_TRUE(region.forced);
    EXPECT_EQ(region.firstPeak, 2);
    EXPECT_EQ(region.peakCount, 1);
    EXPECT_EQ(region.endChannel, 57);
}

TEST_F(RegionFitTest, TwoPeaksAtOnePositionAreAFailedFit) {
    Build(2048, 200.0, {{500.0, 20000.0}});
    const RegionFitResult result = Fit({500.0, 500.0});
    ASSERT_EQ(region.peakCount, 2);
    EXPECT_EQ(result.ok, 0);
    EXPECT_FALSE(result.split);
    EXPECT_FALSE(region.haveSolution);
    EXPECT_EQ(ComputeFittedAreas(ws, region, 1), 0);
}

TEST_F(RegionFitTest, AbortLeavesPositionsAndWidthsAsStarted) {
    Build(2048, 200.0, {{1000.3, 20000.0, 2.3}});
    ws.stop.Request();
    const RegionFitResult result = Fit({1000.8});
    ws.stop.Clear();
    ASSERT_EQ(result.ok, 1);
    EXPECT_FLOAT_EQ(ws.peaks[1].centroid, 1000.8f);
    EXPECT_FLOAT_EQ(region.width[0], 2.0f);
    // Without the abort the same fit moves both.
    ASSERT_EQ(Fit({1000.8}).ok, 1);
    EXPECT_NEAR(ws.peaks[1].centroid, 1000.3, 0.05);
    EXPECT_NEAR(region.width[0], 2.3, 0.05);
}

}  // namespace
}  // namespace corvalites
