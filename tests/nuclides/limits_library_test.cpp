// The limits section over a limit-of-detection library read from its file:
// which nuclides are passed over, the words written instead of a value, the
// nuclide's limit by type, decay correction, rounding, and the working lines
// of "LOD Diagnostic.txt".

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "library_fixture.h"
#include "limits_fixture.h"
#include "nuclides/limits_of_detection.h"

namespace corvalites {
namespace {

using testing::Add;
using testing::Nuclide;

// Line limits on the flat fixture (B = 1716.14 counts, efficiency 0.05, live
// time 1000 s), type 1, divided by the emission probability.
const double kLineGps = 1.645 * std::sqrt(1716.1432142857) / 0.05 / 1000.0;

struct LibraryLimitsTest : testing::LimitsTest {
    LibraryLimitsTest() {
        NuclideLibrary lib;
        lib.name = "lod.lib";
        Add(lib, Nuclide("Cs-137", 30.05f, 'Y'), {{661.657f, 0.851f, 0.002f}});
        // Its third line lies above the energy range (1023.5 keV).
        Add(lib, Nuclide("I-131", 8.0252f, 'D'),
            {{364.49f, 0.815f, 0.0f}, {636.99f, 0.0716f, 0.0f}, {1100.0f, 0.5f, 0.0f}});
        Add(lib, Nuclide("Co-60", 5.2711f, 'Y'), {{1173.228f, 0.9985f, 0.0f}});
        testing::PutLibrary(*this, "lod.lib", testing::Bytes(lib));
        ws.params.LODLib.set("lod.lib");
        ws.quant.decayIntervalMinutes = 0.0;
    }

    // Reads the file in binary so the "\r\n" line ends reach the comparison unchanged; the file
    // must match ws.quant.lodDiagnosticText byte for byte.
    std::string DiagnosticFile() const {
        std::ifstream in(ws.workingDir / "LOD Diagnostic.txt", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // A reported entry with a nonzero uncertainty counts as a found value. Setting
    // uncertaintyPercent to zero makes the entry a limit, which the run with a template keeps.
    void Report(const std::string& name) {
        ReportedNuclide r;
        r.name = name;
        r.uncertaintyPercent = 4.0;
        ws.quant.reported.push_back(r);
    }
};

// Returns 2 because only Cs-137 and I-131 get a limit. Each printed line limit is already divided
// by the emission probability. For example, 1.645 × sqrt(1716.14) / 0.05 / 1000 = 1.3629, and
// 1.3629 / 0.851 = 1.602 for Cs-137. The 1100 keV I-131 line gets no working line.
TEST_F(LibraryLimitsTest, WritesEveryWorkingLineAndFillsTheLimits) {
    ASSERT_EQ(ComputeLibraryLimits(ws), 2);
    const std::string expected =
        "Diagnostic LOD Report for Spectrum File :- flat.dat \r\n\r\n"
        "  Isotope     Peak     Limit  of       ------- Region -------\r\n"
        "   name      Energy    Detection     Start      Stop     Counts\r\n"
        "                                     653.0     670.0     1716.1  ( n=12, 2m=28 )\r\n"
        " Cs-137       661.7     1.602e+00\r\n"
        "                                     355.5     372.5     1716.1  ( n=12, 2m=28 )\r\n"
        " I-131        364.5     1.672e+00\r\n"
        "                                     628.0     645.0     1716.1  ( n=12, 2m=28 )\r\n"
        " I-131        637.0     1.904e+01\r\n"
        "     There were no lines for Co-60    within the analysis energy range\r\n";
    EXPECT_EQ(ws.quant.lodDiagnosticText, expected);
    EXPECT_EQ(DiagnosticFile(), expected);

    // Co-60 still gets an entry, in library order, holding its note and zero limits. Names are
    // padded to eight characters.
    ASSERT_EQ(ws.quant.limits.size(), 3u);
    const NuclideLimit& cs = ws.quant.limits[0];
    EXPECT_EQ(cs.name, "Cs-137  ");
    EXPECT_TRUE(cs.computed);
    EXPECT_EQ(cs.lineCount, 1);
    EXPECT_NEAR(cs.specificLimit, kLineGps / 0.851, 1e-6);
    EXPECT_NEAR(cs.decayCorrectedLimit, kLineGps / 0.851, 1e-6);
    // Type 1 takes the smallest line limit.
    const NuclideLimit& iodine = ws.quant.limits[1];
    // The 1100 keV line lies above 1023.5 keV, so only two lines count.
    EXPECT_EQ(iodine.lineCount, 2);
    EXPECT_NEAR(iodine.specificLimit, kLineGps / 0.815, 1e-6);
    const NuclideLimit& co = ws.quant.limits[2];
    EXPECT_FALSE(co.computed);
    EXPECT_EQ(co.note, "     There were no lines for Co-60    within the analysis energy range");
    EXPECT_EQ(co.specificLimit, 0.0);
}

// The flat spectrum gives the same continuum in every window, so the line limits differ only by
// emission probability. The 637 keV line (0.0716) therefore gives I-131's largest limit.
TEST_F(LibraryLimitsTest, LargestLineLimitForTypesTwoFourAndFive) {
    for (int type : {2, 4, 5}) {
        ws.params.LODType = static_cast<std::int16_t>(type);
        ComputeLibraryLimits(ws);
        const double counts = LimitCounts(type, 1716.1432142857, 0.0, 1.645, 10.0);
        EXPECT_NEAR(ws.quant.limits[1].specificLimit, counts / 0.05 / 1000.0 / 0.0716, 1e-4)
            << type;
    }
}

// One half-life doubles the decay-corrected limit, and a sample size of 2 halves the specific one.
// Cs-137, with a 30-year half-life, rises only slightly over about eight days.
TEST_F(LibraryLimitsTest, DecayCorrectionAndSampleSize) {
    ws.quant.decayIntervalMinutes = 8.0252 * 1440.0;  // one half-life of I-131
    ws.spectrum.info.SampleSize = 2.0f;
    ComputeLibraryLimits(ws);
    const NuclideLimit& iodine = ws.quant.limits[1];
    EXPECT_NEAR(iodine.specificLimit, kLineGps / 0.815 / 2.0, 1e-6);
    EXPECT_NEAR(iodine.decayCorrectedLimit, 2.0 * iodine.specificLimit, 1e-5);
    EXPECT_GT(ws.quant.limits[0].decayCorrectedLimit, ws.quant.limits[0].specificLimit);
}

// Twenty-one half-lives exceed the twenty allowed, so I-131 gets a note in place of a value and no
// working lines. Cs-137, at about 168 days, is still computed.
TEST_F(LibraryLimitsTest, TooOldASampleGetsWordsInsteadOfAValue) {
    ws.quant.decayIntervalMinutes = 21.0 * 8.0252 * 1440.0;
    ASSERT_EQ(ComputeLibraryLimits(ws), 1);  // Cs-137 only
    const NuclideLimit& iodine = ws.quant.limits[1];
    EXPECT_FALSE(iodine.computed);
    EXPECT_EQ(iodine.note, "     The Sample age is > 20 times the Halflife of I-131   ");
    EXPECT_NE(ws.quant.lodDiagnosticText.find(
                  "     The Sample age is > 20 times the Halflife of I-131   \r\n"),
              std::string::npos);
    EXPECT_EQ(ws.quant.lodDiagnosticText.find(" I-131       364.5"), std::string::npos);
}

TEST_F(LibraryLimitsTest, ReportedNuclidesArePassedOver) {
    Report("Cs-137 *");  // the flag in the eighth character
    ComputeLibraryLimits(ws);
    ASSERT_EQ(ws.quant.limits.size(), 2u);
    EXPECT_EQ(ws.quant.limits[0].name, "I-131   ");
    EXPECT_EQ(ws.quant.lodDiagnosticText.find("Cs-137"), std::string::npos);

    // With a template: kept when limits for found nuclides are wanted, or
    // when the entry is itself a limit (zero uncertainty).
    ws.params.LODForFound = 1;
    // Successive calls give 3, 2 and 3 entries, so each call rebuilds the limits list rather than
    // appending to it.
    ComputeLibraryLimits(ws, true);
    EXPECT_EQ(ws.quant.limits.size(), 3u);
    ws.params.LODForFound = 0;
    ComputeLibraryLimits(ws, true);
    EXPECT_EQ(ws.quant.limits.size(), 2u);
    ws.quant.reported[0].uncertaintyPercent = 0.0;
    ComputeLibraryLimits(ws, true);
    EXPECT_EQ(ws.quant.limits.size(), 3u);
}

// With a zero decay interval, the decay-corrected and specific limits are equal before rounding to
// two significant figures.
TEST_F(LibraryLimitsTest, RoundingKeepsTwoFigures) {
    ws.params.RoundActivities = 1;
    ComputeLibraryLimits(ws);
    EXPECT_NEAR(ws.quant.limits[0].specificLimit, 1.6, 1e-12);        // 1.6016
    EXPECT_NEAR(ws.quant.limits[1].decayCorrectedLimit, 1.7, 1e-12);  // 1.6723
}

// Replaces the fixture's library with one nuclide whose half-life is zero. Even a decay interval
// of 1e7 minutes leaves it computed, with its limit uncorrected.
TEST_F(LibraryLimitsTest, NuclideWithoutHalfLifeIsNotDecayCorrected) {
    NuclideLibrary lib;
    Add(lib, Nuclide("Odd", 0.0f, 'Q'), {{400.0f, 0.5f, 0.0f}});
    testing::PutLibrary(*this, "odd.lib", testing::Bytes(lib));
    ws.params.LODLib.set("odd.lib");
    ws.quant.decayIntervalMinutes = 1.0e7;
    ASSERT_EQ(ComputeLibraryLimits(ws), 1);
    const NuclideLimit& odd = ws.quant.limits[0];
    EXPECT_DOUBLE_EQ(odd.decayCorrectedLimit, odd.specificLimit);
    EXPECT_NE(ws.quant.lodDiagnosticText.find(
                  "     Odd has no Halflife, its limit is not decay corrected\r\n"),
              std::string::npos);
}

// Fails with -1 and an empty list, yet the file already begins with the header, so the header is
// written before the library is read. A prompt reports the failure.
TEST_F(LibraryLimitsTest, MissingLibraryFailsWithTheHeaderWritten) {
    ws.params.LODLib.set("absent.lib");
    EXPECT_EQ(ComputeLibraryLimits(ws), -1);
    EXPECT_TRUE(ws.quant.limits.empty());
    EXPECT_EQ(DiagnosticFile().rfind("Diagnostic LOD Report for Spectrum File :- flat.dat", 0), 0u);
    EXPECT_FALSE(prompt.prompts().empty());
}

}  // namespace
}  // namespace corvalites
