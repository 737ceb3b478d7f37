// Solving an interference set: the least squares passes, the rules that keep
// a set solvable, and the evaluation of the lines.

#include <cmath>

#include "activity_fixture.h"
#include "nuclides/activity_evaluation.h"
#include "nuclides/activity_solution.h"
#include "nuclides/set_reporting.h"

namespace corvalites {
namespace {

using testing::ActivityTest;

// Each case has one line at one peak, so the activity must be rate over yield, e.g. 1000 / 0.85 =
// 1176.47, whatever the weights. The relative uncertainty is s times the quadrature sum of u/y and
// the peak percentage over 100·sa: case one gives sqrt((0.002/0.85)² + 0.02²) = 0.02014, and case
// two gives 2·sqrt(5.5e-6 + (2/164.5)²) = 0.02477.
TEST(ActivitySolution, OneLineAtOnePeakGivesRateOverYieldWhateverTheWeights) {
    struct Case {
        double y, u, rate, peakUncert, s, sa;
        bool principalOnly;
    };
    for (const Case& c : {Case{0.85, 0.002, 1000.0, 2.0, 1.0, 1.0, false},
                          Case{0.85, 0.002, 1000.0, 2.0, 2.0, 1.645, false},
                          Case{0.036, 0.0, 5.0, 10.0, 1.96, 1.0, true},
                          Case{1.0, 0.05, 0.3, 45.0, 1.0, 2.0, false}}) {
        SetModel m = MakeSetModel(1, 1);
        m.rate[0] = c.rate;
        m.uncert[0] = c.peakUncert;
        m.yield[0] = c.y;
        m.yieldUncert[0] = c.u;
        // Row 0 is marked as the principal line only in the third case; -1 marks no principal row,
        // and the expected values are the same either way.
        m.principalRow[0] = c.principalOnly ? 0 : -1;
        EvaluationOptions o;
        // The first value is sa, which divides the peak percentage in the expected formula. The
        // second is s, which multiplies the whole uncertainty.
        o.solve = {c.sa, c.s, false};
        SolverWork work;
        std::vector<double> a, cov;
        ASSERT_TRUE(SolveFirstPass(m, o.solve, work, a));
        // The second pass reuses the SolverWork that the first pass filled, so the two passes are
        // called in this order.
        ASSERT_TRUE(SolveSecondPass(m, o.solve, work, cov));
        const auto e = EvaluateSet(m, a, cov, o);
        EXPECT_NEAR(e[0].activity, c.rate / c.y, 1e-9 * c.rate / c.y);
        const double expected =
            c.s * std::sqrt(std::pow(c.u / c.y, 2) + std::pow(c.peakUncert / (100.0 * c.sa), 2));
        EXPECT_NEAR(e[0].relativeUncert, expected, 1e-9) << c.y << " " << c.s;
        // A single line explains its whole peak, so its fraction is 1 and its misfit 0.
        EXPECT_NEAR(e[0].lines[0].fraction, 1.0, 1e-9);
        EXPECT_NEAR(e[0].lines[0].misfit, 0.0, 1e-6);
    }
}

// No uncertainties are set here, so any weight taken as one over their square would be infinite.
// The two lines agree (100/1 = 50/0.5), so the solve must still give A = 100 with a finite
// covariance.
TEST(ActivitySolution, ZeroUncertaintiesDoNotGiveInfiniteWeights) {
    SetModel m = MakeSetModel(2, 1);
    m.rate = {100.0, 50.0};
    m.yield = {1.0, 0.5};  // consistent: A = 100
    SolverWork work;
    std::vector<double> a, cov;
    // The empty braces give default solve options.
    ASSERT_TRUE(SolveFirstPass(m, {}, work, a));
    ASSERT_TRUE(SolveSecondPass(m, {}, work, cov));
    EXPECT_NEAR(a[0], 100.0, 1e-6);
    EXPECT_TRUE(std::isfinite(cov[0]));
}

TEST(ActivitySolution, LinearlyDependentNuclidesMakeTheSetSingular) {
    // The third nuclide's lines are the sum of the other two.
    SetModel m = MakeSetModel(3, 3);
    m.rate = {100.0, 200.0, 100.0};
    m.uncert = {2.0, 2.0, 2.0};
    // Rows are peaks and columns nuclides. Column 2 is column 0 plus column 1 in each row (0.5+0,
    // 0.5+0.5, 0+0.5), so the normal matrix is singular and the first pass reports failure.
    const double y[3][3] = {{0.5, 0.0, 0.5}, {0.5, 0.5, 1.0}, {0.0, 0.5, 0.5}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m.yield[m.Index(r, c)] = y[r][c];
    SolverWork work;
    std::vector<double> a;
    EXPECT_FALSE(SolveFirstPass(m, {}, work, a));
}

TEST(ActivitySolution, NegativeNuclideIsTheOneWithFewestPeaksThenLowerConfidence) {
    SetModel m = MakeSetModel(3, 3);
    // Column 0 has yields at all three rows; columns 1 and 2 get one row each below.
    for (int r = 0; r < 3; ++r) m.yield[m.Index(r, 0)] = 0.5;  // 3 peaks
    m.yield[m.Index(0, 1)] = 0.5;                              // 1 peak
    m.yield[m.Index(1, 2)] = 0.5;                              // 1 peak
    struct Case {
        std::vector<double> a;
        std::vector<float> confidence;
        std::vector<bool> exempt;
        int chosen;
    };
    // When all three are negative with equal confidence, column 1 wins as the first of the
    // one-peak columns. Lowering column 2's confidence to 0.8 makes it the choice. With only
    // column 0 negative, column 0 is chosen despite its three peaks, and with none negative the
    // result is -1. In the fourth case column 0 is expected, although column 1 is also negative
    // with one peak but has confidence 0.4, below the 0.5 passed last; column 2 is exempt and not
    // negative.
    for (const Case& c : {Case{{-1, -1, -1}, {1, 1, 1}, {false, false, false}, 1},
                          Case{{-1, -1, -1}, {1, 0.9f, 0.8f}, {false, false, false}, 2},
                          Case{{-1, 5, 5}, {1, 1, 1}, {false, false, false}, 0},
                          Case{{-1, -1, 0}, {1, 0.4f, 1}, {false, false, true}, 0},
                          Case{{1, 2, 3}, {1, 1, 1}, {false, false, false}, -1}}) {
        EXPECT_EQ(ChooseNegativeNuclide(m, c.a, c.confidence, c.exempt, 0.5f), c.chosen);
    }
}

TEST(ActivityEvaluation, PrincipalPeakClaimedByASinglePeakNuclideGivesTheActivityAlone) {
    // Column 0 has its principal line at peak 0 and another at peak 1;
    // column 1 has only peak 0.
    SetModel m = MakeSetModel(2, 2);
    // The rates and percent uncertainties are given per row, that is, per peak.
    m.rate = {60.0, 20.0};
    m.uncert = {2.0, 4.0};
    m.yield[m.Index(0, 0)] = 0.5;
    m.yieldUncert[m.Index(0, 0)] = 0.01;
    m.yield[m.Index(1, 0)] = 0.25;
    m.yield[m.Index(0, 1)] = 0.2;
    m.principalRow = {0, -1};
    EvaluationOptions o;
    // s is 2 here, so the expected uncertainty below is sqrt((2·0.01/0.5)² + (2·2)²·1e-4) =
    // sqrt(0.0016 + 0.0016) = 0.0566.
    o.solve = {1.0, 2.0, true};
    SolverWork work;
    std::vector<double> a, cov;
    ASSERT_TRUE(SolveFirstPass(m, o.solve, work, a));
    ASSERT_TRUE(SolveSecondPass(m, o.solve, work, cov));
    const auto e = EvaluateSet(m, a, cov, o);
    // 60 / 0.5 = 120. Peak 1 and column 1's share of peak 0 do not change the result.
    EXPECT_DOUBLE_EQ(e[0].activity, 60.0 / 0.5);
    // Its uncertainty comes from the principal line and the share it takes.
    const double f = e[0].lines[0].fraction;
    EXPECT_DOUBLE_EQ(f, 1.0);
    EXPECT_NEAR(e[0].relativeUncert,
                std::sqrt(std::pow(2.0 * 0.01 / 0.5, 2) + std::pow(2.0 * 2.0, 2) * 1e-4) / f,
                1e-12);
}

// Each line holds a misfit and its tolerance. Row 1 misses by 30 against 6, and row 2 misses by 90
// but within its tolerance of 120.
TEST(ActivityEvaluation, ConsistencyCheckNamesTheWorstPreciseLine) {
    NuclideEvaluation e;
    auto line = [](int row, double uncertainty, double misfit, double tolerance) {
        LineEvaluation l;
        l.row = row;
        l.uncertainty = uncertainty;
        l.misfit = misfit;
        l.tolerance = tolerance;
        return l;
    };
    e.lines = {line(0, 2.0, 5.0, 6.0), line(1, 2.0, 30.0, 6.0), line(2, 40.0, 90.0, 120.0)};
    // The returned value is the row of the failing line; -1 means no line fails.
    EXPECT_EQ(InconsistentRow({e}), 1);
    e.lines[1].misfit = 12.0;  // exactly twice the tolerance: passes
    EXPECT_EQ(InconsistentRow({e}), -1);
    e.lines[1].misfit = 30.0;
    // Misfit 30 is restored, so the check is skipped only because two lines remain.
    e.lines.pop_back();  // only two useful lines: not checked
    EXPECT_EQ(InconsistentRow({e}), -1);
}

// Peaks 1 and 2 with one nuclide each and one shared nuclide pair at peak 1.
struct SetFormingTest : ActivityTest {
    SetFormingTest() {
        // Four peaks at rate 10 and four one-line library nuclides. The tests choose which peaks
        // each identified nuclide claims through Identified.
        for (float e : {100.0f, 200.0f, 300.0f, 400.0f}) AddPeak(e, 10.0);
        for (const char* name : {"Aa", "Bb", "Cc", "Dd"}) AddNuclide(name, {{100.0f, 1.0f, 0.0f}});
    }
    // Checks FormInterferenceSet's return code against the expected one and hands back the set it
    // built.
    InterferenceSet Form(SetForming expected = SetForming::Formed) {
        InterferenceSet set;
        EXPECT_EQ(FormInterferenceSet(ws.quant, ws.peaks.count, set), expected);
        return set;
    }
    // Identified numbers nuclides from 1 (the list size after the push), so n-1 indexes the
    // vector.
    char Flag(int n) const { return ws.quant.identified[static_cast<std::size_t>(n - 1)].flag; }
    bool Dropped(int n) const {
        return ws.quant.identified[static_cast<std::size_t>(n - 1)].dropped;
    }
};

TEST_F(SetFormingTest, TwoNuclidesOnOnePeakAreUndeterminedAndTheWeakerGoes) {
    struct Case {
        float confidenceA, confidenceB;
        int kept;
    };
    // With 1.0 against 0.8, nuclide 1 stays, and with 0.7 against 0.9, nuclide 2 stays. In the tie
    // at 0.9, the later one, 2, is kept.
    for (const Case& c : {Case{1.0f, 0.8f, 1}, Case{0.7f, 0.9f, 2}, Case{0.9f, 0.9f, 2}}) {
        // The results are cleared so that each case numbers its nuclides from 1 again.
        ws.quant = {};
        Identified(0, {{1, 0.5f}}, c.confidenceA);
        Identified(1, {{1, 0.5f}}, c.confidenceB);
        const InterferenceSet set = Form();
        ASSERT_EQ(set.nuclides, std::vector<int>{c.kept}) << c.confidenceA;
        EXPECT_EQ(Flag(1), '?');
        EXPECT_EQ(Flag(2), '?');
        EXPECT_TRUE(Dropped(3 - c.kept));
    }
}

TEST_F(SetFormingTest, NuclideWithFewerPeaksIsDroppedAndSamePeaksLeaveOnlyTheFirst) {
    // A on peaks 1 and 2, B and C only on 1: three nuclides, two peaks.
    Identified(0, {{1, 0.5f}, {2, 0.5f}});
    Identified(1, {{1, 0.5f}}, 0.9f);
    Identified(2, {{1, 0.5f}}, 0.8f);
    // D on 3 and 4, E the same peaks: identical peaks, the later goes.
    Identified(3, {{3, 0.5f}, {4, 0.5f}});
    Identified(0, {{3, 0.2f}, {4, 0.2f}});
    InterferenceSet set = Form();
    // A and B stay with peaks 1 and 2. C ties B on peak 1 but has lower confidence, so it is
    // dropped.
    EXPECT_EQ(set.nuclides, (std::vector<int>{1, 2}));
    EXPECT_EQ(set.peaks, (std::vector<int>{1, 2}));
    EXPECT_TRUE(Dropped(3));
    EXPECT_EQ(std::string() + Flag(1) + Flag(2) + Flag(3), "???");
    for (LineAssignment& a : ws.quant.assignments)
        if (a.nuclide <= 2) a.pending = 0;  // reported
    // Only the still-pending assignments of nuclides 4 and 5 take part in this second set.
    set = Form();
    EXPECT_EQ(set.nuclides, std::vector<int>{4});
    EXPECT_EQ(std::string() + Flag(4) + Flag(5), "??");
    EXPECT_TRUE(Dropped(5));
}

TEST_F(SetFormingTest, SetGrowsThroughSharedPeaksAndStopsAtItsLimits) {
    Identified(0, {{1, 0.5f}, {2, 0.5f}});
    Identified(1, {{2, 0.5f}, {3, 0.5f}});
    Identified(2, {{4, 0.5f}});
    InterferenceSet set = Form();
    // A and B share peak 2, so they join one set over peaks 1 to 3. C, alone on peak 4, is left
    // out.
    EXPECT_EQ(set.nuclides, (std::vector<int>{1, 2}));
    EXPECT_EQ(set.peaks, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(set.cell[1][0], 2);  // nuclide 1's second assignment
    // Cells hold 1-based positions in the assignment list: position 3 is nuclide 2's first line,
    // at peak 2.
    EXPECT_EQ(set.cell[1][1], 3);

    ws.quant = {};
    // One nuclide more than kSetNuclideLimit, all on peak 1, is refused as TooBig.
    for (int n = 0; n < kSetNuclideLimit + 1; ++n) Identified(0, {{1, 0.5f}});
    Form(SetForming::TooBig);

    // Rows are not limited below the peak list: two nuclides whose many weak
    // lines share one peak make a set of 299 peaks.
    ws.quant = {};
    while (ws.peaks.count < 299) AddPeak(500.0f + static_cast<float>(ws.peaks.count), 10.0);
    // The first nuclide's lines cover peaks 1 to 150 and the second's cover peaks 150 to 299, so
    // they share only peak 150.
    for (const int first : {1, 150}) {
        // The empty list leaves the assignments to be pushed by hand, 150 for each nuclide.
        const int n = Identified(first == 1 ? 0 : 1, {});
        for (int peak = first; peak < first + 150; ++peak) {
            LineAssignment a;
            a.nuclide = n;
            a.peak = peak;
            a.emission = 0.01f;
            ws.quant.assignments.push_back(a);
        }
    }
    set = Form();
    EXPECT_EQ(set.peaks.size(), 299u);
    EXPECT_EQ(set.nuclides.size(), 2u);
}

TEST_F(ActivityTest, MisfitOfAHundredAndFiftyPercentFlagsTheLineAndTheNuclide) {
    // A's only line shares peak 1 with B; the activities given explain 150 %
    // of the peak by A alone. All of A's lines are inconsistent, so A gets
    // '!' whatever flag it had before.
    AddPeak(100.0f, 100.0, 2.0f);
    AddPeak(200.0f, 50.0, 2.0f);
    AddNuclide("Aa", {{100.0f, 1.0f, 0.0f}});
    AddNuclide("Bb", {{100.0f, 0.5f, 0.0f}, {200.0f, 0.5f, 0.0f}});
    for (char before : {kFlagNone, kFlagUndetermined}) {
        ws.quant = QuantitativeResults{};
        Identified(0, {{1, 1.0f}});
        Identified(1, {{1, 0.5f}, {2, 0.5f}});
        ws.quant.identified[0].flag = before;
        InterferenceSet set;
        ASSERT_EQ(FormInterferenceSet(ws.quant, ws.peaks.count, set), SetForming::Formed);
        AnalysisWork work = StartAnalysisWork(ws);
        // The vector is sized one past the two peaks.
        ws.quant.peakAttribution.assign(3, -1);
        const SetModel m = BuildSetModel(ws, work, set);
        const EvaluationOptions o = EvaluationOptionsFor(ws);
        // A is given 150 and B 0, with a 2×2 identity covariance stored row by row. A's line then
        // explains 150 of peak 1's rate of 100: fraction 1.5 and misfit 50.
        const auto e = EvaluateSet(m, {150.0, 0.0}, {1.0, 0.0, 0.0, 1.0}, o);
        ASSERT_EQ(e[0].lines.size(), 1u);
        EXPECT_NEAR(e[0].lines[0].fraction, 1.5, 1e-9);
        EXPECT_NEAR(e[0].lines[0].misfit, 50.0, 1e-9);
        EXPECT_NEAR(e[0].lines[0].tolerance, 6.0, 1e-9);
        ReportSet(ws, work, set, e);
        EXPECT_EQ(ws.quant.identified[0].flag, '!') << "before: '" << before << "'";
        ASSERT_FALSE(ws.quant.reported.empty());
        EXPECT_EQ(ws.quant.reported[0].flag, '!') << "before: '" << before << "'";
        // The activity report's row for peak 1 must show the '!' flag.
        EXPECT_NE(ws.quant.activityText.find("   1   100.00   100.00   0.00  100.00     150.0 "
                                             "!   1.0000e+02    2.0  Bb     \r\n"),
                  std::string::npos)
            << ws.quant.activityText;
    }
}

}  // namespace
}  // namespace corvalites
