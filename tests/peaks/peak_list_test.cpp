// The peak list: order, insertion and deletion rules, the pulser peak and
// the ring of recent channels, look-up by energy.

#include <memory>

#include "calibration/current_calibration.h"
#include "calibration/energy_tolerance.h"
#include "peaks/peak_list_edit.h"
#include "search_fixture.h"
#include "workspace/peak_list.h"

namespace corvalites {
namespace {

using PeakListTest = testing::SearchTest;

TEST_F(PeakListTest, FoundPeaksAscendAndAnEqualCentroidGoesAfter) {
    InsertFoundPeak(ws, 100.0f, width, 5.0f);
    InsertFoundPeak(ws, 50.25f, width, 6.0f);
    EXPECT_EQ(InsertFoundPeak(ws, 100.0f, width, 7.0f), 3);
    ASSERT_EQ(ws.peaks.count, 3);
    EXPECT_EQ(ws.peaks[1].centroid, 50.25f);
    EXPECT_EQ(ws.peaks[2].significance, 5.0f);
    EXPECT_EQ(ws.peaks[3].significance, 7.0f);
    EXPECT_EQ(ws.peaks.currentPeak, 3);
    // Limits at -3.5 and +4.5 widths, truncated; nearest channel rounds.
    const PeakRecord& p = ws.peaks[1];
    EXPECT_EQ(p.nearestChannel, 50);
    EXPECT_EQ(p.peakStart, 43);  // 50.25 - 7
    EXPECT_EQ(p.peakEnd, 59);    // 50.25 + 9
    EXPECT_EQ(p.regionStart, 43);
    EXPECT_EQ(p.regionEnd, 59);
}

// Limits are clamped to the channels: 3 - 7 gives 0, and 2046 + 9 gives 2047, the last of 2048
// channels.
TEST_F(PeakListTest, LimitsStayInsideTheSpectrum) {
    InsertFoundPeak(ws, 3.0f, width, 5.0f);
    InsertFoundPeak(ws, 2046.0f, width, 5.0f);
    EXPECT_EQ(ws.peaks[1].peakStart, 0);
    EXPECT_EQ(ws.peaks[2].peakEnd, 2047);
}

// 99.6 and 100.4 both round to channel 100, so an insertion at 100 goes after them and before
// 101.2, at index 3. The new limits use 3 widths of 2 each side: 94 to 106.
TEST_F(PeakListTest, InsertPeakAtChannelFollowsNearestChannels) {
    InsertFoundPeak(ws, 99.6f, width, 20.0f);   // nearest 100
    InsertFoundPeak(ws, 100.4f, width, 20.0f);  // nearest 100
    InsertFoundPeak(ws, 101.2f, width, 20.0f);  // nearest 101
    // Goes before the first peak whose nearest channel is greater.
    EXPECT_EQ(InsertPeakAtChannel(ws, 100), 3);
    const PeakRecord& p = ws.peaks[3];
    EXPECT_EQ(p.centroid, 100.0f);
    EXPECT_EQ(p.nearestChannel, 100);
    EXPECT_EQ(p.significance, kInsertedSignificance);
    EXPECT_EQ(p.peakStart, 94);  // 3 widths of PeakWidthAt (no width held)
    EXPECT_EQ(p.peakEnd, 106);
    EXPECT_EQ(p.regionStart, 94);
    EXPECT_EQ(p.regionEnd, 106);
    EXPECT_EQ(p.continuumCode, 0);
    EXPECT_EQ(ws.peaks.currentPeak, 3);
    // Outside the spectrum nothing is inserted.
    EXPECT_EQ(InsertPeakAtChannel(ws, -1), 0);
    EXPECT_EQ(InsertPeakAtChannel(ws, 2048), 0);
    EXPECT_EQ(ws.peaks.count, 4);
}

// region->width holds one width per region peak from firstPeak; current peak 2 is the region's
// second peak, so its width 4 is used.
TEST_F(PeakListTest, InsertPeakAtChannelUsesTheWidthHeldForTheCurrentPeak) {
    InsertFoundPeak(ws, 200.0f, width, 20.0f);
    InsertFoundPeak(ws, 300.0f, width, 20.0f);
    const auto region = std::make_unique<FitRegion>();
    region->firstPeak = 1;
    region->peakCount = 2;
    region->width = {1.0f, 4.0f};
    ws.peaks.currentPeak = 2;
    int k = InsertPeakAtChannel(ws, 500, region.get());
    EXPECT_EQ(ws.peaks[k].peakStart, 488);  // 500 - 3 x 4
    EXPECT_EQ(ws.peaks[k].peakEnd, 512);
    // The new peak is current and not one of the region's, as is any peak
    // inserted without a region: the calibration width, 2.
    k = InsertPeakAtChannel(ws, 700, region.get());
    // The peak inserted at 500 is index 3 and current, outside the region's peaks 1 to 2, so the
    // calibration width 2 gives 700 - 6.
    EXPECT_EQ(ws.peaks[k].peakStart, 694);
    ws.peaks.currentPeak = 2;
    k = InsertPeakAtChannel(ws, 900);
    EXPECT_EQ(ws.peaks[k].peakStart, 894);
    EXPECT_EQ(ws.peaks[k].peakEnd, 906);
}

// The previous fit covered peaks 1 to 3. The insertion at 300 lands at index 4, above that region,
// yet the region's codes are still reset, it is forgotten, and the search and the peak limits are
// marked undone.
TEST_F(PeakListTest, InsertionAfterAFitClearsTheFittedRegionsCodes) {
    for (float c : {100.0f, 110.0f, 120.0f, 400.0f}) InsertFoundPeak(ws, c, width, 20.0f);
    for (int k = 1; k <= 4; ++k) ws.peaks[k].continuumCode = -3;
    ws.fitting.previousFirst = 1;
    ws.fitting.previousCount = 3;
    ws.fitting.searchDone = true;
    ws.fitting.peakLimitsSet = true;
    InsertPeakAtChannel(ws, 300);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(ws.peaks[k].continuumCode, 0) << k;
    EXPECT_EQ(ws.peaks[5].continuumCode, -3);  // the peak at 400, now fifth
    EXPECT_EQ(ws.fitting.previousCount, 0);
    EXPECT_FALSE(ws.fitting.searchDone);
    EXPECT_FALSE(ws.fitting.peakLimitsSet);
}

// pulserPeak is an index, so it moves when a peak is inserted or deleted below it: 250 lands at
// index 3 (no change), 150 at index 2 (pulser to 3), an equal centroid 200 goes after it, and
// deleting 100 brings it back to 2.
TEST_F(PeakListTest, PulserPeakFollowsItsPeak) {
    for (float c : {100.0f, 200.0f, 300.0f}) InsertFoundPeak(ws, c, width, 20.0f);
    ws.peaks.pulserPeak = 2;
    InsertPeakAtChannel(ws, 250);  // after it
    EXPECT_EQ(ws.peaks.pulserPeak, 2);
    InsertPeakAtChannel(ws, 150);  // before it
    EXPECT_EQ(ws.peaks.pulserPeak, 3);
    InsertFoundPeak(ws, 200.0f, width, 9.0f);  // equal centroid: after it
    EXPECT_EQ(ws.peaks.pulserPeak, 3);
    EXPECT_EQ(DeletePeakAtChannel(ws, 100), 1);  // a lower peak goes
    EXPECT_EQ(ws.peaks.pulserPeak, 2);
    EXPECT_EQ(ws.peaks[2].centroid, 200.0f);
    EXPECT_EQ(ws.peaks[ws.peaks.pulserPeak].significance, 20.0f);
}

// Channel i of 12 goes to position i mod 10: 100 to 190 fill positions 0 to 9, then 200 and 210
// overwrite 0 and 1; ringPosition is the next slot to write.
TEST_F(PeakListTest, EveryInsertionEntersTheRingOfRecentChannels) {
    for (int i = 0; i < 12; ++i) InsertPeakAtChannel(ws, 100 + 10 * i);
    // Twelve insertions: the last two overwrote positions 0 and 1.
    EXPECT_EQ(ws.peaks.recentChannels[0], 200);
    EXPECT_EQ(ws.peaks.recentChannels[1], 210);
    EXPECT_EQ(ws.peaks.recentChannels[2], 120);
    EXPECT_EQ(ws.peaks.recentChannels[9], 190);
    EXPECT_EQ(ws.peaks.ringPosition, 2);
}

// 99 and 101 both lie within one channel of 100; the first in the list, 99, goes. Channel 200 has
// no peak within one channel, so nothing is deleted, and no prompt appears for an ordinary peak.
TEST_F(PeakListTest, DeletionTakesTheFirstPeakWithinOneChannel) {
    for (float c : {99.0f, 101.0f, 300.0f}) InsertFoundPeak(ws, c, width, 20.0f);
    EXPECT_EQ(DeletePeakAtChannel(ws, 200), 0);
    EXPECT_EQ(DeletePeakAtChannel(ws, 100), 1);
    ASSERT_EQ(ws.peaks.count, 2);
    EXPECT_EQ(ws.peaks[1].centroid, 101.0f);
    EXPECT_EQ(ws.peaks[2].centroid, 300.0f);
    EXPECT_EQ(ws.peaks[3].centroid, 0.0f);  // the freed entry holds no peak
    EXPECT_TRUE(prompt.prompts().empty());
}

// The region fitted last (peaks 2 and 3) keeps its fitted shapes for a refit
// only while its peak numbers still name its peaks.
TEST_F(PeakListTest, DeletingAPeakOfTheLastRegionOrBelowItForgetsThatRegion) {
    // Deleting 100 shifts the region's indices down; deleting 300 or 400 removes one of its peaks;
    // only 500, above it, leaves peaks 2 and 3 unchanged.
    struct Case {
        int channel;
        bool forgotten;
    };
    for (const Case c : {Case{100, true}, Case{300, true}, Case{400, true}, Case{500, false}}) {
        ws.peaks = PeakList{};
        for (float x : {100.0f, 300.0f, 400.0f, 500.0f}) InsertFoundPeak(ws, x, width, 20.0f);
        ws.fitting.previousFirst = 2;
        ws.fitting.previousCount = 2;
        ASSERT_EQ(DeletePeakAtChannel(ws, c.channel), 1);
        EXPECT_EQ(ws.fitting.previousCount, c.forgotten ? 0 : 2) << c.channel;
    }
}

// Deleting the pulser peak asks Yes/No first: No keeps the list and the pulser index, Yes deletes
// the peak and clears pulserPeak to 0.
TEST_F(PeakListTest, ThePulserPeakGoesOnlyWhenTheUserAgrees) {
    for (float c : {100.0f, 200.0f}) InsertFoundPeak(ws, c, width, 20.0f);
    ws.peaks.pulserPeak = 2;
    prompt.Queue(kAnswerNo);
    EXPECT_EQ(DeletePeakAtChannel(ws, 200), 0);
    ASSERT_EQ(prompt.prompts().size(), 1u);
    EXPECT_EQ(prompt.prompts()[0].text, "Are you sure you want to delete this Peak ?");
    EXPECT_EQ(prompt.prompts()[0].caption, "This Peak is being used for Pulser correction");
    EXPECT_EQ(prompt.prompts()[0].style, kYesNo);
    EXPECT_EQ(ws.peaks.count, 2);
    EXPECT_EQ(ws.peaks.pulserPeak, 2);

    prompt.Queue(kAnswerYes);
    EXPECT_EQ(DeletePeakAtChannel(ws, 200), 1);
    EXPECT_EQ(ws.peaks.count, 1);
    EXPECT_EQ(ws.peaks.pulserPeak, 0);
}

// kSearchPeakLimit is 900: the 901st found peak is still inserted, sets tooManyPeaks and raises a
// single prompt. Once the list holds kPeakListRoom - 1 peaks, both kinds of insertion return 0
// without a new prompt.
TEST_F(PeakListTest, TheSearchStopsAt900AndTheListAtItsRoom) {
    for (int i = 0; i < kSearchPeakLimit; ++i) InsertFoundPeak(ws, 10.0f + i, width, 5.0f);
    EXPECT_FALSE(ws.peaks.tooManyPeaks);
    EXPECT_TRUE(prompt.prompts().empty());
    // The 901st is still placed, with the message and the stop.
    EXPECT_GT(InsertFoundPeak(ws, 2000.0f, width, 5.0f), 0);
    EXPECT_EQ(ws.peaks.count, 901);
    EXPECT_TRUE(ws.peaks.tooManyPeaks);
    ASSERT_EQ(prompt.prompts().size(), 1u);
    EXPECT_EQ(prompt.prompts()[0].text, "Too many Peaks were found");
    EXPECT_EQ(prompt.prompts()[0].caption, "Check Shape Calibration and Search Discriminator");
    EXPECT_EQ(prompt.prompts()[0].style, kOk | kIconError);

    while (ws.peaks.count < kPeakListRoom - 1) ASSERT_GT(InsertPeakAtChannel(ws, 1000), 0);
    EXPECT_EQ(InsertFoundPeak(ws, 5.0f, width, 5.0f), 0);
    EXPECT_EQ(InsertPeakAtChannel(ws, 5), 0);
    EXPECT_EQ(ws.peaks.count, kPeakListRoom - 1);
    EXPECT_EQ(prompt.prompts().size(), 1u);
}

// Clearing also resets the fit's memory of the last region and its terms, empties the auxiliary
// peaks, restores entry defaults (unidentified true) and sets searchLowLimit from
// params.SearchStart, here 42.
TEST_F(PeakListTest, ClearingEmptiesListAndWhatTheFitRemembers) {
    ws.params.SearchStart = 42.0f;
    InsertFoundPeak(ws, 100.0f, width, 5.0f);
    ws.peaks[1].unidentified = false;
    ws.peaks.pulserPeak = 1;
    ws.fitting.previousFirst = 1;
    ws.fitting.previousCount = 3;
    ws.fitting.acceptedTerms = 3;
    ws.fitting.peaksFitted = true;
    ws.auxiliaryPeaks.count = 2;
    ClearPeakList(ws);
    EXPECT_EQ(ws.peaks.count, 0);
    EXPECT_EQ(ws.peaks.currentPeak, 0);
    EXPECT_EQ(ws.peaks.pulserPeak, 0);
    EXPECT_EQ(ws.peaks.ringPosition, 0);
    EXPECT_EQ(ws.peaks[1].centroid, 0.0f);
    EXPECT_TRUE(ws.peaks[1].unidentified);
    EXPECT_EQ(ws.fitting.previousCount, 0);
    EXPECT_EQ(ws.fitting.acceptedTerms, 0);
    EXPECT_FALSE(ws.fitting.peaksFitted);
    EXPECT_EQ(ws.auxiliaryPeaks.count, 0);
    EXPECT_EQ(ws.fitting.searchLowLimit, 42.0f);
}

// Read from the cases: 0.5 T + T E / 2000, or T E / 1000 while recalibrating; strictly between 510
// and 512 keV it is T. For T = 2 and E = 100: 1.0 + 0.1.
TEST(EnergyTolerance, GrowsWithEnergyAndIsTAt511) {
    struct Case {
        float tolerance, energy;
        bool reCalibrating;
        float expected;
    };
    const Case cases[] = {
        {1.0f, 1332.0f, false, 0.5f + 0.666f},
        {1.0f, 1332.0f, true, 0.5f + 1.332f},
        {2.0f, 100.0f, false, 1.0f + 0.1f},
        {1.0f, 511.0f, false, 1.0f},
        {1.0f, 511.0f, true, 1.0f},
        {1.0f, 510.0f, false, 0.5f + 0.255f},  // the bounds are excluded
        {1.0f, 512.0f, false, 0.5f + 0.256f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(EnergyTolerance(c.tolerance, c.energy, c.reCalibrating), c.expected)
            << c.energy;
}

// The peaks, inserted out of order, sort to 1022, 2000 and 2003, so 511 keV is peak 1. With T = 1
// the tolerance near 1000 keV is about 1.0: 1000.7 is 0.7 from peak 2 and 0.8 from peak 3, while
// 998.9 is 1.1 away and matches nothing.
TEST_F(PeakListTest, FindPeakNearEnergyTakesTheNearestWithinTheTolerance) {
    // 0.5 keV per channel; near 1000 keV the tolerance is 0.5 + 0.0005 E.
    InsertFoundPeak(ws, 2000.0f, width, 20.0f);  // 1000.0 keV, peak 2
    InsertFoundPeak(ws, 2003.0f, width, 20.0f);  // 1001.5 keV, peak 3
    InsertFoundPeak(ws, 1022.0f, width, 20.0f);  // 511.0 keV, peak 1
    EXPECT_EQ(FindPeakNearEnergy(ws, 1000.7f), 2);
    EXPECT_EQ(FindPeakNearEnergy(ws, 1000.8f), 3);
    EXPECT_EQ(FindPeakNearEnergy(ws, 999.1f), 2);
    EXPECT_EQ(FindPeakNearEnergy(ws, 998.9f), 0);
    EXPECT_EQ(FindPeakNearEnergy(ws, 1002.6f), 0);
    // Between 510 and 512 keV the tolerance is T itself.
    EXPECT_EQ(FindPeakNearEnergy(ws, 510.2f), 1);
    // Outside the 510 to 512 band the tolerance is about 0.755, less than the 1.05 keV to 511.
    EXPECT_EQ(FindPeakNearEnergy(ws, 509.95f), 0);
    EXPECT_EQ(FindPeakNearEnergy(ws, 512.0f), 0);
    // Nothing further than 100 keV is near, whatever the tolerance.
    ws.params.EnergyTol = 200.0f;
    // With T = 200 the tolerance is far larger, but 1150 lies 148.5 keV from the nearest peak,
    // past the 100 keV cap; 1050 lies 48.5 keV from peak 3.
    EXPECT_EQ(FindPeakNearEnergy(ws, 1150.0f), 0);
    EXPECT_EQ(FindPeakNearEnergy(ws, 1050.0f), 3);
}

}  // namespace
}  // namespace corvalites
