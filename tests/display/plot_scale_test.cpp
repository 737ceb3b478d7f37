// Which channels the plot shows and how they are scaled: the expanded
// window at the ends of the spectrum and around a fitted region, the Y
// maximum, the scale transforms, the overlap offset and the reduction to
// pixel columns.

#include <gtest/gtest.h>

#include <vector>

#include "display/column_reduction.h"
#include "display/display_commands.h"
#include "display/fitted_region.h"
#include "display/plot_window.h"
#include "support/shell_fixture.h"

namespace corvalites {
namespace {

TEST(ScaledCount, LogOnlyFromOneAndSquareRootOnlyAboveZero) {
    struct Case {
        double counts;
        YScale scale;
        double scaled;
    };
    const Case cases[] = {
        {0.5, YScale::kLog, 0.0},        {0.0, YScale::kLog, 0.0},
        {-4.0, YScale::kLog, 0.0},       {1.0, YScale::kLog, 0.0},
        {1000.0, YScale::kLog, 3.0},     {0.0, YScale::kSquareRoot, 0.0},
        {-1.0, YScale::kSquareRoot, 0.0}, {0.25, YScale::kSquareRoot, 0.5},
        {400.0, YScale::kSquareRoot, 20.0}, {-3.0, YScale::kLinear, -3.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ScaledCount(c.counts, c.scale), c.scaled)
            << c.counts << " on scale " << static_cast<int>(c.scale);
}

TEST(ExpandWindow, QuarterOfThePixelsMovedInwardsAtTheEnds) {
    struct Case {
        const char* name;
        int channels, pixels, centre;
        std::optional<ChannelWindow> region;
        ChannelWindow window;
    };
    const Case cases[] = {
        {"middle", 8192, 1000, 4000, {}, {3875, 4124}},
        {"low end", 8192, 1000, 10, {}, {0, 249}},
        {"high end", 8192, 1000, 8190, {}, {7942, 8191}},
        {"no pixels: one channel", 8192, 0, 500, {}, {500, 500}},
        {"wider than the spectrum", 256, 4000, 100, {}, {0, 255}},
        {"centred on the region", 8192, 1000, 10, ChannelWindow{2000, 2100}, {1926, 2175}},
        {"covers a wide region", 8192, 400, 0, ChannelWindow{1000, 1299}, {1000, 1299}},
        {"region at the end", 4096, 1000, 0, ChannelWindow{4000, 4095}, {3846, 4095}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpandWindow(c.channels, c.pixels, c.centre, c.region), c.window) << c.name;
}

TEST(DisplayCommands, CursorStaysOnTheSpectrumAndTheWindowFollowsIt) {
    testing::ShellFixture f;
    f.ws.spectrum.info.NumChannels = 1024;
    DisplayState state;
    MoveCursor(f.ws, state, 5000);
    EXPECT_EQ(state.cursor, 1023);
    MoveCursor(f.ws, state, -3);
    EXPECT_EQ(state.cursor, 0);

    ToggleExpand(f.ws, state, 400);
    ASSERT_TRUE(state.expanded);
    EXPECT_EQ(state.window, (ChannelWindow{0, 99}));
    MoveCursor(f.ws, state, 600);
    EXPECT_EQ(state.window, (ChannelWindow{550, 649}));
    MoveCursor(f.ws, state, 620);  // inside: the window stays
    EXPECT_EQ(state.window, (ChannelWindow{550, 649}));
    ToggleExpand(f.ws, state, 400);
    EXPECT_FALSE(state.expanded);
    EXPECT_EQ(ShownWindow(f.ws, state), (ChannelWindow{0, 1023}));

    ChangeMagnification(state, 2);
    EXPECT_EQ(state.magnification, 3);
    ChangeMagnification(state, -5);
    EXPECT_EQ(state.magnification, 1);
}

TEST(WindowYMaximum, LeavesOutTheTimesChannelsAndCoversTheFit) {
    std::vector<double> counts = {5e6, 4e6, 3, 7, 2, 9, 0};
    EXPECT_EQ(WindowYMaximum(counts, {0, 6}), 9.0);
    EXPECT_EQ(WindowYMaximum(counts, {0, 4}), 7.0);
    EXPECT_EQ(WindowYMinimum(counts, {0, 4}), 2.0);
    // An empty or all-zero window still has a maximum of 1.
    EXPECT_EQ(WindowYMaximum(counts, {0, 1}), 1.0);
    EXPECT_EQ(WindowYMaximum(std::vector<double>(10, 0.0), {0, 9}), 1.0);

    // The fitted continuum plus a peak rises above the data.
    FittedRegionCurves fit;
    fit.channels = {3, 4};
    fit.background = {2.0, 2.0};
    fit.total = {8.0, 10.0};
    fit.peaks = {{1.0, 3.0}, {5.0, 15.0}};
    EXPECT_EQ(WindowYMaximum(counts, {0, 6}, &fit), 17.0);
    // Channels of the fit outside the window do not count.
    EXPECT_EQ(WindowYMaximum(counts, {0, 3}, &fit), 8.0);
}

TEST(OverlapOffset, SmallestDifferenceOverTheWindowsCommonChannels) {
    const std::vector<double> main = {100, 50, 10, 80, 60, 40};
    const std::vector<double> overlap = {20, 45, 2, 50, 90};  // one channel fewer
    // Differences: 80, 5, 8, 30, -30; channel 5 has no overlap.
    EXPECT_EQ(OverlapOffset(main, overlap, {0, 5}), -30.0);
    EXPECT_EQ(OverlapOffset(main, overlap, {0, 3}), 5.0);
    EXPECT_EQ(OverlapOffset(main, overlap, {2, 2}), 8.0);
    EXPECT_EQ(OverlapOffset(main, overlap, {5, 5}), 0.0);
    // Shifted, the overlap touches the spectrum and nowhere rises above it.
    const double offset = OverlapOffset(main, overlap, {0, 4});
    double closest = 1e9;
    for (int c = 0; c <= 4; ++c) {
        EXPECT_LE(overlap[c] + offset, main[c]);
        closest = std::min(closest, main[c] - (overlap[c] + offset));
    }
    EXPECT_EQ(closest, 0.0);
}

TEST(ReduceToColumns, EachColumnSpansItsChannels) {
    const std::vector<double> counts = {1, 9, 4, 3, 8, 2, 7, 5, 6, 0};
    // Ten channels in four columns: each column's share, a shared channel
    // at the seams so neighbouring columns join.
    const auto four = ReduceToColumns(counts, 0, 9, 4);
    ASSERT_EQ(four.size(), 4u);
    const std::pair<double, double> expected[] = {{1, 9}, {3, 8}, {2, 7}, {0, 6}};
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(four[x].low, expected[x].first) << x;
        EXPECT_EQ(four[x].high, expected[x].second) << x;
    }
    // Fewer channels than columns: every column shows one channel.
    const auto wide = ReduceToColumns(counts, 2, 4, 6);
    ASSERT_EQ(wide.size(), 6u);
    for (int x = 0; x < 6; ++x) {
        EXPECT_EQ(wide[x].low, wide[x].high);
        EXPECT_EQ(wide[x].low, counts[2 + x / 2]) << x;
    }
    // Channels beyond the counts read 0; no columns, no result.
    const auto beyond = ReduceToColumns(counts, 8, 11, 2);
    EXPECT_EQ(beyond[1].high, 0.0);
    EXPECT_TRUE(ReduceToColumns(counts, 0, 9, 0).empty());
    EXPECT_TRUE(ReduceToColumns(counts, 5, 4, 3).empty());
}

TEST(ReduceToColumns, WholeSpectrumExtremesSurvive) {
    // A single-channel spike anywhere in 16384 channels shows in its column.
    std::vector<double> counts(16384, 10.0);
    for (const int spike : {0, 5000, 16383}) {
        counts[spike] = 1e6;
        const auto columns = ReduceToColumns(counts, 0, 16383, 1999);
        double top = 0.0;
        for (const ColumnExtent& c : columns) top = std::max(top, c.high);
        EXPECT_EQ(top, 1e6) << spike;
        counts[spike] = 10.0;
    }
}

}  // namespace
}  // namespace corvalites
