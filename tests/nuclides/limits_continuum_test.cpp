// The continuum window under a line, the peak area there, the background
// addition, and the limit in gammas per second, with their working lines.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "calibration/current_calibration.h"
#include "limits_fixture.h"
#include "nuclides/limits_of_detection.h"

namespace corvalites {
namespace {

using testing::LimitsTest;

// The window line for a window [low, high] of whole channels at 0.5 keV.
constexpr const char* kLineFormat =
    "                                    %6.1f    %6.1f     %6.1f  ( n=%1.0f, 2m=%1.0f )\r\n";

std::string WindowLine(double lowKeV, double highKeV, double b, double n, double twoM) {
    char text[200];
    std::snprintf(text, sizeof text, kLineFormat, lowKeV, highKeV, b, n, twoM);
    return text;
}

TEST_F(LimitsTest, WindowChoiceFollowsTheNeighbours) {
    // Line at 500 keV: c = 1000, s = 2, n = 12.01, h = 7, q = 10.
    struct Case {
        const char* what;
        std::vector<float> neighbours;
        int low, high;
    };
    const Case cases[] = {
        {"isolated: h + q each side", {}, 983, 1017},
        {"a neighbour 4 s above: the narrow 7 s window", {1008.0f}, 993, 1007},
        {"a neighbour 4 s below", {992.0f}, 993, 1007},
        {"a neighbour beyond n above: 3.5 s below it", {1015.0f}, 983, 1008},
        {"a neighbour beyond n below: 3.5 s above it", {985.0f}, 992, 1017},
        {"the nearer of two neighbours above bounds it", {1014.0f, 1020.0f}, 983, 1007},
        {"a neighbour beyond n + q is ignored", {1023.0f}, 983, 1017},
    };
    for (const Case& c : cases) {
        ws.peaks.count = 0;
        for (float x : c.neighbours) AddPeak(x);
        std::string diag;
        const ContinuumCounts b = ComputeContinuumCounts(ws, 500.0f, false, 1, &diag);
        const int channels = c.high - c.low + 1;
        const double twoM = channels - 7.0;
        const double expected = (12.01 / twoM + 1.0) * 12.01 * 100.0;
        EXPECT_NEAR(b.counts, expected, 1e-6) << c.what;
        EXPECT_EQ(diag, WindowLine(c.low * 0.5, c.high * 0.5, expected, 12.01, twoM)) << c.what;
        EXPECT_FALSE(b.peakFound) << c.what;
    }
}

TEST_F(LimitsTest, IsolatedLineWorkingLineByteForByte) {
    std::string diag;
    const ContinuumCounts b = ComputeContinuumCounts(ws, 500.0f, false, 1, &diag);
    EXPECT_NEAR(b.counts, 1716.1432142857, 1e-6);
    EXPECT_EQ(
        diag,
        "                                     491.5     508.5     1716.1  ( n=12, 2m=28 )\r\n");
    // No diagnostic wanted: same value, nothing written anywhere.
    const ContinuumCounts quiet = ComputeContinuumCounts(ws, 500.0f, false, 1, nullptr);
    EXPECT_DOUBLE_EQ(quiet.counts, b.counts);
}

TEST_F(LimitsTest, WantedFittedPeakIsTakenOutOfTheSum) {
    AddGaussian(1000.0, 5000.0);
    const int self = AddPeak(1000.2f, 5000.0f);
    ASSERT_EQ(self, 1);
    std::string diag;
    const ContinuumCounts b = ComputeContinuumCounts(ws, 500.0f, true, 1, &diag);
    EXPECT_TRUE(b.peakFound);
    EXPECT_DOUBLE_EQ(b.peakArea, 5000.0);
    // The peak itself is no neighbour: the wide window stays, centred on the
    // centroid, and only the continuum is left in it.
    EXPECT_NEAR(b.counts, 1716.1432, 0.5);
    EXPECT_EQ(diag.substr(0, diag.find("\r\n") + 2),
              " Peak at  500.0 keV. has an area of  5000  Counts.\r\n");
    // Not wanted (type 1): the peak's counts stay in the continuum.
    const ContinuumCounts kept = ComputeContinuumCounts(ws, 500.0f, false, 1, nullptr);
    EXPECT_FALSE(kept.peakFound);
    EXPECT_NEAR(kept.counts, 1716.1432 + (12.01 / 28.0 + 1.0) * 12.01 * 5000.0 / 35.0, 1.0);
}

TEST_F(LimitsTest, FittedPeakAtTheEnergyCentresTheWindowWhateverTheSignOfItsArea) {
    // The line at 500 keV (channel 1000) has a fitted peak 0.6 channel above
    // it, within the tolerance of 1.5 channels. Whatever its area, it is the
    // peak at E: the window is the wide one (h + q each side of the
    // centroid), and a wanted area is taken out of the sum, a negative one
    // putting counts back.
    struct Case {
        float area;
        int fitted;
        bool peakAtE;
        int low, high;
    };
    const Case cases[] = {
        {500.0f, 1, true, 983, 1017},
        {-300.0f, 1, true, 983, 1017},
        // Not fitted: an ordinary neighbour within n, so the narrow window.
        {0.0f, 0, false, 993, 1007},
    };
    for (const Case& c : cases) {
        ws.peaks.count = 0;
        const int k = AddPeak(1000.6f, c.area);
        ws.peaks[k].fitted = c.fitted;
        const int channels = c.high - c.low + 1;
        const double twoM = channels - 7.0;
        double sum = channels * 100.0;
        if (c.peakAtE) sum -= c.area;
        const double expected = (12.01 / twoM + 1.0) * 12.01 * sum / channels;

        std::string diag;
        const ContinuumCounts b = ComputeContinuumCounts(ws, 500.0f, true, 1, &diag);
        EXPECT_EQ(b.peakFound, c.peakAtE) << c.area;
        EXPECT_NEAR(b.counts, expected, 1e-6) << c.area;
        EXPECT_NE(diag.find(WindowLine(c.low * 0.5, c.high * 0.5, expected, 12.01, twoM)),
                  std::string::npos)
            << c.area << "\n"
            << diag;
        if (c.peakAtE) EXPECT_DOUBLE_EQ(b.peakArea, c.area);
    }
}

TEST_F(LimitsTest, UpperLimitFitsASinglePeakWhenNoneWasFitted) {
    AddGaussian(1000.0, 3000.0);
    // What the analysis' fit remembers must stay as it is.
    ws.fitting.previousFirst = 123;
    ws.fitting.previousCount = 4;
    std::string diag;
    const ContinuumCounts b = ComputeContinuumCounts(ws, 500.0f, false, kUpperLimit, &diag);
    EXPECT_FALSE(b.peakFound);
    EXPECT_NEAR(b.peakArea, 3000.0, 150.0);
    EXPECT_EQ(ws.fitting.previousFirst, 123);
    EXPECT_EQ(ws.fitting.previousCount, 4);
    EXPECT_EQ(diag.rfind(" Peak at  500.0 keV. has an area of  ", 0), 0u) << diag;
    // Not wanted: the sum keeps the peak's counts.
    EXPECT_NEAR(b.counts, 1716.1432 + (12.01 / 28.0 + 1.0) * 12.01 * 3000.0 / 35.0, 1.0);
    // On the bare continuum the fitted area is close to nothing.
    Fill(100.0);
    const ContinuumCounts flat = ComputeContinuumCounts(ws, 500.0f, false, kUpperLimit, nullptr);
    EXPECT_NEAR(flat.peakArea, 0.0, 1.0);
}

TEST_F(LimitsTest, SmallContinuumUsesThePoissonLimit) {
    Fill(0.2);
    std::string diag;
    const ContinuumCounts b = ComputeContinuumCounts(ws, 500.0f, false, 1, &diag);
    EXPECT_DOUBLE_EQ(b.counts, 8.0);  // PoissonLimit(3.43, 1.645), M = 10
    EXPECT_EQ(diag,
              "                                     491.5     508.5        3.4  ( n=12, 2m=28 )\r\n"
              "      Using Poisson distribution                            8.0\r\n");
    Fill(0.0);
    EXPECT_DOUBLE_EQ(ComputeContinuumCounts(ws, 500.0f, false, 1, nullptr).counts, 0.0);
}

TEST_F(LimitsTest, BackgroundPeakAddsItsCountsWhenSubtractionIsOn) {
    BackgroundRecord& bkg = ws.spectrum.background;
    bkg.peakCount = 2;
    bkg.energy[0] = 300.0f;
    bkg.rate[0] = 5.0f;
    bkg.energy[1] = 500.3f;
    bkg.rate[1] = 0.25f;
    std::string diag;
    const double bare = ComputeContinuumCounts(ws, 500.0f, false, kUpperLimit, nullptr).counts;
    const double area = ComputeContinuumCounts(ws, 500.0f, false, kUpperLimit, nullptr).peakArea;
    ws.params.BkgSubtract = 1;
    const ContinuumCounts b = ComputeContinuumCounts(ws, 500.0f, false, kUpperLimit, &diag);
    EXPECT_NEAR(b.counts, bare + 250.0, 1e-6);
    EXPECT_NEAR(b.peakArea, area - 250.0, 1e-6);
    EXPECT_NE(diag.find(" Bkg. Peak found at:-  500.3, Bkg. LOD Counts:-  250\r\n"),
              std::string::npos)
        << diag;
    // Outside the tolerance nothing is added.
    EXPECT_NEAR(ComputeContinuumCounts(ws, 520.0f, false, 1, nullptr).counts, bare, 1e-6);
}

TEST_F(LimitsTest, LimitIsDividedByEfficiencyAndLiveTime) {
    const double b = 1716.1432142857;
    const double k = ws.params.LODSigma;  // 1.645 as a float
    const double eff = EfficiencyAt(ws, 500.0f, nullptr);
    ASSERT_NEAR(eff, 0.05, 1e-6);
    EXPECT_NEAR(LimitGammasPerSecond(ws, 500.0f, false, 1, nullptr),
                k * std::sqrt(b) / eff / 1000.0, 1e-9);
    EXPECT_NEAR(LimitGammasPerSecond(ws, 500.0f, false, 2, nullptr),
                (k * k + 2 * k * std::sqrt(b)) / eff / 1000.0, 1e-9);
    ws.spectrum.info.LiveTime = 0.0f;  // a missing live time does not divide
    EXPECT_NEAR(LimitGammasPerSecond(ws, 500.0f, false, 1, nullptr), k * std::sqrt(b) / eff, 1e-6);
}

TEST_F(LimitsTest, WindowStaysInsideTheSpectrum) {
    std::string diag;
    const ContinuumCounts low = ComputeContinuumCounts(ws, 1.0f, false, 1, &diag);
    const ContinuumCounts high = ComputeContinuumCounts(ws, 1023.0f, false, 1, &diag);
    EXPECT_TRUE(std::isfinite(low.counts));
    EXPECT_TRUE(std::isfinite(high.counts));
    EXPECT_GT(low.counts, 0.0);
    EXPECT_GT(high.counts, 0.0);
    EXPECT_EQ(diag.find("nan"), std::string::npos);
}

}  // namespace
}  // namespace corvalites
