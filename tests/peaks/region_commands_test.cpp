// The analyst's region commands on fitted synthetic spectra: picking a
// region, its limits set by hand, the continuum and summation chosen,
// fixed positions, peaks put in and taken out, and the messages for input
// that cannot be used.

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "driver_fixture.h"
#include "peaks/region_commands.h"
#include "support/temp_dir.h"

namespace corvalites {
namespace {

struct RegionCommandsTest : testing::DriverTest {
    // A single peak, a doublet and a lone peak, fitted by the full fit; the
    // window's session is its own, as the desktop keeps it.
    void FitSpectrum(unsigned noiseSeed = 0) {
        Build(2048, 100.0, {{800.0, 20000.0}, {1100.0, 15000.0}, {1106.5, 9000.0}, {1600.0, 30000.0}});
        if (noiseSeed != 0) AddNoise(noiseSeed);
        List({800.0, 1100.0, 1107.0, 1600.0});
        ASSERT_EQ(FitAllPeaks(ws, report), 1);
        ASSERT_TRUE(AllFitted());
        prompt.Clear();
    }

    std::string LastMessage() const {
        return prompt.prompts().empty() ? std::string() : prompt.prompts().back().text;
    }

    std::string ReportText() const {
        const auto bytes = testing::ReadBytes(ws.workingDir / kPeakFitReportName);
        return std::string(bytes.begin(), bytes.end());
    }

    // Counts of the test peak (centroid c, area a, width sigma) in
    // channels first..last, from its own Gaussian.
    double TrueCounts(double c, double a, int first, int last) const {
        double sum = 0.0;
        for (int k = first; k <= last; ++k) {
            const double d = (k - c) / width;
            sum += a / (width * std::sqrt(2.0 * std::numbers::pi)) * std::exp(-0.5 * d * d);
        }
        return sum;
    }

    // The window's session tells the report, as the full fit does.
    void NewSession() {
        session = FitSession{};
        session.observer = &report;
    }

    RegionCommandsTest() { NewSession(); }

    FitSession session;
    FitRegion& region() { return *session.region; }
};

TEST_F(RegionCommandsTest, PickingAChannelSelectsTheWholeFittedRegion) {
    FitSpectrum();
    const int doublet = PeakNear(1100.0);
    struct Case {
        int channel;
        int first;
    };
    // Inside the doublet's region, on its second peak, and nearest to it
    // from far away: always its first peak.
    for (const Case& c : {Case{1104, doublet}, Case{1107, doublet}, Case{1300, doublet},
                          Case{800, PeakNear(800.0)}, Case{5, PeakNear(800.0)}}) {
        EXPECT_EQ(SelectRegionAtChannel(ws, session, c.channel), c.first) << c.channel;
        EXPECT_EQ(region().firstPeak, c.first);
        EXPECT_EQ(ws.peaks.currentPeak, c.first);
    }
    EXPECT_TRUE(prompt.prompts().empty());
}

// The window's session did not fit the region the full fit ended on: a
// repeat of it must start from the calibration's widths, not from the empty
// ones of a fresh session.
TEST_F(RegionCommandsTest, RepeatFitInAFreshSessionRefitsTheLastRegionSoundly) {
    FitSpectrum();
    const int k = PeakNear(1600.0);
    const float fwhm = ws.peaks[k].fwhm;
    ASSERT_NEAR(fwhm, 2.355 * width * testing::kGain, 0.1);
    ASSERT_EQ(SelectRegionAtChannel(ws, session, 1600), k);
    EXPECT_EQ(RepeatFit(ws, session), 1);
    EXPECT_EQ(ws.peaks[k].fitted, 1);
    EXPECT_NEAR(ws.peaks[k].fwhm, fwhm, 0.05);
    EXPECT_NEAR(ws.peaks[k].fittedArea, 30000.0, 300.0);
    EXPECT_TRUE(StatusSaw("All Peaks have been fitted"));
}

TEST_F(RegionCommandsTest, AUserRegionKeepsItsLimitsThroughRepeatFits) {
    FitSpectrum();
    const int k = PeakNear(800.0);
    ASSERT_NE(ws.peaks[k].regionStart, 760);
    ASSERT_NE(ws.peaks[k].regionEnd, 850);
    // Either order, as the user drags.
    ASSERT_EQ(SetRegionWidth(ws, session, 850, 760), 1);
    for (int repeat = 0; repeat < 2; ++repeat) {
        EXPECT_TRUE(region().userRegion);
        EXPECT_EQ(region().startChannel, 760);
        EXPECT_EQ(region().endChannel, 850);
        EXPECT_EQ(ws.peaks[k].regionStart, 760);
        EXPECT_EQ(ws.peaks[k].regionEnd, 850);
        EXPECT_EQ(ws.peaks[k].fitted, 1);
        EXPECT_NEAR(ws.peaks[k].fittedArea, 20000.0, 200.0);
        if (repeat == 0) {
            EXPECT_EQ(RepeatFit(ws, session), 1);
        }
    }
    EXPECT_TRUE(prompt.prompts().empty()) << LastMessage();
    // A region picked elsewhere is formed by the driver again.
    SelectRegionAtChannel(ws, session, 1600);
    EXPECT_FALSE(region().userRegion);
}

// Annihilation radiation fitted twice as wide sets the limits afresh for
// the wider peak, except where the user set them.
TEST_F(RegionCommandsTest, AUserRegionAtTheAnnihilationLineKeepsItsLimits) {
    ws.params.Double511 = 1;
    Build(2048, 100.0, {{1022.0, 20000.0, 4.0}});
    List({1022.0});
    ASSERT_EQ(SetRegionWidth(ws, session, 990, 1060), 1);
    EXPECT_TRUE(region().doubleWidth511);
    EXPECT_EQ(ws.peaks[1].regionStart, 990);
    EXPECT_EQ(ws.peaks[1].regionEnd, 1060);
}

TEST_F(RegionCommandsTest, RegionLimitsThatCannotBeUsedAreRefusedAndChangeNothing) {
    FitSpectrum();
    const int k = PeakNear(800.0);
    const PeakRecord before = ws.peaks[k];
    struct Case {
        int start, end;
        const char* message;
    };
    for (const Case& c : {Case{-5, 820, "Channel -5 is outside the spectrum"},
                          Case{780, 2048, "Channel 2048 is outside the spectrum"},
                          Case{700, 1000, "Can only have 300 channels in a Region"},
                          Case{1200, 1400, "There are no Peaks in the new Region"},
                          Case{801, 900, "There are no Peaks in the new Region"}}) {
        prompt.Clear();
        EXPECT_EQ(SetRegionWidth(ws, session, c.start, c.end), 0) << c.start;
        EXPECT_EQ(LastMessage(), c.message) << c.start;
        EXPECT_FALSE(region().userRegion);
        EXPECT_EQ(ws.peaks[k].regionStart, before.regionStart);
        EXPECT_EQ(ws.peaks[k].fittedArea, before.fittedArea);
    }
    // 300 channels are a region.
    prompt.Clear();
    EXPECT_EQ(SetRegionWidth(ws, session, 700, 999), 1);
    EXPECT_EQ(ws.peaks[k].regionEnd - ws.peaks[k].regionStart, 299);
    EXPECT_TRUE(prompt.prompts().empty()) << LastMessage();
}

TEST_F(RegionCommandsTest, TwentyOnePeaksAreTooManyForARegion) {
    std::vector<double> centroids;
    std::vector<testing::TestPeak> truth;
    for (int i = 0; i < 21; ++i) {
        centroids.push_back(1010.0 + 12.0 * i);
        truth.push_back({centroids.back(), 5000.0});
    }
    Build(2048, 100.0, truth);
    List(centroids, 20.0f);
    EXPECT_EQ(SetRegionWidth(ws, session, 1000, 1270), 0);
    EXPECT_EQ(LastMessage(), "Can only have 20 Peaks in a Region");
    EXPECT_EQ(SetRegionWidth(ws, session, 1000, 1250), 1);  // twenty
    EXPECT_EQ(ws.peaks[20].fitted, 1);
    EXPECT_EQ(ws.peaks[21].fitted, 0);
}

TEST_F(RegionCommandsTest, NoPeaksIsToldByEveryRegionCommand) {
    List({});
    for (int (*command)(Workspace&, FitSession&) :
         {+[](Workspace& w, FitSession& s) { return RepeatFit(w, s); },
          +[](Workspace& w, FitSession& s) { return SelectRegionAtChannel(w, s, 100); },
          +[](Workspace& w, FitSession& s) { return SetRegionWidth(w, s, 100, 200); },
          +[](Workspace& w, FitSession& s) { return UseContinuum(w, s, ContinuumKind::kLinear); },
          +[](Workspace& w, FitSession& s) { return UseSummationForArea(w, s, true); }}) {
        prompt.Clear();
        EXPECT_EQ(command(ws, session), 0);
        EXPECT_EQ(LastMessage(), "There are no Peaks in the new Region");
    }
}

TEST_F(RegionCommandsTest, TheChosenContinuumIsFittedAndStaysThroughRepeats) {
    struct Case {
        ContinuumKind kind;
        int code;  // stored with the region's peaks
    };
    for (const bool userRegion : {false, true}) {
        for (const Case& c : {Case{ContinuumKind::kNonLinear, 3}, Case{ContinuumKind::kStep, 1},
                              Case{ContinuumKind::kLinear, 2}}) {
            FitSpectrum();
            NewSession();
            const int k = PeakNear(800.0);
            // The automatic choice on a flat background is straight.
            ASSERT_EQ(ws.peaks[k].continuumCode, 2);
            if (userRegion) {
                ASSERT_EQ(SetRegionWidth(ws, session, 770, 830), 1);
            } else {
                ASSERT_EQ(SelectRegionAtChannel(ws, session, 800), k);
            }
            ASSERT_EQ(UseContinuum(ws, session, c.kind), 1);
            ASSERT_EQ(RepeatFit(ws, session), 1);
            EXPECT_EQ(ws.peaks[k].continuumCode, c.code) << c.code << userRegion;
            EXPECT_EQ(region().stepContinuum, c.kind == ContinuumKind::kStep);
            EXPECT_NEAR(ws.peaks[k].fittedArea, 20000.0, 400.0) << c.code << userRegion;
            if (userRegion) {
                EXPECT_EQ(ws.peaks[k].regionStart, 770);
                EXPECT_EQ(ws.peaks[k].regionEnd, 830);
            }
        }
    }
}

TEST_F(RegionCommandsTest, SummationGivesTheSummedAreaWithItsCurrieLimit) {
    ws.params.DetailedFitReport = 1;
    FitSpectrum(5);
    const int k = PeakNear(800.0);
    ASSERT_EQ(SelectRegionAtChannel(ws, session, 800), k);
    ASSERT_EQ(UseSummationForArea(ws, session, true), 1);
    const FitRegion& r = region();
    const PeakRecord& p = ws.peaks[k];
    EXPECT_TRUE(r.summation);
    EXPECT_EQ(r.goodnessOfFit, 0.0f);
    EXPECT_EQ(p.fitted, 1);
    ASSERT_LT(r.startChannel, p.peakStart);
    ASSERT_GT(r.endChannel, p.peakEnd);
    // On a flat 100 counts the background under the limits is known, and
    // the critical limit is k sqrt(B (1 + n_peak / n_background)).
    const double inside = p.peakEnd - p.peakStart + 1;
    const double beside = r.endChannel - r.startChannel + 1 - inside;
    const double background = 100.0 * inside;
    const double gross = TrueCounts(800.0, 20000.0, p.peakStart, p.peakEnd) + background;
    EXPECT_NEAR(p.fittedArea, gross - background, 3.0 * std::sqrt(gross + background));
    const double currie = 2.0 * std::sqrt(background * (1.0 + inside / beside));
    EXPECT_NEAR(r.criticalLimit, currie, 0.1 * currie);
    // Every peak is fitted: the region is written with its limit at once.
    char line[64];
    std::snprintf(line, sizeof line, " The Currie Critical Limit is %2.0f counts",
                  static_cast<double>(r.criticalLimit));
    EXPECT_NE(ReportText().find(line), std::string::npos) << line;

    // Off again: the region is fitted.
    ASSERT_EQ(UseSummationForArea(ws, session, false), 1);
    EXPECT_FALSE(region().summation);
    EXPECT_GT(region().goodnessOfFit, 0.0f);
    EXPECT_NEAR(ws.peaks[k].fittedArea, 20000.0, 600.0);
}

TEST_F(RegionCommandsTest, SummationOfAMultipletIsRefusedWithAMessage) {
    FitSpectrum();
    SelectRegionAtChannel(ws, session, 1104);
    EXPECT_EQ(UseSummationForArea(ws, session, true), 1);
    EXPECT_FALSE(region().summation);
    EXPECT_EQ(region().peakCount, 2);
    EXPECT_EQ(LastMessage(), "The area can only be found by summation for a Region of one Peak");
}

TEST_F(RegionCommandsTest, PeakLimitsSetByHandAreTheOnesSummed) {
    FitSpectrum();
    const int k = PeakNear(800.0);
    SelectRegionAtChannel(ws, session, 800);
    ASSERT_EQ(UseSummationForArea(ws, session, true), 1);
    // The calculated limits (some 3 widths out) leave the far wings out.
    const float calculated = ws.peaks[k].fittedArea;
    ASSERT_LT(calculated, 20000.0f - 20.0f);
    // Six widths out on either side the whole peak is summed; the region
    // grows to keep background channels beside the limits.
    ASSERT_EQ(SetPeakLimits(ws, session, k, 824, 776), 1);
    const PeakRecord& p = ws.peaks[k];
    EXPECT_TRUE(ws.fitting.peakLimitsSet);
    EXPECT_EQ(p.peakStart, 776);
    EXPECT_EQ(p.peakEnd, 824);
    EXPECT_TRUE(region().summation);
    EXPECT_LT(region().startChannel, 776);
    EXPECT_GT(region().endChannel, 824);
    EXPECT_NEAR(p.fittedArea, TrueCounts(800.0, 20000.0, 776, 824), 1.0);
}

TEST_F(RegionCommandsTest, PeakLimitsThatCannotBeUsedAreRefused) {
    FitSpectrum();
    const int k = PeakNear(800.0);
    struct Case {
        int peak, start, end;
        const char* message;
    };
    for (const Case& c : {Case{9, 790, 810, "There is no Peak 9 in the Peak list"},
                          Case{0, 790, 810, "There is no Peak 0 in the Peak list"},
                          Case{k, 802, 810, "The Peak limits must lie on either side of the Peak"},
                          Case{k, -1, 810, "Channel -1 is outside the spectrum"},
                          Case{k, 650, 950, "Can only have 300 channels in a Region"}}) {
        prompt.Clear();
        EXPECT_EQ(SetPeakLimits(ws, session, c.peak, c.start, c.end), 0) << c.message;
        EXPECT_EQ(LastMessage(), c.message);
        EXPECT_FALSE(ws.fitting.peakLimitsSet);
    }
}

TEST_F(RegionCommandsTest, AFixedPeakIsNotMovedByTheFit) {
    Build(2048, 100.0, {{1001.4, 20000.0}});
    for (const bool fixed : {true, false}) {
        List({1000.0});
        NewSession();
        ASSERT_EQ(FixPeakPosition(ws, 1, fixed), 1);
        ASSERT_EQ(RepeatFit(ws, session), 1);
        EXPECT_EQ(ws.peaks[1].fixedPosition, fixed ? 1 : 0);
        if (fixed) {
            EXPECT_EQ(ws.peaks[1].centroid, 1000.0f);
        } else {
            EXPECT_NEAR(ws.peaks[1].centroid, 1001.4, 0.05);
        }
    }
    EXPECT_EQ(FixPeakPosition(ws, 2, true), 0);
    EXPECT_EQ(LastMessage(), "There is no Peak 2 in the Peak list");
}

TEST_F(RegionCommandsTest, APeakPutIntoAFittedRegionMakesItUnfittedUntilRefitted) {
    Build(2048, 100.0, {{800.0, 20000.0}, {1100.0, 15000.0}, {1106.5, 9000.0}, {1600.0, 30000.0}});
    List({800.0, 1100.0, 1600.0});  // the second peak of the doublet missed
    ws.lookForNewPeaks = false;
    ASSERT_EQ(FitAllPeaks(ws, report), 1);
    const int first = PeakNear(1100.0);
    ASSERT_EQ(ws.peaks[first].fitted, 1);

    const int added = InsertPeakAt(ws, session, 1106);
    ASSERT_EQ(added, first + 1);
    EXPECT_EQ(ws.peaks[first].fitted, 0);
    EXPECT_EQ(ws.peaks[first].continuumCode, 0);
    EXPECT_EQ(ws.peaks[PeakNear(1600.0)].fitted, 1);  // other regions stand
    EXPECT_EQ(region().firstPeak, first);
    ASSERT_EQ(RepeatFit(ws, session), 1);
    EXPECT_TRUE(AllFitted());
    EXPECT_EQ(ws.peaks[first].regionStart, ws.peaks[added].regionStart);
    EXPECT_NEAR(ws.peaks[added].fittedArea, 9000.0, 450.0);
    EXPECT_NEAR(ws.peaks[first].fittedArea, 15000.0, 450.0);

    // Taken out again: its partner is unfitted until the region is refitted.
    const int nearest = ws.peaks[added].nearestChannel;
    ASSERT_EQ(DeletePeakAt(ws, session, nearest), 1);
    EXPECT_EQ(ws.peaks.count, 3);
    EXPECT_EQ(ws.peaks[first].fitted, 0);
    EXPECT_EQ(ws.peaks[PeakNear(800.0)].fitted, 1);
    EXPECT_EQ(region().firstPeak, first);
    ASSERT_EQ(RepeatFit(ws, session), 1);
    EXPECT_TRUE(AllFitted());

    struct Case {
        int channel;
        const char* message;
    };
    for (const Case& c : {Case{2048, "Channel 2048 is outside the spectrum"},
                          Case{-3, "Channel -3 is outside the spectrum"}}) {
        prompt.Clear();
        EXPECT_EQ(InsertPeakAt(ws, session, c.channel), 0);
        EXPECT_EQ(LastMessage(), c.message);
    }
    prompt.Clear();
    EXPECT_EQ(DeletePeakAt(ws, session, 1300), 0);
    EXPECT_EQ(LastMessage(), "There is no Peak at Channel 1300");
    EXPECT_EQ(ws.peaks.count, 3);
}

// In a region the user shaped, a peak that is not credible is never taken
// out unasked: the question comes as the fit's own, Yes, No or Abort.
TEST_F(RegionCommandsTest, AnEmptyPeakInAUserRegionIsRemovedOnlyWhenTheUserAgrees) {
    ws.params.PromptRemovePeak = 0;
    for (const int answer : {kAnswerNo, kAnswerYes}) {
        Build(2048, 100.0, {{800.0, 20000.0}});
        List({800.0, 820.0});  // nothing at 820
        NewSession();
        prompt.Clear();
        prompt.Queue(answer);
        SetRegionWidth(ws, session, 770, 850);
        ASSERT_FALSE(prompt.prompts().empty());
        const auto& asked = prompt.prompts().front();
        EXPECT_EQ(asked.text.rfind("Remove the Peak at 41", 0), 0u) << asked.text;
        EXPECT_EQ(asked.style, kYesNoCancel);
        EXPECT_EQ(asked.defaultButton, kAnswerYes);
        EXPECT_EQ(ws.peaks.count, answer == kAnswerYes ? 1 : 2);
    }
}

TEST_F(RegionCommandsTest, ClearingThePeaksLeavesNoRegion) {
    FitSpectrum();
    SetRegionWidth(ws, session, 760, 850);
    ClearPeaks(ws, session);
    EXPECT_EQ(ws.peaks.count, 0);
    EXPECT_FALSE(region().userRegion);
    EXPECT_EQ(region().peakCount, 0);
    EXPECT_FALSE(ws.fitProgress.open);
    EXPECT_EQ(ws.fitting.searchLowLimit, ws.params.SearchStart);
    prompt.Clear();
    EXPECT_EQ(RepeatFit(ws, session), 0);
    EXPECT_EQ(LastMessage(), "There are no Peaks in the new Region");
}

}  // namespace
}  // namespace corvalites
