// Scoring against a simulator's truth: the truth file and results document
// readers, the expected peaks, and the peak and nuclide scores on small
// hand-made cases whose figures are worked out by hand.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "scoring/results_json.h"
#include "scoring/truth_list.h"
#include "scoring/truth_scoring.h"

namespace corvalites::scoring {
namespace {

const char* const kTruth =
    "record,source,kind,energy_keV,channel,fwhm_keV,net_area\n"
    "peak,Ra-226,full-energy,609.312,1664.240,1.428,2605.92\n"
    "peak,\"background Bi-214\",full-energy,609.312,1664.240,1.428,100\n"
    "peak,Ra-226,single-escape,609.288,1664.175,1.428,1.12618\n"
    "peak,Cs-137,backscatter,184.323,503.068,34.742,18.0479\n"
    "peak,background annihilation,annihilation,511.000,1395.628,2.700,300\r\n"
    "\n"
    "record,nuclide,reference_Bq,reference_date,sample_Bq,sample_date,half_life_s\n"
    "nuclide,Cs-137,25,4-Mar-2024 09:15,24.5,4-Mar-2024 09:15,9.473e+08\n"
    "nuclide,\"Odd, \"\"quoted\"\"\",1,4-Mar-2024 09:15,1,4-Mar-2024 09:15,0\n"
    "record,response,parameter,form,c0,c1,c2\n"
    "response,independent,tail_fraction,MeV polynomial,0.015,0.025,0\n"
    "response,independent,tail_slope,FWHM multiple,1,0,0\n";

TEST(TruthFile, ReadsBothTables) {
    std::string error;
    const Truth t = ParseTruthFile(kTruth, &error);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_EQ(t.peaks.size(), 5u);
    EXPECT_EQ(t.peaks[1].source, "background Bi-214");
    EXPECT_EQ(t.peaks[0].kind, "full-energy");
    EXPECT_DOUBLE_EQ(t.peaks[0].energy, 609.312);
    EXPECT_DOUBLE_EQ(t.peaks[0].channel, 1664.240);
    EXPECT_DOUBLE_EQ(t.peaks[0].fwhm, 1.428);
    EXPECT_DOUBLE_EQ(t.peaks[0].area, 2605.92);
    ASSERT_EQ(t.nuclides.size(), 2u);
    EXPECT_EQ(t.nuclides[0].name, "Cs-137");
    EXPECT_DOUBLE_EQ(t.nuclides[0].referenceBq, 25);
    EXPECT_DOUBLE_EQ(t.nuclides[0].sampleBq, 24.5);
    EXPECT_DOUBLE_EQ(t.nuclides[0].halfLifeSeconds, 9.473e8);
    EXPECT_EQ(t.nuclides[1].name, "Odd, \"quoted\"");
    ASSERT_EQ(t.response.size(), 2u);
    EXPECT_EQ(t.response[0].parameter, "tail_fraction");
    EXPECT_EQ(t.response[0].form, "MeV polynomial");
    EXPECT_DOUBLE_EQ(t.response[0].coeff[1], 0.025);
    EXPECT_EQ(t.response[1].form, "FWHM multiple");
}

TEST(TruthFile, RefusesBadRowsNamingTheLine) {
    const std::string head = "record,source,kind,energy_keV,channel,fwhm_keV,net_area\n";
    struct Case {
        const char* row;
        const char* why;
    };
    const Case cases[] = {
        {"peek,Cs-137,full-energy,661.6,1807,1.5,900\n", "unknown row kind"},
        {"peak,Cs-137,full-energy,661.6,1807,1.5\n", "six cells"},
        {"peak,Cs-137,full-energy,661.6,x,1.5,900\n", "channel not a number"},
        {"peak,Cs-137,full-energy,661.6,1807,1.5,-1\n", "negative area"},
        {"peak,\"Cs-137,full-energy,661.6,1807,1.5,900\n", "open quote"},
        {"nuclide,Cs-137,25,d,-3,d,9e8\n", "negative activity"},
        {"nuclide,,25,d,25,d,9e8\n", "no name"},
        {"response,independent,step,MeV polynomial,0.001,x,0\n", "coefficient not a number"},
    };
    for (const Case& c : cases) {
        std::string error;
        const Truth t = ParseTruthFile(head + c.row, &error);
        // A single bad row leaves both tables empty, so the test expects the whole file to be
        // refused rather than read in part.
        EXPECT_TRUE(t.peaks.empty() && t.nuclides.empty()) << c.why;
        EXPECT_EQ(error.rfind("line 2:", 0), 0u) << c.why << ": " << error;
    }
}

// In kTruth the 511 keV row comes last, yet it is expected first among the narrow peaks. The
// 34.742 keV wide backscatter row is expected among the broad peaks instead.
TEST(ExpectedPeaks, MergesUnresolvableLinesAndSetsBumpsApart) {
    std::string error;
    const ExpectedPeaks e = ExpectedPeaksOf(ParseTruthFile(kTruth, &error));
    ASSERT_EQ(e.narrow.size(), 2u);
    EXPECT_DOUBLE_EQ(e.narrow[0].energy, 511.0);
    EXPECT_TRUE(e.narrow[0].annihilation);
    // The three rows at 609.3 keV are one peak: areas summed, the energy
    // weighted by area.
    const ExpectedPeak& p = e.narrow[1];
    EXPECT_FALSE(p.annihilation);
    EXPECT_NEAR(p.area, 2605.92 + 100 + 1.12618, 1e-9);
    // The summed area is 2707.04618, and the single-escape row at 609.288 keV pulls the weighted
    // energy just below 609.312 keV.
    const double energy = (2605.92 * 609.312 + 100 * 609.312 + 1.12618 * 609.288) / p.area;
    EXPECT_NEAR(p.energy, energy, 1e-9);
    // Each merged row is expected to be listed by its source and kind, joined by a space.
    EXPECT_NE(p.sources.find("background Bi-214 full-energy"), std::string::npos);
    ASSERT_EQ(e.broad.size(), 1u);
    EXPECT_DOUBLE_EQ(e.broad[0].fwhm, 34.742);

    // Lines half a FWHM apart or more stay apart.
    Truth t;
    // With a FWHM of 1.0, these lines are 0.5 keV apart, exactly half a FWHM, which is the
    // boundary case. The fields in order are source, kind, energy, channel, FWHM and area.
    t.peaks = {{"A", "full-energy", 100.0, 0, 1.0, 50}, {"B", "full-energy", 100.5, 0, 1.0, 50}};
    EXPECT_EQ(ExpectedPeaksOf(t).narrow.size(), 2u);
}

// Fixes the FWHM at 1.5 keV. Going by the worked limits below, gross minus area is the continuum
// under the peak: 400 minus 100 gives 300.
ExpectedPeak Expected(double energy, double area, double gross, bool annihilation = false) {
    ExpectedPeak e;
    e.energy = energy;
    e.fwhm = 1.5;
    e.area = area;
    e.gross = gross;
    e.annihilation = annihilation;
    return e;
}

FoundPeak Found(double energy, double area, double areaUncert, double fwhm = 1.5) {
    FoundPeak f;
    f.energy = energy;
    f.area = area;
    f.areaUncert = areaUncert;
    f.fwhm = fwhm;
    return f;
}

// Each scored group gets one case. The case's squared term is the found-minus-expected area over
// the found uncertainty; for a miss it is the expected area over the square root of the gross. The
// result is added to sumSquares.
TEST(TruthPeakScoring, ScoresEveryGroupAgainstExactAreas) {
    ExpectedPeaks expected;
    expected.narrow = {
        Expected(50.0, 900, 1000),      // below the minimum energy: not scored
        Expected(200.0, 10000, 12100),  // large: 10000 > 10 sqrt(12100)
        Expected(300.0, 100, 400),      // small on a high continuum
        Expected(400.0, 100, 250),      // small on a low continuum
        Expected(511.0, 300, 900, true),
        // Missed. Continuum 300: detectable above 2.71 + 4.65 sqrt(300) = 83.2.
        Expected(700.0, 100, 400),
        Expected(800.0, 80, 380),  // below its limit and not found: not scored
    };
    expected.broad = {{1000.0, 30.0}};
    // The 49.9 keV hit matches the 50 keV line below the minimum energy. Neither of them counts,
    // and it is not taken as a false hit.
    const std::vector<FoundPeak> found = {
        Found(49.9, 5000, 10),      Found(200.2, 10300, 150),
        Found(299.8, 80, 40),       Found(400.1, 130, 30),
        Found(511.3, 330, 60, 2.7), Found(1010.0, 60, 20),  // on the backscatter bump: not scored
        Found(1100.0, 45, 15),                              // false hit
    };
    // The minimum of 60 keV drops both the 50 keV expected line and the 49.9 keV hit.
    TruthOptions options;
    options.minimumEnergy = 60.0;
    const TruthPeakScore r = ScoreTruthPeaks(expected, found, options);
    const Score& s = r.score;

    // The 200 keV line is large because 10 times sqrt(12100) is 1100, well under 10000. Its term
    // is (10300 minus 10000) over 150, which is 2, squared to 4.
    EXPECT_EQ(s[PeakGroup::Large].count, 1);
    EXPECT_NEAR(s[PeakGroup::Large].sumSquares, 4.0, 1e-12);  // 300 / 150
    EXPECT_EQ(s[PeakGroup::SmallHigh].count, 1);
    EXPECT_NEAR(s[PeakGroup::SmallHigh].sumSquares, 0.25, 1e-12);  // -20 / 40
    EXPECT_EQ(s[PeakGroup::SmallLow].count, 1);
    EXPECT_NEAR(s[PeakGroup::SmallLow].sumSquares, 1.0, 1e-12);  // 30 / 30
    // For the annihilation line, (330 minus 300) over 60 is 0.5, which squares to 0.25.
    EXPECT_EQ(s[PeakGroup::Annihilation].count, 1);
    EXPECT_NEAR(s[PeakGroup::Annihilation].sumSquares, 0.25, 1e-12);
    EXPECT_EQ(s[PeakGroup::Miss].count, 1);
    EXPECT_NEAR(s[PeakGroup::Miss].sumSquares, 25.0, 1e-12);  // 100 / sqrt(400)
    EXPECT_EQ(s[PeakGroup::FalseHit].count, 1);
    EXPECT_NEAR(s[PeakGroup::FalseHit].sumSquares, 9.0, 1e-12);  // 45 / 15
    // This counts the six scored terms, one per group. The undetectable 800 keV line and the hit
    // on the 1000 keV bump are tallied apart from it.
    EXPECT_EQ(s.total.count, 6);
    EXPECT_EQ(r.undetectable, 1);
    EXPECT_EQ(r.onBroadPeaks, 1);
}

// Each pair sits just either side of a limit. Area 3 on gross 3 leaves no continuum, so the limit
// is 2.71; 3 clears it and 2.7 does not. Gross 150 or 149 leaves a continuum of 100, giving a
// limit of 49.21; 50 clears it and 49 does not.
TEST(TruthPeakScoring, DetectionLimitFollowsTheContinuum) {
    struct Case {
        double area, gross;
        bool detectable;
    };
    // Currie: 2.71 + 4.65 sqrt(gross - area).
    const Case cases[] = {
        {3.0, 3.0, true},
        {2.7, 2.7, false},
        {50.0, 150.0, true},
        {49.0, 149.0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Expected(500, c.area, c.gross).Detectable(), c.detectable)
            << c.area << " on " << c.gross;
}

// A results document of the documented form, uncertainties at 2 sigma.
const char* const kResults = R"({
  "schemaVersion": 1,
  "sample": { "sampleSize": 2.0, "sizeUnits": "kg" },
  "analysis": { "performed": true, "activityUncertaintySigma": 2.0 },
  "peaks": [
    { "number": 1, "energyKeV": 661.6, "fwhm": 1.5, "netArea": 1000, "netAreaUncertaintyPercent": 10,
      "present": true, "fitted": true },
    { "number": 2, "energyKeV": 700.0, "fwhm": 1.5, "netArea": 50, "netAreaUncertaintyPercent": 40,
      "present": true, "fitted": false },
    { "number": 3, "energyKeV": 800.0, "fwhm": 1.5, "netArea": 0, "netAreaUncertaintyPercent": 0,
      "present": false, "fitted": true },
    { "number": 4, "energyKeV": null, "fwhm": null, "netArea": 20, "netAreaUncertaintyPercent": 50,
      "present": true, "fitted": true }
  ],
  "nuclides": [
    { "name": "cs-137", "flag": null, "cascadeSumming": false,
      "decayCorrectedActivity": { "value": 13.0, "uncertainty": 2.0, "units": "Bq/kg" } },
    { "name": "Co-60", "flag": "?", "cascadeSumming": false,
      "decayCorrectedActivity": { "value": 1.0, "uncertainty": 0.4, "units": "Bq/kg" } },
    { "name": "SUM-1", "flag": null, "cascadeSumming": true,
      "decayCorrectedActivity": { "value": null, "uncertainty": null, "units": "Bq/kg" } }
  ],
  "limitsOfDetection": [
    { "name": "I-131", "computed": true, "decayCorrectedLimit": 0.8 },
    { "name": "Ru-106", "computed": true, "decayCorrectedLimit": 0.2 }
  ]
})";

TEST(ResultsDocument, ReadsPeaksNuclidesAndLimitsAtOneSigma) {
    AnalysisResults r;
    std::string error;
    ASSERT_TRUE(ParseResultsJson(kResults, 2.0, &r, &error)) << error;
    EXPECT_TRUE(r.performed);
    EXPECT_DOUBLE_EQ(r.activitySigma, 2.0);
    EXPECT_DOUBLE_EQ(r.sampleSize, 2.0);
    // Only the fitted peak with a net area and an energy is a result.
    ASSERT_EQ(r.peaks.size(), 1u);
    EXPECT_DOUBLE_EQ(r.peaks[0].energy, 661.6);
    EXPECT_DOUBLE_EQ(r.peaks[0].areaUncert, 50.0);  // 10 % at 2 sigma
    ASSERT_EQ(r.nuclides.size(), 3u);
    EXPECT_DOUBLE_EQ(r.nuclides[0].sigma, 1.0);
    EXPECT_EQ(r.nuclides[1].flag, "?");
    // SUM-1 has a null activity. It is kept as a row, with NaN as its value.
    EXPECT_TRUE(std::isnan(r.nuclides[2].value));
    ASSERT_EQ(r.limits.size(), 2u);
    EXPECT_DOUBLE_EQ(r.limits[0].limit, 0.8);
}

// The cases are text that is not JSON, a schemaVersion of 2, a document without limitsOfDetection,
// and a peak entry that is a number rather than an object.
TEST(ResultsDocument, RefusesWhatIsNotAResultsDocument) {
    const char* const bad[] = {
        "not json",
        R"({"schemaVersion": 2, "sample": {}, "analysis": {}, "peaks": [], "nuclides": [],
            "limitsOfDetection": []})",
        R"({"schemaVersion": 1, "sample": {}, "analysis": {}, "peaks": [], "nuclides": []})",
        R"({"schemaVersion": 1, "sample": {}, "analysis": {}, "peaks": [3], "nuclides": [],
            "limitsOfDetection": []})",
    };
    for (const char* text : bad) {
        AnalysisResults r;
        // This value acts as a sentinel: after each refusal, it must still be 7.0.
        r.activitySigma = 7.0;
        std::string error;
        EXPECT_FALSE(ParseResultsJson(text, 1.0, &r, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
        EXPECT_DOUBLE_EQ(r.activitySigma, 7.0) << "left untouched: " << text;
    }
}

// Truth activities are divided by the 2 kg sample size: 24 Bq gives 12 per kg. The reported
// "cs-137" in lower case is expected to match "Cs-137". Its z of 1.0 is (13 minus 12) over 1. Rows
// follow the truth order and then the extra results.
TEST(NuclideScoring, RatiosZValuesMissesAndFalseIdentifications) {
    Truth truth;
    truth.nuclides = {
        {"Cs-137", 25, 24.0, 9.5e8},  // 12 per kg, reported 13 +/- 1
        {"I-131", 2, 1.0, 6.9e5},     // 0.5 per kg, under its limit 0.8
        {"Ru-106", 2, 1.0, 3.2e7},    // 0.5 per kg, above its limit 0.2: missed
        {"Be-7", 2, 1.0, 4.6e6},      // no limit computed: missed
    };
    AnalysisResults results;
    std::string error;
    ASSERT_TRUE(ParseResultsJson(kResults, 1.0, &results, &error)) << error;
    const NuclideScores s = ScoreNuclides(truth, results);

    // Six rows: the four truth nuclides, the unmatched Co-60 and the cascade-sum row SUM-1.
    ASSERT_EQ(s.rows.size(), 6u);
    const NuclideScore& cs = s.rows[0];
    EXPECT_EQ(cs.outcome, NuclideOutcome::Reported);
    EXPECT_DOUBLE_EQ(cs.trueValue, 12.0);
    EXPECT_DOUBLE_EQ(cs.ratio, 13.0 / 12.0);
    EXPECT_DOUBLE_EQ(cs.z, 1.0);
    // For I-131, the true 0.5 per kg lies under its computed limit of 0.8, so it is not a miss.
    // Ru-106 is missed because 0.5 is over its limit of 0.2, and Be-7 is missed because no limit
    // was computed for it.
    EXPECT_EQ(s.rows[1].outcome, NuclideOutcome::BelowLimit);
    EXPECT_EQ(s.rows[2].outcome, NuclideOutcome::Missed);
    EXPECT_EQ(s.rows[3].outcome, NuclideOutcome::Missed);
    EXPECT_EQ(s.rows[4].name, "Co-60");
    EXPECT_EQ(s.rows[4].outcome, NuclideOutcome::FalseIdentification);
    // The cascade-sum row is kept apart, so it is not counted among the false identifications.
    EXPECT_EQ(s.rows[5].outcome, NuclideOutcome::CascadeSum);
    EXPECT_EQ(s.reported, 1);
    EXPECT_EQ(s.missed, 2);
    EXPECT_EQ(s.belowLimit, 1);
    EXPECT_EQ(s.falseIdentifications, 1);
    EXPECT_EQ(s.z.count, 1);
    // The formatted summary is expected to state the false identification count in words.
    EXPECT_NE(FormatNuclideScores(s).find("false identifications 1"), std::string::npos);
}

}  // namespace
}  // namespace corvalites::scoring
