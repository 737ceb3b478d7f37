// The fitting driver's less travelled paths: the question about keeping an
// added peak, a multiplet split by the driver, regions that cannot be set up,
// the LLD step note in the report, a region that does not converge, the
// pause between regions, and input the fit must survive (peaks at the
// spectrum ends, empty counts).

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "driver_fixture.h"
#include "reports/peak_fit_report.h"
#include "support/temp_dir.h"

namespace corvalites {
namespace {

using DriverPathsTest = testing::DriverTest;

std::string ReportText(const Workspace& ws) {
    const auto bytes = testing::ReadBytes(ws.workingDir / kPeakFitReportName);
    return std::string(bytes.begin(), bytes.end());
}

TEST_F(DriverPathsTest, AnAddedPeakIsKeptOrTakenOutAsTheUserAnswers) {
    struct Case {
        int keepAnswer;
        int peaksLeft;
        int result;  // of FitAllPeaks: 0 when stopped
    };
    for (const Case& c :
         {Case{kAnswerYes, 2, 1}, Case{kAnswerNo, 1, 1}, Case{kAnswerCancel, 2, 0}}) {
        prompt.Clear();
        ws.lookForNewPeaks = true;
        ws.params.PromptAddPeak = 1;
        Build(2048, 100.0, {{800.0, 40000.0}, {806.0, 8000.0}});
        List({800.0});
        prompt.Queue(kAnswerYes);  // add
        prompt.Queue(c.keepAnswer);
        EXPECT_EQ(FitAllPeaks(ws, report), c.result) << c.keepAnswer;
        ASSERT_GE(prompt.prompts().size(), 2u);
        EXPECT_EQ(prompt.prompts()[0].caption, "There is high residual data in this region");
        const auto& keep = prompt.prompts()[1];
        EXPECT_EQ(keep.caption, "This Peak was added to the region");
        EXPECT_EQ(keep.text.rfind("Keep the Peak at 403.", 0), 0u) << keep.text;
        EXPECT_EQ(keep.style, kYesNoCancel);
        // A declined peak is not offered again in this fit.
        EXPECT_EQ(PromptsSaying("Add a new Peak"), 1) << c.keepAnswer;
        EXPECT_EQ(ws.peaks.count, c.peaksLeft) << c.keepAnswer;
        EXPECT_GT(PeakNear(800.0), 0);
        if (c.keepAnswer == kAnswerNo) {
            EXPECT_TRUE(AllFitted());
        }
    }
}

TEST_F(DriverPathsTest, AbortAtTheAddQuestionStopsTheFit) {
    ws.lookForNewPeaks = true;
    ws.params.PromptAddPeak = 1;
    Build(2048, 100.0, {{800.0, 40000.0}, {806.0, 8000.0}, {1500.0, 20000.0}});
    List({800.0, 1500.0});
    prompt.Queue(kAnswerCancel);
    EXPECT_EQ(FitAllPeaks(ws, report), 0);
    EXPECT_EQ(ws.peaks.count, 2);
    EXPECT_EQ(ws.peaks[PeakNear(1500.0)].fitted, 0);  // never reached
    EXPECT_FALSE(ws.fitting.peaksFitted);
}

// Abort at the keep question, then an empty peak of the region goes: the
// peak numbers of the region now reach the next region's peak, which must not
// be marked fitted.
TEST_F(DriverPathsTest, APeakRemovedAsTheFitStopsLeavesTheNextRegionUnfitted) {
    ws.lookForNewPeaks = true;
    ws.params.PromptAddPeak = 1;
    ws.params.PromptRemovePeak = 0;
    Build(2048, 100.0, {{800.0, 40000.0}, {806.0, 8000.0}, {1500.0, 20000.0}});
    List({792.0, 800.0, 1500.0});  // nothing at 792
    prompt.Queue(kAnswerYes);      // add the peak at 806
    prompt.Queue(kAnswerCancel);   // abort at the keep question
    EXPECT_EQ(FitAllPeaks(ws, report), 0);
    ASSERT_EQ(PromptsSaying("Keep the Peak"), 1);
    ASSERT_EQ(PeakNear(792.0) > 0 && std::fabs(ws.peaks[PeakNear(792.0)].centroid - 792.0) < 3.0,
              false);  // the empty peak went
    EXPECT_EQ(ws.peaks[PeakNear(1500.0)].fitted, 0);
}

TEST_F(DriverPathsTest, TheResidualSearchFollowsTheWorkingSwitch) {
    // A high dead time turns the search off for the spectrum, whatever the
    // parameter says.
    ws.params.NewPeaks = 1;
    ws.lookForNewPeaks = false;
    Build(2048, 100.0, {{800.0, 40000.0}, {806.0, 8000.0}});
    List({800.0});
    EXPECT_EQ(FitAllPeaks(ws, report), 1);
    EXPECT_EQ(ws.peaks.count, 1);
}

TEST_F(DriverPathsTest, APoorlyFittedMultipletWithAWideGapIsSplitIntoTwoRegions) {
    // Peaks 20 channels apart are grouped (separation 15 sigma); with the
    // true width 3.5 and width fitting off the fit is poor.
    ws.params.PeakSepFactor = 15;
    for (const bool poor : {true, false}) {
        ws.params.IterWidth = poor ? 0 : 1;
        const double sigma = poor ? 3.5 : 0.0;
        Build(2048, 100.0, {{1000.0, 30000.0, sigma}, {1020.0, 30000.0, sigma}});
        AddNoise(3);
        List({1000.0, 1020.0});
        EXPECT_EQ(FitAllPeaks(ws, report), 1);
        ASSERT_EQ(ws.peaks.count, 2);
        EXPECT_TRUE(AllFitted());
        const PeakRecord& a = ws.peaks[1];
        const PeakRecord& b = ws.peaks[2];
        if (poor) {
            EXPECT_LT(a.regionEnd, b.centroid);
            EXPECT_GT(b.regionStart, a.centroid);
        } else {
            EXPECT_EQ(a.regionStart, b.regionStart);
            EXPECT_EQ(a.regionEnd, b.regionEnd);
        }
    }
}

// After a split, a refit for a removed peak forms the region afresh: the
// split part's limits held only the removed peak.
TEST_F(DriverPathsTest, APeakRemovedFromASplitPartLeavesTheRestToBeGroupedAgain) {
    ws.params.PeakSepFactor = 15;
    ws.params.IterWidth = 0;
    Build(2048, 100.0, {{1020.0, 30000.0, 3.5}});  // nothing at 1000
    AddNoise(3);
    List({1000.0, 1020.0});
    EXPECT_EQ(FitAllPeaks(ws, report), 1);
    EXPECT_EQ(PromptsSaying("There are no Peaks in the new Region"), 0);
    ASSERT_EQ(ws.peaks.count, 1);
    EXPECT_NEAR(ws.peaks[1].centroid, 1020.0, 0.5);
    EXPECT_TRUE(AllFitted());
}

TEST_F(DriverPathsTest, ARegionThatCannotBeSetUpIsSkippedOnce) {
    struct Case {
        int start, end;
        const char* message;
    };
    for (const Case& c : {Case{20, 40, "There are no Peaks in the new Region"},
                          Case{400, 800, "Can only have 300 channels in a Region"}}) {
        prompt.Clear();
        status.shown.clear();
        Build(2048, 100.0, {{600.0, 20000.0}, {1200.0, 20000.0}});
        List({600.0, 1200.0});
        // A stored region that no longer fits its peak list.
        ws.peaks[1].continuumCode = 2;
        ws.peaks[1].regionStart = c.start;
        ws.peaks[1].regionEnd = c.end;
        EXPECT_EQ(FitAllPeaks(ws, report), 1) << c.message;
        EXPECT_EQ(PromptsSaying(c.message), 1) << c.message;
        EXPECT_EQ(ws.peaks[1].fitted, 0);
        EXPECT_EQ(ws.peaks[2].fitted, 1);
        EXPECT_FALSE(ws.fitting.peaksFitted);
        EXPECT_TRUE(StatusSaw("1 Peaks could not be fitted"));
        EXPECT_FALSE(ws.fitProgress.open);  // finished over the region fitted
        EXPECT_NE(ReportText(ws).find("1200"), std::string::npos);
    }
}

// A region whose fit takes more solutions than its allowance does not
// converge: it is given up with its message and a note in the report, its
// peaks left unfitted; with the usual allowance the same region is fitted.
TEST_F(DriverPathsTest, ARegionThatDoesNotConvergeIsGivenUpWithItsMessage) {
    Build(2048, 100.0, {{600.0, 20000.0}, {1200.0, 20000.0}});
    AddNoise(5);
    List({600.0, 1200.0});
    FitSession session;
    session.observer = &report;
    session.regionSolveLimit = 3;  // a region's fit takes dozens
    EXPECT_EQ(FitNextRegion(ws, session, true), 0);
    ASSERT_EQ(prompt.prompts().size(), 1u);
    const std::string& told = prompt.prompts()[0].text;
    EXPECT_EQ(told.find("The region from 2"), 0u) << told;  // about 300 keV
    EXPECT_NE(told.find("keV did not converge and was given up"), std::string::npos) << told;
    EXPECT_EQ(ws.peaks[1].fitted, 0);
    EXPECT_LE(session.region->solveCount, 3);
    // The fit is still open: the note is in the report being built.
    EXPECT_NE(report.text().find("keV did not converge and was given up\r\n\r\n"),
              std::string::npos);

    session.regionSolveLimit = kRegionSolveLimit;
    EXPECT_EQ(FitNextRegion(ws, session, true), 1);
    EXPECT_EQ(ws.peaks[1].fitted, 1);
    EXPECT_EQ(PromptsSaying("did not converge"), 1);  // told once, for the first try
}

TEST_F(DriverPathsTest, APeakDroppedAtTheLldStepIsNotedInTheReport) {
    Build(2048, 100.0, {{15.0, 5000.0}, {600.0, 20000.0}});
    List({15.0, 600.0});
    EXPECT_EQ(FitAllPeaks(ws, report), 1);
    ASSERT_EQ(ws.peaks.count, 1);
    EXPECT_NEAR(ws.peaks[1].centroid, 600.0, 0.5);
    EXPECT_NE(ReportText(ws).find("The Peak at Channel 15 was dropped, too near LLD Step\r\n\r\n"),
              std::string::npos);
    EXPECT_TRUE(prompt.prompts().empty());  // told only when removals are prompted
}

TEST_F(DriverPathsTest, PauseAfterEachRegionOnlyWithTheDisplayOn) {
    ws.params.PauseAfterFit = 1;
    ws.params.FitDelay = 300;
    Build(2048, 100.0, {{600.0, 20000.0}});
    for (const bool display : {false, true}) {
        status.shown.clear();
        ws.displayFlag = display;
        List({600.0});
        EXPECT_EQ(FitAllPeaks(ws, report), 1);
        EXPECT_EQ(StatusSaw("Pausing, Press the Esc key to continue..."), display);
    }
}

// Input the fit must survive: no crash, and every result either finite or
// the peak left out.
TEST_F(DriverPathsTest, PeaksAtTheSpectrumEndsAndEmptyCountsGiveFiniteResults) {
    struct Case {
        const char* what;
        double continuum;
        std::vector<testing::TestPeak> truth;
        std::vector<double> listed;
    };
    const std::vector<Case> cases = {
        {"low end", 100.0, {{4.0, 5000.0}, {600.0, 20000.0}}, {4.0, 600.0}},
        {"high end", 100.0, {{2045.0, 5000.0}, {600.0, 20000.0}}, {600.0, 2045.0}},
        {"all zero", 0.0, {}, {600.0, 1200.0}},
    };
    for (const Case& c : cases) {
        Build(2048, c.continuum, c.truth);
        List(c.listed);
        (void)FitAllPeaks(ws, report);  // whatever it fits must be finite
        for (int k = 1; k <= ws.peaks.count; ++k) {
            const PeakRecord& p = ws.peaks[k];
            EXPECT_TRUE(std::isfinite(p.fittedArea)) << c.what << " peak " << k;
            EXPECT_TRUE(std::isfinite(p.fittedAreaUncert)) << c.what << " peak " << k;
            EXPECT_TRUE(std::isfinite(p.gammasPerSecond)) << c.what << " peak " << k;
            EXPECT_GE(p.regionStart, 0) << c.what;
            EXPECT_LT(p.regionEnd, 2048) << c.what;
        }
        if (c.continuum > 0.0) {
            const int k = PeakNear(600.0);
            ASSERT_GT(k, 0) << c.what;
            EXPECT_EQ(ws.peaks[k].fitted, 1) << c.what;
            EXPECT_NEAR(ws.peaks[k].fittedArea, 20000.0, 1000.0) << c.what;
        } else {
            // Nothing to measure: no peak may stand with an area.
            for (int k = 1; k <= ws.peaks.count; ++k)
                EXPECT_FALSE(ws.peaks[k].fitted == 1 && ws.peaks[k].fittedArea > 1.0f &&
                             ws.peaks[k].fittedAreaUncert < 100.0f)
                    << c.what;
        }
    }
}

}  // namespace
}  // namespace corvalites
