// Forming fitting regions: the limits refused, grouping and shrinking of
// neighbouring peaks, the channel limits with their background windows and
// the LLD step check.

#include <cmath>

#include "calibration/current_calibration.h"
#include "peaks/peak_list_edit.h"
#include "peaks/region_model.h"
#include "peaks/region_setup.h"
#include "search_fixture.h"

namespace corvalites {
namespace {

struct SetupTest : testing::RegionTest {
    // Peaks at the channels with one significance, on a flat continuum.
    void Peaks(const std::vector<double>& channels, float significance) {
        for (double c : channels) ASSERT_GT(InsertFoundPeak(ws, c, width, significance), 0);
    }

    RegionSetupResult SetUpFrom(int firstPeak, RegionSetupOptions options = {}) {
        region.firstPeak = firstPeak;
        return SetUpRegion(ws, region, options);
    }
};

TEST_F(SetupTest, GivenRegionLimitsAreRefusedWithTheirMessages) {
    Peaks({150, 200, 250}, 50.0f);
    struct Case {
        int start, end;
        const char* message;  // "" when the region is accepted
        int peaks;
    };
    const Case cases[] = {
        {100, 400, "Can only have 300 channels in a Region", 0},  // 301 channels
        {100, 399, "", 3},                                        // 300 channels
        {151, 199, "There are no Peaks in the new Region", 0},
        {150, 250, "", 1},  // only the peak strictly inside
    };
    for (const Case& c : cases) {
        region.forced = true;
        region.startChannel = c.start;
        region.endChannel = c.end;
        const RegionSetupResult result = SetUpFrom(1);
        EXPECT_EQ(result.message, c.message) << c.start << "-" << c.end;
        EXPECT_EQ(result.ok, c.message[0] == '\0' ? 1 : 0);
        if (result.ok == 1) {
            EXPECT_EQ(region.peakCount, c.peaks);
            // A forced region keeps its limits.
            EXPECT_EQ(region.startChannel, c.start);
            EXPECT_EQ(region.endChannel, c.end);
        }
    }
}

TEST_F(SetupTest, MoreThanTwentyPeaksInAGivenRegionAreRefused) {
    std::vector<double> channels;
    for (int k = 0; k < 21; ++k) channels.push_back(500 + 10 * k);
    Peaks(channels, 50.0f);
    region.userRegion = true;
    region.startChannel = 495;
    region.endChannel = 710;
    EXPECT_EQ(SetUpFrom(1).message, "Can only have 20 Peaks in a Region");
    region.endChannel = 705;  // the 21st peak, at 700, is still inside
    EXPECT_EQ(SetUpFrom(1).message, "Can only have 20 Peaks in a Region");
    region.endChannel = 700;  // strictly inside: 20 peaks
    EXPECT_EQ(SetUpFrom(1).ok, 1);
    EXPECT_EQ(region.peakCount, 20);
}

TEST_F(SetupTest, StoredContinuumCodeBringsBackItsRegion) {
    Peaks({400, 410, 600}, 50.0f);
    ws.peaks[1].continuumCode = -3;
    ws.peaks[1].regionStart = 380;
    ws.peaks[1].regionEnd = 430;
    const RegionSetupResult result = SetUpFrom(1);
    ASSERT_EQ(result.ok, 1);
    const FitRegion& r = region;
    EXPECT_EQ(r.startChannel, 380);
    EXPECT_EQ(r.endChannel, 430);
    EXPECT_EQ(r.peakCount, 2);
    EXPECT_EQ(r.continuumTerms, 3);
    EXPECT_FALSE(r.stepContinuum);
    EXPECT_TRUE(r.stepLike);
    EXPECT_TRUE(r.continuumFixed);
    // Code 1 is the step continuum of two terms.
    ws.peaks[1].continuumCode = 1;
    ASSERT_EQ(SetUpFrom(1).ok, 1);
    EXPECT_TRUE(r.stepContinuum);
    EXPECT_EQ(r.continuumTerms, 2);
    EXPECT_FALSE(r.stepLike);
}

TEST_F(SetupTest, SplitPartKeepsTheBackgroundFoundBesideTheWhole) {
    // A doublet on a sloping continuum: the levels beside it differ, and a
    // straight line fits both background windows.
    auto& y = ws.spectrum.counts;
    for (int c = 0; c < ws.spectrum.info.NumChannels; ++c) y[c] = 100.0 + 0.2 * c;
    AddPeak({1000.0, 5000.0});
    AddPeak({1018.0, 5000.0});
    Peaks({1000, 1018}, 50.0f);
    ASSERT_EQ(SetUpFrom(1).ok, 1);
    ASSERT_EQ(region.peakCount, 2);
    const float left = region.leftLevel;
    const float right = region.rightLevel;
    const float step = region.stepMeasure;
    ASSERT_GT(left, 250.0f);
    ASSERT_GT(right, left);
    ASSERT_GT(step, 0.0f);
    ASSERT_TRUE(region.linearAdequate);

    // Its first part set up again as a forced region keeps them.
    region.forced = true;
    region.endChannel = 1009;
    ASSERT_EQ(SetUpFrom(1).ok, 1);
    EXPECT_EQ(region.peakCount, 1);
    EXPECT_EQ(region.endChannel, 1009);
    EXPECT_FLOAT_EQ(region.leftLevel, left);
    EXPECT_FLOAT_EQ(region.rightLevel, right);
    EXPECT_FLOAT_EQ(region.stepMeasure, step);
    EXPECT_TRUE(region.linearAdequate);

    // A region the user sets has nothing measured beside it.
    region.forced = false;
    region.userRegion = true;
    ASSERT_EQ(SetUpFrom(1).ok, 1);
    EXPECT_FLOAT_EQ(region.leftLevel, 0.0f);
    EXPECT_FLOAT_EQ(region.rightLevel, 0.0f);
    EXPECT_FLOAT_EQ(region.stepMeasure, 0.0f);
    EXPECT_FALSE(region.linearAdequate);
}

// A single peak at 500 keV on a flat continuum: sigma 2, low tail 3.5,
// extents 8.3 left and 6.5 right (significance 50), margin 15 x 0.6667.
TEST_F(SetupTest, SinglePeakLimitsAndTheExtraWidth) {
    Peaks({1000}, 50.0f);
    ASSERT_EQ(SetUpFrom(1).ok, 1);
    const FitRegion& r = region;
    EXPECT_EQ(r.peakCount, 1);
    EXPECT_EQ(r.startChannel, 981);
    EXPECT_EQ(r.endChannel, 1017);
    EXPECT_FLOAT_EQ(r.leftLevel, 200.0f);
    EXPECT_FLOAT_EQ(r.rightLevel, 200.0f);
    EXPECT_FLOAT_EQ(r.stepMeasure, 0.0f);
    EXPECT_TRUE(r.linearAdequate);
    EXPECT_FALSE(r.stepLike);
    EXPECT_FLOAT_EQ(r.expectedWidth, 2.0f);
    EXPECT_FLOAT_EQ(r.expectedLowTail, 3.5f);
    EXPECT_FLOAT_EQ(r.largestSignificance, 50.0f);
    EXPECT_FLOAT_EQ(ws.fitting.searchLowLimit, 10.0f);

    // One FWHM factor unit more widens each side by trunc(2 x 2.355 x 0.5).
    ws.params.WidthFactor = 3.55f;
    ASSERT_EQ(SetUpFrom(1).ok, 1);
    EXPECT_EQ(r.startChannel, 979);
    EXPECT_EQ(r.endChannel, 1019);
}

TEST_F(SetupTest, GroupingFollowsTheSeparationRules) {
    // Factor 11 and sigma 2: a separation of 22 channels, x 1.1 between weak
    // peaks, 16.5 next to a peak 40 times weaker, x 1.25 next to 511 keV.
    struct Case {
        double first, second;
        float q1, q2;
        int grouped;
    };
    const Case cases[] = {
        {1000, 1020, 50.0f, 50.0f, 2},  // gap 20 < 22
        {1000, 1024, 50.0f, 50.0f, 1},  // gap 24
        {1000, 1024, 5.0f, 5.0f, 2},    // weak peaks: 24.2
        {1000, 1020, 500.0f, 5.0f, 1},  // ratio above 40: 16.5
        {997, 1022, 50.0f, 50.0f, 2},   // next peak at 511 keV: 27.5
        {1010, 1035, 50.0f, 50.0f, 1},  // the same gap away from it
        {100, 115, 50.0f, 50.0f, 1},    // below 60 keV: 11 x 0.65 x 2 = 14.3
        {100, 114, 50.0f, 50.0f, 2},
    };
    for (const Case& c : cases) {
        ws.peaks.count = 0;
        ForgetRegion();
        ASSERT_GT(InsertFoundPeak(ws, c.first, width, c.q1), 0);
        ASSERT_GT(InsertFoundPeak(ws, c.second, width, c.q2), 0);
        ASSERT_EQ(SetUpFrom(1).ok, 1);
        EXPECT_EQ(region.peakCount, c.grouped) << c.first << " " << c.second;
        EXPECT_EQ(region.lastPeak, c.grouped);
    }
}

TEST_F(SetupTest, AMultipletIsCutBeforeItsLargestGap) {
    // Four peaks within the separation; a shrunk region of four may hold
    // gaps below ((11 - 4 + 1) / 2 + 6) x 2 = 20 channels.
    Peaks({1000, 1015, 1036, 1050}, 50.0f);
    ASSERT_EQ(SetUpFrom(1).ok, 1);
    EXPECT_EQ(region.peakCount, 2);
    EXPECT_EQ(region.lastPeak, 2);
    EXPECT_LE(region.endChannel, 1036 - 8);

    ws.peaks.count = 0;
    Peaks({1000, 1015, 1034, 1048}, 50.0f);
    ASSERT_EQ(SetUpFrom(1).ok, 1);
    EXPECT_EQ(region.peakCount, 4);
}

TEST_F(SetupTest, LimitsStayInsideTheSpectrum) {
    ws.params.SearchStart = 0.0f;
    ws.fitting.searchLowLimit = 0.0f;
    Peaks({4, 2044}, 200.0f);
    for (int first : {1, 2}) {
        ws.fitting.previousCount = 0;
        ASSERT_EQ(SetUpFrom(first).ok, 1);
        const FitRegion& r = region;
        EXPECT_GE(r.startChannel, 0);
        EXPECT_LE(r.endChannel, 2047);
        EXPECT_LT(r.startChannel, r.endChannel);
        EXPECT_EQ(SolveRegion(ws, region, SolvePass::First), 1) << first;
    }
    EXPECT_EQ(region.endChannel, 2047);
}

TEST_F(SetupTest, AWidePeakKeepsTheRegionBelow300Channels) {
    Calibrate(40.0f);
    Peaks({1000}, 50.0f);
    ASSERT_EQ(SetUpFrom(1).ok, 1);
    const FitRegion& r = region;
    EXPECT_EQ(r.channelCount(), 299);
    // Channels come off the side with more room beyond the peak.
    EXPECT_NEAR(1000 - r.startChannel, r.endChannel - 1000, 40);
    EXPECT_EQ(SolveRegion(ws, region, SolvePass::First), 1);
}

TEST_F(SetupTest, AuxiliaryEntriesWidenPeaksAndAskForTheStepContinuum) {
    ws.auxiliaryPeaks.entries[0] = {500.2f, 1.5f, -1.0f};  // within 0.75 keV of 500 keV
    ws.auxiliaryPeaks.entries[1] = {530.0f, 2.0f, 600.0f};
    ws.auxiliaryPeaks.count = 2;
    Peaks({1000, 1060, 1100}, 50.0f);
    ASSERT_EQ(SetUpFrom(1).ok, 1);
    const FitRegion& r = region;
    EXPECT_FLOAT_EQ(r.width[0], 3.0f);
    EXPECT_FLOAT_EQ(r.expectedWidth, 2.0f);
    EXPECT_TRUE(r.stepContinuum);
    EXPECT_TRUE(r.stepLike);
    EXPECT_TRUE(r.continuumFixed);
    // An entry with a positive third value widens its peak only.
    ASSERT_EQ(SetUpFrom(2).ok, 1);
    EXPECT_FLOAT_EQ(r.width[0], 4.0f);
    EXPECT_FALSE(r.stepContinuum);
    EXPECT_FALSE(r.stepLike);
    // Outside the tolerance nothing changes.
    ASSERT_EQ(SetUpFrom(3).ok, 1);
    EXPECT_FLOAT_EQ(r.width[0], 2.0f);
}

struct LldTest : SetupTest {
    LldTest() {
        // Nothing below the discriminator at channel 90, then a continuum.
        Build(2048, 400.0, {{100, 3000}, {600, 3000}});
        for (int c = 0; c < 90; ++c) ws.spectrum.counts[c] = 0.0;
        ws.params.PromptRemovePeak = 1;
    }
};

TEST_F(LldTest, APeakOnTheStepOfTheFirstRegionIsDropped) {
    Peaks({100, 600}, 30.0f);
    const RegionSetupResult result = SetUpFrom(1, {.firstRegion = true});
    ASSERT_EQ(result.ok, 1);
    EXPECT_EQ(result.report, "The Peak at Channel 100 was dropped, too near LLD Step\r\n\r\n");
    ASSERT_EQ(prompt.prompts().size(), 1u);
    EXPECT_EQ(prompt.prompts()[0].text, "Peak at Channel 100 dropped (Press F1 for Help)");
    EXPECT_EQ(prompt.prompts()[0].caption, "The peak is too near the LLD Step");
    EXPECT_EQ(ws.peaks.count, 1);
    EXPECT_EQ(region.firstPeak, 1);
    EXPECT_NEAR(ws.peaks[1].centroid, 600.0f, 1e-3);
}

// The step peak may have been fitted as a region of its own before a later
// set-up drops it; the peak that moves up into its place starts from the
// calibration's width, not from the dropped peak's fitted one.
TEST_F(LldTest, ThePeakAfterADroppedOneStartsFromTheCalibrationWidth) {
    Peaks({100, 600}, 30.0f);
    ws.fitting.previousFirst = 1;
    ws.fitting.previousCount = 1;
    region.peakCount = 1;
    region.width[0] = 0.5f * width;
    region.lowTail[0] = 0.9f;
    ASSERT_EQ(SetUpFrom(1, {.firstRegion = true}).ok, 1);
    ASSERT_EQ(ws.peaks.count, 1);
    EXPECT_FLOAT_EQ(region.width[0], PeakWidthAt(ws, ws.peaks[1].centroid));
    EXPECT_FLOAT_EQ(region.lowTail[0], LowTailAt(ws, ws.peaks[1].centroid));
}

TEST_F(LldTest, TheStepCheckSparesOtherRegionsHandPeaksAndPendingPeaks) {
    Peaks({100, 600}, 30.0f);
    EXPECT_TRUE(SetUpFrom(1).report.empty());
    EXPECT_TRUE(SetUpFrom(1, {.firstRegion = true, .newPeakPending = true}).report.empty());
    ws.peaks[1].significance = kInsertedSignificance;
    EXPECT_TRUE(SetUpFrom(1, {.firstRegion = true}).report.empty());
    EXPECT_EQ(ws.peaks.count, 2);
    EXPECT_TRUE(prompt.prompts().empty());
    // Without the prompt option the peak goes quietly.
    ws.peaks[1].significance = 30.0f;
    ws.params.PromptRemovePeak = 0;
    EXPECT_FALSE(SetUpFrom(1, {.firstRegion = true}).report.empty());
    EXPECT_EQ(ws.peaks.count, 1);
    EXPECT_TRUE(prompt.prompts().empty());
}

TEST_F(SetupTest, AnIrregularBackgroundGivesTheLargeStepMeasure) {
    // Alternating counts beside the peak: no smooth curve runs through them.
    Peaks({1000}, 50.0f);
    for (int c = 900; c < 1100; ++c) ws.spectrum.counts[c] = (c / 3) % 2 == 0 ? 100.0 : 600.0;
    ASSERT_EQ(SetUpFrom(1).ok, 1);
    EXPECT_FLOAT_EQ(region.stepMeasure, 999.9f);
    EXPECT_FALSE(region.linearAdequate);
    // Too irregular to judge: the step-like mark is set and the region is
    // formed around the peak's own extent.
    EXPECT_TRUE(region.stepLike);
}

}  // namespace
}  // namespace corvalites
