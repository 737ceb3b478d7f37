// Scoring of an analysis against a reference list, on small hand-made lists
// whose z values are worked out by hand.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "peaks/peak_list_file.h"
#include "reports/peak_fit_report.h"
#include "scoring/peak_scoring.h"
#include "support/shell_fixture.h"

namespace corvalites::scoring {
namespace {

// Builds an analysis peak with only the fields scoring reads; its default FWHM of 1.2 keV lets a
// match reach 0.6 keV by half the FWHM.
FoundPeak Found(double energy, double area, double areaUncert, double fwhm = 1.2) {
    FoundPeak f;
    f.energy = energy;
    f.area = area;
    f.areaUncert = areaUncert;
    f.fwhm = fwhm;
    return f;
}

// Builds a reference peak that by default has no gross counts, has a 0.1 keV energy uncertainty
// and takes part in the score.
ReferencePeak Reference(double energy, double area, double areaUncert, double gross = 0.0,
                        double energyUncert = 0.1, bool use = true) {
    ReferencePeak r;
    r.energy = energy;
    r.energyUncert = energyUncert;
    r.area = area;
    r.areaUncert = areaUncert;
    r.gross = gross;
    r.use = use;
    return r;
}

TEST(PeakScoring, EveryGroupScoresItsOwnZ) {
    const std::vector<ReferencePeak> reference = {
        Reference(90.0, 5000, 50),                 // below 100 keV: not scored
        Reference(200.0, 10000, 50),               // large, matched
        Reference(300.0, 100, 20, 1000),           // small on a high continuum
        Reference(400.0, 100, 20, 200),            // small on a low continuum, missed
        Reference(511.0, 3000, 30),                // annihilation
        Reference(600.0, 400, 20, 0, 0.1, false),  // not used: its match is no false hit
        Reference(800.0, 900, 30, 0, 0.5),         // matched through the energy uncertainties
    };
    const std::vector<FoundPeak> found = {
        Found(90.2, 4000, 100),  // below 100 keV
        Found(200.3, 10100, 100),   Found(299.9, 80, 30), Found(511.4, 3300, 60, 2.5),
        Found(600.1, 380, 30),      Found(700.0, 50, 25),  // false hit
        Found(800.9, 840, 40, 1.0),
    };
    // Each found peak goes to at most one reference; the 90 keV pair and the unused 600 keV
    // reference with its match land in no group.
    const Score s = ScorePeaks(reference, found);

    EXPECT_EQ(s[PeakGroup::Large].count, 2);
    // The 200 keV match is 100 counts over, with a combined uncertainty of hypot(100, 50) = 111.8,
    // so z = 0.894.
    const double zLarge = 100.0 / std::hypot(100.0, 50.0);
    // The 800 keV match is 0.9 keV off: that is beyond half its 1.0 keV FWHM but within twice the
    // 0.5 keV energy uncertainty, and its z is -60 / 50 = -1.2.
    const double zEnergy = -60.0 / std::hypot(40.0, 30.0);
    EXPECT_NEAR(s[PeakGroup::Large].ReducedChiSquare(), (zLarge * zLarge + zEnergy * zEnergy) / 2,
                1e-12);
    EXPECT_EQ(s[PeakGroup::SmallHigh].count, 1);
    // 80 against 100, with hypot(30, 20) = 36.06, gives z = -0.555.
    EXPECT_NEAR(s[PeakGroup::SmallHigh].sumSquares, std::pow(-20.0 / std::hypot(30.0, 20.0), 2),
                1e-12);
    // The 400 keV reference found nothing, so it scores as a miss and not in this group.
    EXPECT_EQ(s[PeakGroup::SmallLow].count, 0);
    EXPECT_EQ(s[PeakGroup::Annihilation].count, 1);
    // 511.4 is 0.4 keV off, beyond the 0.2 keV of the energy test but within half of its 2.5 keV
    // FWHM.
    EXPECT_NEAR(s[PeakGroup::Annihilation].sumSquares, std::pow(300.0 / std::hypot(60.0, 30.0), 2),
                1e-12);
    EXPECT_EQ(s[PeakGroup::Miss].count, 1);
    // The miss scores its area of 100 over sqrt(20) * 20, giving z = 1.118.
    EXPECT_NEAR(s[PeakGroup::Miss].sumSquares, std::pow(100.0 / (std::sqrt(20.0) * 20.0), 2),
                1e-12);
    EXPECT_EQ(s[PeakGroup::FalseHit].count, 1);
    // The 700 keV false hit is its area over its uncertainty, 50 / 25 = 2, squared 4.
    EXPECT_NEAR(s[PeakGroup::FalseHit].sumSquares, 4.0, 1e-12);

    EXPECT_EQ(s.total.count, 6);
    double sum = 0.0;
    for (const auto& g : s.groups) sum += g.sumSquares;
    EXPECT_NEAR(s.total.ReducedChiSquare(), sum / 6, 1e-12);
}

TEST(PeakScoring, MatchingIsOneToOneNearestFirstAndStrict) {
    struct Case {
        const char* name;
        double foundEnergy;
        double fwhm;
        bool matched;
    };
    // Reference at 1000.00 keV with dE 0.1: the energy test allows 0.2 keV,
    // half the FWHM may allow more; both bounds are strict.
    const Case cases[] = {
        {"inside the energy uncertainty", 1000.19, 0.1, true},
        {"on the energy uncertainty", 1000.2, 0.1, false},
        {"inside half the FWHM", 999.4, 1.3, true},
        {"on half the FWHM", 1000.5, 1.0, false},
        {"far off", 1003.0, 2.0, false},
    };
    // Equal areas and uncertainties make a matched z zero, so only the counts tell which way a
    // case went. 999.4 is 0.6 keV off against half of 1.3, which is 0.65; 1000.5 sits exactly at
    // half of 1.0 and stays unmatched.
    for (const Case& c : cases) {
        const Score s =
            ScorePeaks({Reference(1000.0, 500, 25)}, {Found(c.foundEnergy, 500, 25, c.fwhm)});
        EXPECT_EQ(s[PeakGroup::Large].count, c.matched ? 1 : 0) << c.name;
        EXPECT_EQ(s[PeakGroup::Miss].count, c.matched ? 0 : 1) << c.name;
        EXPECT_EQ(s[PeakGroup::FalseHit].count, c.matched ? 0 : 1) << c.name;
    }

    // Two found peaks near one reference: the nearer one is the match, the
    // other a false hit, whatever their order in the list.
    const Score s =
        ScorePeaks({Reference(1000.0, 500, 25)}, {Found(1000.4, 900, 30), Found(999.9, 500, 25)});
    // 999.9 is 0.1 keV off and 1000.4 is 0.4 keV off, both inside half the default FWHM; the
    // nearer one takes the reference, and its z is 0.
    ASSERT_EQ(s[PeakGroup::Large].count, 1);
    EXPECT_NEAR(s[PeakGroup::Large].sumSquares, 0.0, 1e-12);
    EXPECT_EQ(s[PeakGroup::FalseHit].count, 1);
    // The leftover peak scores z = 900 / 30 = 30 as a false hit, squared 900.
    EXPECT_NEAR(s[PeakGroup::FalseHit].sumSquares, 900.0, 1e-9);
}

TEST(PeakScoring, ZeroUncertaintiesScoreZeroNotInfinity) {
    // 300 and 700 keV never match, giving one miss and one false hit; with both uncertainties
    // zero, each adds a z of 0.
    const Score s = ScorePeaks({Reference(300.0, 100, 0)}, {Found(700.0, 50, 0)});
    EXPECT_EQ(s.total.count, 2);
    EXPECT_EQ(s.total.sumSquares, 0.0);
}

TEST(PeakScoring, ReferenceListParsesAndRefusesBadLines) {
    std::string error;
    const auto list = ParseReferenceList(
        "# energy dE area dA flag\r\n 106.69  0.14   101  24.50 1\r\n\r\n 511.00 0.10 3548 21.25 "
        "0\n",
        &error);
    // The '#' line and the empty line are skipped and CRLF endings are accepted; flag 1 marks a
    // peak used, 0 not.
    ASSERT_EQ(list.size(), 2u) << error;
    EXPECT_DOUBLE_EQ(list[0].energy, 106.69);
    EXPECT_DOUBLE_EQ(list[0].energyUncert, 0.14);
    EXPECT_DOUBLE_EQ(list[0].area, 101);
    EXPECT_DOUBLE_EQ(list[0].areaUncert, 24.5);
    EXPECT_TRUE(list[0].use);
    EXPECT_FALSE(list[1].use);

    // Too few fields, a word for a number, a negative area on the second line and a sixth field
    // each refuse the whole list, and the message names a line.
    for (const char* bad : {"106.69 0.14 101 24.50\n", "106.69 0.14 101 x 1\n",
                            "1 2 3 4 5\n106.69 0.14 -101 24.5 1\n", "1 2 3 4 5 6\n"}) {
        error.clear();
        EXPECT_TRUE(ParseReferenceList(bad, &error).empty()) << bad;
        EXPECT_NE(error.find("line"), std::string::npos) << bad;
    }
}

// Our own "Peak Database.csv" and "Peak data.bin" read back: a peak that
// kept no area is not in them, and uncertainties come back at one sigma.
TEST(PeakScoring, ReadsOurPeakDatabaseAndPeakList) {
    testing::ShellFixture f;
    Workspace& ws = f.ws;
    ws.spectrum.info.NumChannels = 4096;
    ws.spectrum.calibration.energyTerms = 2.0f;
    ws.spectrum.calibration.energyCoeff = {1.0f, 0.5f, 0.0f};
    ws.spectrum.fileName = "TEST.CHN";
    ws.peaks.count = 3;
    const float centroids[] = {400.0f, 1021.0f, 2000.0f};
    const float uncert[] = {4.0f, 0.0f, 12.5f};  // the second kept no area
    for (int i = 1; i <= 3; ++i) {
        PeakRecord& p = ws.peaks[i];
        p.centroid = centroids[i - 1];
        p.fitted = 1;
        p.netArea = 2500.0f * i;
        p.netAreaUncert = uncert[i - 1];
        p.fwhm = 1.25f;
    }
    std::string error;
    // The CSV text and the binary list must give the same two peaks; the peak with zero
    // uncertainty is dropped from both.
    const auto csv = ParsePeakDatabase(PeakDatabaseText(ws), 2.0, &error);
    // The binary list holds channels, so the lambda applies the same 1 + 0.5 c calibration:
    // channel 400 gives 201 keV and channel 2000 gives 1001 keV.
    const auto bin = ParsePeakListFile(
        EncodePeakListFile(ws.peaks, ws.spectrum.fileName), [](double c) { return 1.0 + 0.5 * c; },
        2.0, &error);
    for (const auto* list : {&csv, &bin}) {
        ASSERT_EQ(list->size(), 2u) << error;
        EXPECT_EQ((*list)[0].number, 1);
        EXPECT_NEAR((*list)[0].energy, 201.0, 0.05);
        EXPECT_NEAR((*list)[0].area, 2500.0, 0.5);
        // The stored 4.0 is taken as per cent of the 2500 area, which is 100 counts, then divided
        // by the 2.0 given to both parsers, giving 50.
        EXPECT_NEAR((*list)[0].areaUncert, 2500.0 * 0.04 / 2.0, 0.01);
        EXPECT_NEAR((*list)[0].fwhm, 1.25, 0.005);
        EXPECT_EQ((*list)[1].number, 3);
        EXPECT_NEAR((*list)[1].energy, 1001.0, 0.05);
        // 7500 * 0.125 / 2 = 468.75.
        EXPECT_NEAR((*list)[1].areaUncert, 7500.0 * 0.125 / 2.0, 0.5);
    }

    error.clear();
    // The third line has a word where a number goes, and the error names that line.
    EXPECT_TRUE(
        ParsePeakDatabase("\"a\",\"b\"\r\nheads\r\n  1,200.0,5.0,oops\r\n", 1.0, &error).empty());
    EXPECT_NE(error.find("line 3"), std::string::npos);
    auto image = EncodePeakListFile(ws.peaks, ws.spectrum.fileName);
    // Cutting one byte off the encoded file makes the reader refuse all of it.
    image.resize(image.size() - 1);
    EXPECT_TRUE(ParsePeakListFile(
                    image, [](double c) { return c; }, 1.0, &error)
                    .empty());
    EXPECT_EQ(error, "the peak list file is short");
}

TEST(PeakScoring, GrossCountsStayInsideTheSpectrum) {
    const std::vector<double> counts = {1, 2, 3, 4, 5};
    // As the cases read, the second argument is a centre channel and the third a half-width, with
    // both ends included. So 2 ± 1 sums channels 1 to 3, 2 + 3 + 4 = 9, while 2.5 ± 1 covers only
    // channels 2 and 3, giving 7.
    EXPECT_DOUBLE_EQ(GrossCounts(counts, 2.0, 1.0), 9.0);
    EXPECT_DOUBLE_EQ(GrossCounts(counts, 2.5, 1.0), 7.0);
    // A window wider than the spectrum sums all five channels, while a window wholly before or
    // after it, or an empty spectrum, gives 0.
    EXPECT_DOUBLE_EQ(GrossCounts(counts, 0.0, 10.0), 15.0);
    EXPECT_DOUBLE_EQ(GrossCounts(counts, -20.0, 1.0), 0.0);
    EXPECT_DOUBLE_EQ(GrossCounts(counts, 9.0, 2.0), 0.0);
    EXPECT_DOUBLE_EQ(GrossCounts({}, 1.0, 1.0), 0.0);
}

}  // namespace
}  // namespace corvalites::scoring
