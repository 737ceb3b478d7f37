// The fitting driver on synthetic spectra: every peak fitted with its area,
// the report files written, a hidden peak found in the residuals, peaks that
// are not credible removed, the Currie limit, and a full or crowded list.

#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "driver_fixture.h"
#include "peaks/fitting_driver.h"
#include "reports/peak_fit_report.h"

namespace corvalites {
namespace {

using FittingDriverTest = testing::DriverTest;

TEST_F(FittingDriverTest, SeparatedPeaksAndADoubletAreFittedAndReported) {
    const std::vector<testing::TestPeak> truth = {
        {300.2, 20000.0}, {700.6, 8000.0}, {1100.0, 15000.0}, {1106.5, 9000.0}, {1600.4, 30000.0}};
    Build(2048, 100.0, truth);
    AddNoise(11);
    List({300.0, 701.0, 1100.0, 1107.0, 1600.0});

    EXPECT_EQ(FitAllPeaks(ws, report), 1);
    ASSERT_EQ(ws.peaks.count, 5);
    EXPECT_TRUE(AllFitted());
    EXPECT_TRUE(ws.fitting.peaksFitted);
    for (const auto& t : truth) {
        const int k = PeakNear(t.centroid);
        ASSERT_GT(k, 0) << t.centroid;
        const PeakRecord& p = ws.peaks[k];
        const double sigma = p.fittedArea * p.fittedAreaUncert / 100.0;
        EXPECT_GT(sigma, 0.0);
        EXPECT_NEAR(p.fittedArea, t.area, 3.0 * sigma) << t.centroid;
        EXPECT_EQ(p.nearestChannel, static_cast<int>(p.centroid + 0.5f));
        EXPECT_LE(p.regionStart, p.nearestChannel);
        EXPECT_GE(p.regionEnd, p.nearestChannel);
    }
    // The doublet shares one region.
    EXPECT_EQ(ws.peaks[PeakNear(1100.0)].regionStart, ws.peaks[PeakNear(1106.5)].regionStart);
    EXPECT_TRUE(std::filesystem::exists(ws.workingDir / kPeakFitReportName));
    EXPECT_TRUE(std::filesystem::exists(ws.workingDir / kPeakDatabaseName));
    EXPECT_FALSE(ws.fitProgress.open);
    EXPECT_TRUE(StatusSaw("All Peaks have been fitted"));
}

// A region made only of peaks the library search put in on trial keeps the
// calibrated width; a found peak of the same size has its width fitted.
TEST_F(FittingDriverTest, LibraryTrialPeaksKeepTheCalibratedWidth) {
    for (const bool trial : {true, false}) {
        Build(2048, 100.0, {{1000.0, 20000.0, 2.4}});  // wider than the calibrated 2.0
        List({1000.0}, 10.0f);
        ws.peaks[1].libraryTrial = trial;
        EXPECT_EQ(FitAllPeaks(ws, report), 1);
        ASSERT_TRUE(AllFitted());
        const double sigma = ws.peaks[1].fwhm / (2.355 * testing::kGain);
        if (trial)
            EXPECT_NEAR(sigma, 2.0, 1e-3);
        else
            EXPECT_GT(sigma, 2.2);
    }
}

// A report that cannot be written loses its lines, not the measurement: the
// peaks still get their rates and the peak files are still written.
TEST_F(FittingDriverTest, AnUnwritableReportStillLeavesEveryPeakMeasured) {
    Build(2048, 100.0, {{300.2, 20000.0}, {700.6, 8000.0}});
    List({300.0, 701.0});
    ws.spectrum.info.LiveTime = ws.spectrum.info.TrueTime = 1000.0f;
    std::filesystem::create_directories(ws.workingDir / kPeakFitReportName / "held");

    EXPECT_EQ(FitAllPeaks(ws, report), 1);
    EXPECT_TRUE(report.writeFailed());
    ASSERT_TRUE(AllFitted());
    for (int k = 1; k <= ws.peaks.count; ++k) {
        EXPECT_GT(ws.peaks[k].netArea, 0.0f) << k;
        EXPECT_GT(ws.peaks[k].gammasPerSecond, 0.0f) << k;
        EXPECT_GT(ws.peaks[k].fwhm, 0.0f) << k;
    }
    EXPECT_TRUE(std::filesystem::exists(ws.workingDir / kPeakDatabaseName));
    EXPECT_TRUE(std::filesystem::exists(ws.workingDir / "Peak data.bin"));
    EXPECT_FALSE(ws.fitProgress.open);
}

TEST_F(FittingDriverTest, HiddenPeakIsFoundInTheResidualsAndAdded) {
    ws.lookForNewPeaks = true;
    Build(2048, 100.0, {{800.0, 40000.0}, {806.0, 8000.0}});
    List({800.0});
    EXPECT_EQ(FitAllPeaks(ws, report), 1);
    EXPECT_EQ(ws.peaks.count, 2);
    const int added = PeakNear(806.0);
    ASSERT_GT(added, 0);
    EXPECT_EQ(ws.peaks[added].fitted, 1);
    EXPECT_NEAR(ws.peaks[added].fittedArea, 8000.0, 800.0);
    EXPECT_TRUE(StatusSaw("Adding Peak at"));
}

// Two lines 0.7 FWHM apart, listed as one peak: the width fit runs into its
// limit and the residual search may not look within a width of the peak.
// Tried as a pair, both lines come out; without the trial one peak carries
// the width mark.
TEST_F(FittingDriverTest, PeakWiderThanAllowedIsFittedAsThePairItHides) {
    ws.lookForNewPeaks = true;
    const double apart = 0.7 * 2.355 * width;
    for (const bool pairs : {false, true}) {
        SCOPED_TRACE(pairs ? "pair trial on" : "pair trial off");
        ws.params.TryWidePeakPairs = pairs ? 1 : 0;
        Build(2048, 100.0, {{800.0, 3000.0}, {800.0 + apart, 3000.0}});
        AddNoise(7);
        List({800.0 + 0.5 * apart});
        ASSERT_EQ(FitAllPeaks(ws, report), 1);
        if (!pairs) {
            ASSERT_EQ(ws.peaks.count, 1);
            EXPECT_TRUE(ws.peaks[1].widthAtLimit);
            continue;
        }
        ASSERT_EQ(ws.peaks.count, 2) << ::testing::PrintToString(Centroids());
        EXPECT_TRUE(AllFitted());
        EXPECT_NEAR(ws.peaks[1].centroid, 800.0, 0.5);
        EXPECT_NEAR(ws.peaks[2].centroid, 800.0 + apart, 0.5);
        EXPECT_NEAR(ws.peaks[1].fittedArea, 3000.0, 600.0);
        EXPECT_NEAR(ws.peaks[2].fittedArea, 3000.0, 600.0);
        EXPECT_FALSE(ws.peaks[1].widthAtLimit || ws.peaks[2].widthAtLimit);
        EXPECT_TRUE(StatusSaw("as two"));
    }
}

// Two equal lines 0.75 FWHM apart trade counts through their positions:
// over twenty noise draws the areas scatter as their stated uncertainties
// say (RMS z 0.84; 1.47 while the positions were held fixed).
TEST_F(FittingDriverTest, CloseMembersScatterAsTheirUncertaintiesSay) {
    ws.lookForNewPeaks = true;
    ws.params.AreaSigma = 1.0f;
    const double apart = 0.75 * 2.355 * width;
    double squares = 0.0;
    int members = 0;
    for (unsigned seed = 1; seed <= 20; ++seed) {
        Build(2048, 100.0, {{800.0, 20000.0}, {800.0 + apart, 20000.0}});
        AddNoise(seed);
        List({800.0, 800.0 + apart});
        ASSERT_EQ(FitAllPeaks(ws, report), 1);
        for (const auto& [centre, area] : {std::pair{800.0, 20000.0}, {800.0 + apart, 20000.0}}) {
            const int k = PeakNear(centre, 1.0);
            if (k == 0) continue;
            const PeakRecord& p = ws.peaks[k];
            const double sigma = p.fittedArea * p.fittedAreaUncert / 100.0;
            const double z = (p.fittedArea - area) / sigma;
            squares += z * z;
            ++members;
        }
    }
    ASSERT_GE(members, 36);
    const double rms = std::sqrt(squares / members);
    EXPECT_GT(rms, 0.6);
    EXPECT_LT(rms, 1.2);
}

// A lone line that is merely a little wide, and a wide peak at 511 keV, stay
// single.
TEST_F(FittingDriverTest, WidePeakTrialLeavesSinglePeaksAlone) {
    ws.lookForNewPeaks = true;
    ws.params.TryWidePeakPairs = 1;
    struct Case {
        double centroid;
        double sigma;
        const char* what;
    };
    for (const Case& c : {Case{800.0, 1.1 * width, "10 % wider than calibrated"},
                          Case{1022.0, 1.6 * width, "the annihilation line"}}) {
        SCOPED_TRACE(c.what);
        Build(2048, 100.0, {{c.centroid, 30000.0, c.sigma}});
        AddNoise(11);
        List({c.centroid});
        ASSERT_EQ(FitAllPeaks(ws, report), 1);
        EXPECT_EQ(ws.peaks.count, 1) << ::testing::PrintToString(Centroids());
        EXPECT_FALSE(StatusSaw("as two"));
    }
}

TEST_F(FittingDriverTest, AskedAdditionThatIsDeclinedAddsNothing) {
    ws.lookForNewPeaks = true;
    ws.params.PromptAddPeak = 1;
    Build(2048, 100.0, {{800.0, 40000.0}, {806.0, 8000.0}});
    List({800.0});
    prompt.Queue(kAnswerNo);
    EXPECT_EQ(FitAllPeaks(ws, report), 1);
    EXPECT_TRUE(prompt.Saw("Add a new Peak at 403.5 keV ?"));
    EXPECT_EQ(ws.peaks.count, 1);
}

TEST_F(FittingDriverTest, PeaksWithoutSignalAreRemoved) {
    // A listed peak where there is only continuum: its area is negative or
    // below the critical limit, so it goes and the rest is fitted without it.
    Build(2048, 400.0, {{500.0, 30000.0}});
    AddNoise(5);
    List({500.0, 900.0});
    EXPECT_EQ(FitAllPeaks(ws, report), 1);
    ASSERT_EQ(ws.peaks.count, 1);
    EXPECT_NEAR(ws.peaks[1].centroid, 500.0, 0.2);
    EXPECT_TRUE(StatusSaw("Removing Peak at"));
    EXPECT_TRUE(AllFitted());
}

TEST_F(FittingDriverTest, RemovalIsAskedWhenPromptingAndNoKeepsThePeak) {
    ws.params.PromptRemovePeak = 1;
    Build(2048, 400.0, {{500.0, 30000.0}});
    AddNoise(5);
    List({500.0, 900.0});
    prompt.Queue(kAnswerNo);
    EXPECT_EQ(FitAllPeaks(ws, report), 1);
    EXPECT_TRUE(prompt.Saw("Remove the Peak at 450.5 keV ?"));
    EXPECT_EQ(ws.peaks.count, 2);
}

TEST(CurrieCriticalLimit, ExampleAndLimitsThatCannotBeComputed) {
    double lc = 0.0;
    ASSERT_TRUE(CurrieCriticalLimit(120.0, 50.0, 2.0, &lc));
    EXPECT_NEAR(lc, 55.9, 0.05);
    EXPECT_GT(120.0, lc);  // the peak stays
    for (const auto& c : {std::array<double, 3>{0.0, 50.0, 2.0},
                          {-5.0, 50.0, 2.0},
                          {120.0, 10.0, 2.0},
                          {120.0, 50.0, 0.0}})
        EXPECT_FALSE(CurrieCriticalLimit(c[0], c[1], c[2], &lc)) << c[0] << " " << c[1];
}

TEST_F(FittingDriverTest, FullListAndTwoPeaksAtOnePositionDoNotCrash) {
    Build(2048, 100.0, {{600.0, 20000.0}});
    List({600.0, 600.0});
    EXPECT_EQ(FitAllPeaks(ws, report), 1);
    EXPECT_EQ(ws.peaks.count, 1);
    EXPECT_TRUE(AllFitted());

    // A list at its limit: an addition cannot be made and the driver ends.
    ws.lookForNewPeaks = true;
    Build(2048, 100.0, {{800.0, 40000.0}, {806.0, 8000.0}});
    ws.peaks.count = 0;
    ws.fitting = FittingState{};
    ws.fitting.searchLowLimit = 10.0f;
    for (int k = 1; k <= kPeakListRoom - 1; ++k) {
        PeakRecord& p = ws.peaks[k];
        p = PeakRecord{};
        p.centroid = k == 1 ? 800.0f : 1900.0f + 0.1f * static_cast<float>(k);
        p.nearestChannel = static_cast<int>(p.centroid + 0.5f);
        p.fitted = k == 1 ? 0 : 1;
        p.significance = 50.0f;
    }
    ws.peaks.count = kPeakListRoom - 1;
    ASSERT_TRUE(ws.peaks.full());
    EXPECT_EQ(FitAllPeaks(ws, report), 1);
    EXPECT_EQ(ws.peaks.count, kPeakListRoom - 1);
    EXPECT_EQ(ws.peaks[1].fitted, 1);
    EXPECT_NEAR(ws.peaks[1].centroid, 800.0, 0.5);
}

}  // namespace
}  // namespace corvalites
