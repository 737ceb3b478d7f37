// The unidentified peaks section of the activity report byte for byte: the
// table, the possible nuclides with their 32-character cap, escape and sum
// peak hints; and the significant unidentified peak check.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "reports/unidentified_peaks.h"
#include "support/shell_fixture.h"
#include "workspace/nuclide_library.h"

namespace corvalites {
namespace {

// These are the exact bytes that open the table whenever an unidentified peak is listed; the blank
// lines hold one space.
const std::string kHeading =
    "\r\nThe following Peak/s were unidentified :-\r\n \r\n"
    " Peak  Peak    Gammas   Uncertainty   Possible Nuclide/s\r\n"
    "Number Energy  per second    (%)\r\n \r\n";
// Indent ahead of the parenthesised parent names under a sum peak hint.
const std::string kNames = std::string(50, ' ');
// Indent and label ahead of the two parent rates under a sum peak hint.
const std::string kRates = std::string(30, ' ') + "Gammas per second:- ";

// Peaks are added in ascending energy; without an energy calibration the
// energy is the centroid channel. Energy tolerance base 1 keV:
// tol(E) = 0.5 + 0.0005 E.
struct UnidentifiedFixture : testing::ShellFixture {
    UnidentifiedFixture() {
        ws.params.EnergyTol = 1.0f;
        // There is one attribution per peak slot, where -1 means no nuclide. Tests store a library
        // index at a peak's number to name a sum peak parent.
        ws.quant.peakAttribution.assign(kPeakListRoom, -1);
    }

    // Returns the peak's 1-based number. netAreaUncert copies the uncertainty because a zero there
    // marks a peak removed by background subtraction.
    int AddPeak(float energy, float rate, bool identified = false, float uncert = 5.0f) {
        const int n = ++ws.peaks.count;
        PeakRecord& p = ws.peaks[n];
        p.centroid = energy;
        p.gammasPerSecond = rate;
        p.gammasPerSecondUncert = uncert;
        p.netAreaUncert = uncert;
        p.fitted = 1;
        p.unidentified = !identified;
        return n;
    }

    int AddNuclide(const std::string& name, std::vector<StagedLine> lines) {
        NuclideRecord record;
        SetNuclideName(record, name);
        AppendNuclide(ws.library, record, lines);
        // The appended nuclide is the last one, so its library index is the count less one.
        return ws.library.nuclideCount() - 1;
    }

    // Clearing first leaves only this section in the result.
    std::string Section() {
        ws.quant.activityText.clear();
        WriteUnidentifiedPeaks(ws);
        return ws.quant.activityText;
    }
};

TEST(UnidentifiedPeaks, AllIdentifiedOrAbsentGivesTheOneLine) {
    UnidentifiedFixture f;
    f.AddPeak(661.7f, 10.0f, true);
    // A peak removed by background subtraction has no uncertainty: not present.
    const int removed = f.AddPeak(1460.8f, 1.0f);
    f.ws.peaks[removed].netAreaUncert = 0.0f;
    // The only unidentified peak is the removed one, so the single line is appended after the
    // seeded text rather than replacing it.
    f.ws.quant.activityText = "before";
    WriteUnidentifiedPeaks(f.ws);
    EXPECT_EQ(f.ws.quant.activityText, "before\r\n All Peaks were identified.\r\n");
}

TEST(UnidentifiedPeaks, NothingAfterATooBigInterferenceMatrix) {
    UnidentifiedFixture f;
    f.AddPeak(438.8f, 1.0f);
    // With the matrix flagged too big, nothing is written, not even the heading.
    f.ws.quant.matrixTooBig = true;
    EXPECT_EQ(f.Section(), "");
}

TEST(UnidentifiedPeaks, DoubleEscapeOfTheStrongPotassiumLine) {
    UnidentifiedFixture f;
    // 1460.8 - 1022 = 438.8 keV, and the parent is 20 times stronger, so the double escape hint
    // follows the row.
    f.AddPeak(438.8f, 1.0f);
    f.AddPeak(1460.8f, 20.0f, true);
    EXPECT_EQ(f.Section(),
              kHeading +
                  "   1   438.80   1.0000e+00    5.00   \r\n"
                  "    This could be the Double Escape Peak from the Peak at 1460.8 keV.\r\n\r\n");
}

TEST(UnidentifiedPeaks, EscapeHintsNeedAStrongHardParentInsideTheWindow) {
    struct Case {
        const char* what;
        float low, high, highRate;
        std::string hint;
    };
    const std::string single =
        "    This could be the Escape Peak from the Peak at 1460.8 keV.\r\n\r\n";
    // 0.75 tol(949.8) = 0.731 keV.
    const std::vector<Case> cases = {
        {"single escape", 949.8f, 1460.8f, 20.0f, single},
        {"just inside the window", 949.1f, 1460.8f, 20.0f, single},
        {"just outside the window", 949.0f, 1460.8f, 20.0f, ""},
        {"parent only 10 times stronger", 949.8f, 1460.8f, 10.0f, ""},
        {"parent not above 1100 keV", 589.0f, 1100.0f, 100.0f, ""},
    };
    // For a single escape, 1460.8 - 511 = 949.8. 949.1 is 0.7 keV off and inside the 0.731 keV
    // window, while 949.0 is 0.8 off and outside. The parent must be more than 10 times stronger.
    // 589.0 pairs with a parent at exactly 1100 keV, which is not above it.
    for (const Case& c : cases) {
        UnidentifiedFixture f;
        f.AddPeak(c.low, 1.0f);
        f.AddPeak(c.high, c.highRate, true);
        const std::string text = f.Section();
        ASSERT_EQ(text.rfind(kHeading, 0), 0u) << c.what;
        // The first row after the heading is skipped, so only the hint, or nothing, is compared.
        const std::size_t end = text.find("\r\n", kHeading.size()) + 2;
        EXPECT_EQ(text.substr(end), c.hint) << c.what;
    }
}

TEST(UnidentifiedPeaks, EscapeTestsRunFromTheHighestPeakAndStopAtTheFirstDoubleEscape) {
    UnidentifiedFixture f;
    f.AddPeak(1000.0f, 1.0f);
    f.AddPeak(1511.0f, 50.0f, true);  // 1511 - 511 = 1000: escape
    f.AddPeak(2022.0f, 50.0f, true);  // 2022 - 1022 = 1000: double escape, stops
    f.AddPeak(3000.0f, 50.0f, true);  // tested first, no match
    const std::string text = f.Section();
    EXPECT_NE(text.find("Double Escape Peak from the Peak at 2022.0 keV"), std::string::npos);
    EXPECT_EQ(text.find("1511.0"), std::string::npos);
}

TEST(UnidentifiedPeaks, SumPeakOfTheCobaltCascadeWithBothNames) {
    UnidentifiedFixture f;
    const int co60 =
        f.AddNuclide("Co-60", {{1173.2f, 0.9985f, 0.0003f}, {1332.5f, 0.9998f, 0.0001f}});
    // 1173.2 + 1332.5 = 2505.7 keV. Both parents are attributed to Co-60, so each name fills a
    // parenthesised six-character slot.
    const int a = f.AddPeak(1173.2f, 100.0f, true);
    const int b = f.AddPeak(1332.5f, 100.0f, true);
    f.AddPeak(2505.7f, 1.0f);
    f.ws.quant.peakAttribution[a] = co60;
    f.ws.quant.peakAttribution[b] = co60;
    EXPECT_EQ(
        f.Section(),
        kHeading +
            "   3  2505.70   1.0000e+00    5.00   \r\n"
            "    This could be the Sum Peak from the Peaks at 1173.2 keV. and 1332.5 keV.\r\n" +
            kNames + "( Co-60  )      ( Co-60  )\r\n" + kRates + " 1.00e+02  and   1.00e+02\r\n");
}

TEST(UnidentifiedPeaks, SumPeakNamesAndWeakerPairs) {
    // One parent attributed: its name and blanks for the other. A second pair
    // whose product is under 0.3 of the largest is not offered.
    UnidentifiedFixture f;
    const int cs = f.AddNuclide("Cs-137", {{661.7f, 0.851f, 0.002f}});
    // Two pairs sum to 2505.7. 1173.2 with 1332.5 gives 100 x 100 = 10000, and 1000.0 with 1505.7
    // gives 4 x 4 = 16, far under 0.3 of 10000.
    f.AddPeak(1000.0f, 4.0f);
    const int a = f.AddPeak(1173.2f, 100.0f, true);
    f.AddPeak(1332.5f, 100.0f);
    f.AddPeak(1505.7f, 4.0f);
    f.AddPeak(2505.7f, 1.0f);
    // Only the 1173.2 peak carries a name. The unidentified 1332.5 parent still counts, with
    // blanks in its slot.
    f.ws.quant.peakAttribution[a] = cs;
    const std::string text = f.Section();
    const std::string hint =
        "   5  2505.70   1.0000e+00    5.00   \r\n"
        "    This could be the Sum Peak from the Peaks at 1173.2 keV. and 1332.5 keV.\r\n" +
        kNames + "( Cs-137 )      (        )\r\n" + kRates + " 1.00e+02  and   1.00e+02\r\n";
    ASSERT_GE(text.size(), hint.size());
    // Comparing the tail checks the last row and its hint without restating the earlier rows.
    EXPECT_EQ(text.substr(text.size() - hint.size()), hint);
    EXPECT_EQ(text.find("1505.7 keV"), std::string::npos);
}

TEST(UnidentifiedPeaks, SumPeakOfOneLineWithItselfWithoutNames) {
    UnidentifiedFixture f;
    f.AddPeak(661.7f, 50.0f, true);
    // 1323.4 is twice 661.7, so the line is summed with itself, and with no attribution there is
    // no name line.
    f.AddPeak(1323.4f, 2.0f);
    const std::string text = f.Section();
    EXPECT_NE(text.find("    This could be the Sum Peak from the Peaks at  661.7 keV. and  661.7 "
                        "keV.\r\n" +
                        kRates + " 5.00e+01  and   5.00e+01\r\n"),
              std::string::npos);
    EXPECT_EQ(text.find("( "), std::string::npos);
}

TEST(UnidentifiedPeaks, PossibleNuclidesFollowTheLibraryAndStopAt32Characters) {
    UnidentifiedFixture f;
    // tol(1000) = 1 keV: lines strictly within 1000 +- 1.5 keV match.
    f.AddNuclide("Aa-1", {{1001.4f, 0.5f, 0.0f}});
    f.AddNuclide("Bb-2", {{998.4f, 0.5f, 0.0f}});                          // outside the window
    f.AddNuclide("Cc-3", {{200.0f, 0.9f, 0.0f}, {1000.0f, 0.05f, 0.0f}});  // weak, not reported
    const int reported = f.AddNuclide("Dd-4", {{200.0f, 0.9f, 0.0f}, {1000.0f, 0.05f, 0.0f}});
    f.AddNuclide("Ee-5", {{999.0f, 0.5f, 0.0f}, {1000.5f, 0.4f, 0.0f}});  // one name per line
    f.AddNuclide("Ff-6", {{1000.0f, 0.5f, 0.0f}});                        // does not fit any more
    ReportedNuclide r;
    r.libraryIndex = reported;
    f.ws.quant.reported.push_back(r);
    f.AddPeak(1000.0f, 2.5f, false, 12.5f);
    EXPECT_EQ(
        f.Section(),
        kHeading + "   1  1000.00   2.5000e+00   12.50   Aa-1    Dd-4    Ee-5    Ee-5    \r\n");

    // A short list is not padded.
    UnidentifiedFixture g;
    // 661.66 is 0.34 keV from 662.0, inside the window, and the lone name keeps its 8-character
    // slot.
    g.AddNuclide("Cs-137", {{661.66f, 0.851f, 0.0f}});
    g.AddPeak(662.0f, 3.0f);
    EXPECT_EQ(g.Section(), kHeading + "   1   662.00   3.0000e+00    5.00   Cs-137  \r\n");
}

TEST(UnidentifiedPeaks, NonFiniteRatesAreNotPrinted) {
    UnidentifiedFixture f;
    // A NaN rate is written as n/a rather than printf's nan.
    f.AddPeak(300.0f, std::nanf(""));
    const std::string text = f.Section();
    EXPECT_EQ(text.find("nan"), std::string::npos);
    EXPECT_NE(text.find("n/a"), std::string::npos);
}

TEST(SignificantUnidentifiedPeaks, FittedPresentUnidentifiedAndUnder30Percent) {
    struct Case {
        const char* what;
        int fitted;
        float uncert;
        bool identified;
        bool significant;
    };
    // A peak is significant only when it is fitted and unidentified and has a nonzero uncertainty
    // below 30 %. 29.9 passes and 30.0 fails.
    const std::vector<Case> cases = {
        {"significant", 1, 29.9f, false, true},
        {"30 % is not under 30 %", 1, 30.0f, false, false},
        {"not fitted", 0, 5.0f, false, false},
        {"identified", 1, 5.0f, true, false},
        {"removed by background subtraction", 1, 0.0f, false, false},
    };
    for (const Case& c : cases) {
        UnidentifiedFixture f;
        const int n = f.AddPeak(500.0f, 1.0f, c.identified, c.uncert);
        f.ws.peaks[n].fitted = c.fitted;
        // The return value, the workspace flag and the peak's own mark must agree.
        EXPECT_EQ(MarkSignificantUnidentifiedPeaks(f.ws), c.significant) << c.what;
        EXPECT_EQ(f.ws.quant.significantUnidentified, c.significant) << c.what;
        EXPECT_EQ(f.ws.peaks[n].significantUnidentified, c.significant) << c.what;
    }
}

TEST(SignificantUnidentifiedPeaks, ANewCheckClearsStaleMarks) {
    UnidentifiedFixture f;
    const int a = f.AddPeak(500.0f, 1.0f);
    // At 50 % uncertainty peak b stays unmarked, while peak a alone makes the check true.
    const int b = f.AddPeak(600.0f, 1.0f, false, 50.0f);
    ASSERT_TRUE(MarkSignificantUnidentifiedPeaks(f.ws));
    EXPECT_TRUE(f.ws.peaks[a].significantUnidentified);
    EXPECT_FALSE(f.ws.peaks[b].significantUnidentified);

    // Once peak a is identified, a new check must clear its old mark and the workspace flag.
    f.ws.peaks[a].unidentified = false;
    EXPECT_FALSE(MarkSignificantUnidentifiedPeaks(f.ws));
    EXPECT_FALSE(f.ws.peaks[a].significantUnidentified);
    EXPECT_FALSE(f.ws.quant.significantUnidentified);
}

}  // namespace
}  // namespace corvalites
