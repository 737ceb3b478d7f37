// The efficiency calibration's kernels: the section fit against hand-worked
// values, the sections and their orders, the source data and ".edf" files,
// merging, the report and the listing.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "calibration/current_calibration.h"
#include "calibration/efficiency.h"
#include "calibration/efficiency_data_file.h"
#include "calibration/efficiency_fit.h"
#include "calibration/efficiency_report.h"
#include "calibration/efficiency_source.h"
#include "platform/file_io.h"
#include "support/shell_fixture.h"

namespace corvalites {
namespace {

// Appends each row as the next point, keeping the given order, so the index ranges passed to
// FitEfficiencySection below refer to rows in the order written; more rows than the arrays hold
// would overrun them.
EfficiencyPoints PointsOf(const std::vector<std::array<float, 3>>& rows) {
    EfficiencyPoints points;
    for (const auto& r : rows) {
        points.energy[points.count] = r[0];
        points.efficiency[points.count] = r[1];
        points.uncertainty[points.count] = r[2];
        ++points.count;
    }
    return points;
}

TEST(FitEfficiencySection, TwoPointsGiveTheLineThroughThemAndTheirUncertainty) {
    const EfficiencyPoints points = PointsOf({{100.0f, 0.04f, 0.02f}, {1000.0f, 0.01f, 0.02f}});
    DetectorCalibration record;
    // The index pair 0, 1 spans both points, so the last index is included; the request for 2
    // terms is stored as highOrder 2.0.
    ASSERT_TRUE(FitEfficiencySection(points, 0, 1, EfficiencySection::High, 2, record));
    // ln eff = a + b ln E with b = ln(1/4) / ln 10; the inverse normal matrix
    // is [[x1^2 + x2^2, -(x1 + x2)], [-(x1 + x2), 2]] / (w (x2 - x1)^2).
    EXPECT_EQ(record.highOrder, 2.0f);
    // Worked: b = ln 0.25 / ln 10 = -0.602060, and a = ln 0.04 - b ln 100 = -3.218876 + 2.772589 =
    // -0.446287.
    EXPECT_NEAR(record.highCoeff[0], -0.446287, 1e-5);
    EXPECT_NEAR(record.highCoeff[1], -0.602060, 1e-5);
    // With w = 1 / 0.02^2 = 2500, x1 = ln 100 and x2 = ln 1000, w (x2 - x1)^2 = 13254.7. The three
    // terms are the variance of ln eff as a polynomial in ln E: 68.9247 / 13254.7 = 5.2e-3, twice
    // the covariance -11.5129 / 13254.7, and 2 / 13254.7.
    EXPECT_NEAR(record.highVariance[0], 5.2000e-3, 1e-7);
    EXPECT_NEAR(record.highVariance[1], -1.73718e-3, 2e-8);
    EXPECT_NEAR(record.highVariance[2], 1.50889e-4, 1e-9);
    EXPECT_EQ(record.varianceTermsValid, 1);
    EXPECT_EQ(record.lowOrder, 0.0f);  // the other section is untouched

    const EvaluationContext ctx;
    // 316.2278 keV is the geometric mean of 100 and 1000, the midpoint in ln E, so the fitted line
    // gives sqrt(0.04 x 0.01) = 0.02 there.
    EXPECT_NEAR(PolynomialEfficiency(record, ctx, 316.2278f), 0.02, 1e-6);
    // At 100 keV: 5.2e-3 - 1.73718e-3 x 4.60517 + 1.50889e-4 x 21.2076 = 4e-4, whose root is the 2
    // % the points carried.
    EXPECT_NEAR(EfficiencyUncertainty(record, ctx, 100.0f), 0.02, 1e-5);
    EXPECT_NEAR(EfficiencyUncertainty(record, ctx, 1000.0f), 0.02, 1e-5);
}

TEST(FitEfficiencySection, WeightedLeastSquaresMatchesTheNormalEquations) {
    // Solved exactly (rational arithmetic) from the normal equations in ln E.
    const EfficiencyPoints points = PointsOf({{60.0f, 0.03f, 0.02f},
                                              {120.0f, 0.045f, 0.03f},
                                              {400.0f, 0.02f, 0.01f},
                                              {1000.0f, 0.0095f, 0.02f}});
    DetectorCalibration record;
    ASSERT_TRUE(FitEfficiencySection(points, 0, 3, EfficiencySection::Low, 3, record));
    EXPECT_EQ(record.lowOrder, 3.0f);
    // A three-term fit of four points leaves residuals, so these values come from the normal
    // equations rather than from any one point; the tolerance is relative because float storage
    // limits agreement to about five digits.
    const double coeff[] = {-8.2345843, 2.12980552, -0.234258279};
    for (int j = 0; j < 3; ++j)
        EXPECT_NEAR(record.lowCoeff[j], coeff[j], 2e-5 * std::fabs(coeff[j]));
    const double d[] = {0.0856006572, -0.0641927714, 0.0180201807, -0.00223848247, 0.000103730315};
    // Three coefficients give five variance terms, for powers 0 to 4 of ln E.
    for (int t = 0; t < 5; ++t) EXPECT_NEAR(record.lowVariance[t], d[t], 1e-6 * std::fabs(d[t]));
}

TEST(FitEfficiencySection, LinearEnergyFormAgreesWithTheEvaluation) {
    const EfficiencyPoints points =
        PointsOf({{100.0f, 0.04f, 0.02f}, {400.0f, 0.02f, 0.02f}, {1500.0f, 0.008f, 0.02f}});
    const EvaluationContext ctx;
    for (const int linearOrder : {3, 2}) {
        SCOPED_TRACE(linearOrder);
        DetectorCalibration record;
        // The fit reads linearPolyOrder from the record, so it must be set before the call for the
        // fit and the evaluation to use the same form.
        record.linearPolyOrder = static_cast<std::int16_t>(linearOrder);
        // Three terms through three points: exact in whichever form is used,
        // so the evaluation finds the points again only if it uses the same.
        ASSERT_TRUE(FitEfficiencySection(points, 0, 2, EfficiencySection::High, 3, record));
        for (int i = 0; i < 3; ++i) {
            // The tolerance is relative to each point's efficiency, so the check is equally strict
            // at 0.04 and at 0.008.
            EXPECT_NEAR(PolynomialEfficiency(record, ctx, points.energy[i]), points.efficiency[i],
                        2e-4 * points.efficiency[i]);
            // Exact through its points, the curve is as uncertain there as
            // they are: 2 % in either form, whatever the energy.
            EXPECT_NEAR(EfficiencyUncertainty(record, ctx, points.energy[i]), 0.02, 2e-4);
        }
    }
}

// The uncertainty the curve reports is the scatter of the curve itself when
// the measured points scatter by their stated uncertainties, in the log form
// and in the linear-energy form alike.
TEST(FitEfficiencySection, ReportedUncertaintyIsTheScatterOfRepeatedCalibrations) {
    // Six energies from 80 to 1800 keV around the 400 keV test energy, where a three-term curve is
    // well constrained.
    const std::vector<float> energies = {80, 150, 300, 600, 1200, 1800};
    const auto truth = [](double e) { return 0.05 * std::pow(e / 100.0, -0.8); };
    const double u = 0.03;
    const EvaluationContext ctx;
    // A linearPolyOrder of 0 gives the log form; 3 gives the linear-energy form.
    for (const int linearOrder : {0, 3}) {
        SCOPED_TRACE(linearOrder);
        // A fixed seed makes the 4000 trials, and so the pass or fail, repeat exactly on every
        // run.
        std::mt19937 random(7);
        std::normal_distribution<double> noise(0.0, u);
        std::vector<double> at400;
        double reported = 0.0;
        for (int trial = 0; trial < 4000; ++trial) {
            std::vector<std::array<float, 3>> rows;
            for (float e : energies)
                rows.push_back({e, static_cast<float>(truth(e) * std::exp(noise(random))),
                                static_cast<float>(u)});
            DetectorCalibration record;
            record.linearPolyOrder = static_cast<std::int16_t>(linearOrder);
            ASSERT_TRUE(FitEfficiencySection(PointsOf(rows), 0, 5, EfficiencySection::High, 3,
                                             record));
            // Stored as a logarithm because the reported uncertainty is relative, the spread of ln
            // eff.
            at400.push_back(std::log(PolynomialEfficiency(record, ctx, 400.0f)));
            reported = EfficiencyUncertainty(record, ctx, 400.0f);  // the same for every trial
        }
        double mean = 0.0, square = 0.0;
        for (double v : at400) mean += v / at400.size();
        // Sample variance with n - 1. With 4000 trials the standard deviation is known to about 1
        // / sqrt(8000), roughly 1.1 %, so the 5 % allowance spans several of those errors.
        for (double v : at400) square += (v - mean) * (v - mean) / (at400.size() - 1);
        EXPECT_NEAR(reported, std::sqrt(square), 0.05 * std::sqrt(square));
    }
}

TEST(FitEfficiencySection, PointsThatCannotCarryTheTermsLeaveTheRecord) {
    const EfficiencyPoints points =
        PointsOf({{100.0f, 0.04f, 0.02f}, {100.0f, 0.041f, 0.02f}, {1000.0f, 0.01f, 0.0f}});
    DetectorCalibration record;
    // A nonzero marker, so the equality check after the failed fits would notice any partial
    // write.
    record.highCoeff[0] = 7.0f;
    const DetectorCalibration before = record;
    // Two of the points share 100 keV and the third has zero uncertainty; seven terms also exceed
    // the three points. Each call must return false.
    EXPECT_FALSE(FitEfficiencySection(points, 0, 2, EfficiencySection::High, 3, record));
    EXPECT_FALSE(FitEfficiencySection(points, 0, 2, EfficiencySection::High, 7, record));
    EXPECT_EQ(record, before);
}

struct EfficiencyCalibrate : testing::ShellFixture, ::testing::Test {
    EfficiencyCalibrationJob job;
    EfficiencyCalibrate() {
        // A pinned clock makes efficiencyDate reproducible; GeomNum reappears as the stored
        // geometryNumber.
        ws.fixedNow = 1706868000;
        ws.spectrum.info.GeomNum = 3;
        job.source.description = "pot";
    }
    // Points on ln eff = -1 - 0.5 ln(E / 100) with 2 % uncertainty.
    void SetPoints(const std::vector<float>& energies) {
        CalibrationPoints& list = ws.calibrationState.points;
        // The count is reset so each case replaces the previous list. The weight field carries the
        // 2 % relative uncertainty, and the values lie exactly on a two-term log curve, so any
        // order reproduces them.
        list.count = 0;
        for (const float e : energies) {
            CalibrationPoint& p = list.points[list.count++];
            p.energy = e;
            p.value = static_cast<float>(std::exp(-1.0 - 0.5 * std::log(e / 100.0)));
            p.weight = 0.02f;
        }
    }
};

TEST_F(EfficiencyCalibrate, SectionMembershipAndOrderCaps) {
    struct Case {
        std::vector<float> energies;
        int lowRequest, highRequest;
        float lowOrder, highOrder;
    };
    const std::vector<Case> cases = {
        // 201 keV (crossover + 1) counts in the low section, 199 keV
        // (crossover - 1) in the high one: 5 low points, 4 high points.
        {{50, 80, 120, 199, 201, 600, 1200}, 7, 7, 5, 4},
        // Requests of 7 are limited to 5 and 6.
        {{40, 50, 60, 80, 120, 150, 300, 400, 600, 900, 1200, 1500, 1800}, 7, 7, 5, 6},
        // Fewer than three low points: one section over all of them.
        {{50, 120, 300, 600, 1200, 1500}, 3, 3, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.energies.size());
        SetPoints(c.energies);
        // Set on every pass because the workspace and job persist between cases.
        job.crossover = 200.0f;
        job.lowOrder = c.lowRequest;
        job.highOrder = c.highRequest;
        ASSERT_EQ(CalibrateEfficiency(ws, job), 1);
        const DetectorCalibration& r = ws.spectrum.calibration;
        EXPECT_EQ(r.lowOrder, c.lowOrder);
        EXPECT_EQ(r.highOrder, c.highOrder);
        EXPECT_EQ(r.crossoverEnergy, c.lowOrder > 0 ? 200.0f : 0.0f);
        // The evaluation uses the workspace overload, so the check passes through the same route
        // the program takes.
        for (const float e : c.energies)
            EXPECT_NEAR(PolynomialEfficiency(ws, e, r), std::exp(-1.0 - 0.5 * std::log(e / 100.0)),
                        1e-3);
    }
    // These flags and stamps reflect the last successful case.
    EXPECT_TRUE(ws.calibrationModified);
    EXPECT_TRUE(ws.calibrationState.efficiencyModified);
    EXPECT_EQ(ws.spectrum.calibration.geometryNumber, 3);
    EXPECT_EQ(ws.spectrum.calibration.efficiencyDate, DateOf(1706868000));
}

TEST_F(EfficiencyCalibrate, FailuresKeepThePreviousCalibration) {
    // One point cannot define two terms, so the calibration refuses before any fit.
    SetPoints({600});
    job.highOrder = 2;
    const DetectorCalibration before = ws.spectrum.calibration;
    EXPECT_EQ(CalibrateEfficiency(ws, job), 0);
    EXPECT_TRUE(prompt.Saw(kNeedTwoPeaksMessage));

    // Merged points at one energy cannot carry three terms.
    SetPoints({600, 600, 600});
    job.highOrder = 3;
    EXPECT_EQ(CalibrateEfficiency(ws, job), 0);
    // The message names the failing section and the requested term count.
    EXPECT_TRUE(prompt.Saw("The high energy section could not be fitted with 3 terms"));
    // After both failures the record, the modified flag and job.calibrated all stay as they were
    // before.
    EXPECT_EQ(ws.spectrum.calibration, before);
    EXPECT_FALSE(ws.calibrationModified);
    EXPECT_FALSE(job.calibrated);
}

TEST_F(EfficiencyCalibrate, InterpolatedSwitchStoresThePointsAlone) {
    SetPoints({1200, 120, 600});
    // With the interpolation switch on, the points are stored in place of a polynomial, so
    // highOrder stays 0.
    ws.spectrum.efficiencyPointsInUse = true;
    ASSERT_EQ(CalibrateEfficiency(ws, job), 1);
    EXPECT_EQ(ws.spectrum.calibration.highOrder, 0.0f);
    EXPECT_EQ(ws.spectrum.efficiencyPoints.count, 3);
    // The points were given as 1200, 120, 600, so 120 first shows they are sorted by energy when
    // stored.
    EXPECT_EQ(ws.spectrum.efficiencyPoints.energy[0], 120.0f);  // sorted
}

TEST(EfficiencySourceFile, ReadsKeywordsAndDataLines) {
    const std::string text =
        "Mixed standard\r\n"
        "Crossover  150.0\r\n"
        "Description 450 g pot\r\n"
        "Sample Size    2.5000 litre\r\n"
        "Standard Mass    0.5000 g\r\n"
        "Standard Weight  0.4500 kg\r\n"
        "Total Uncertainty    2.5\r\n"
        "Bkg File BKGD0001.bkg\r\n"
        "ACT   59.5 Am-241-long-name 1450.0 1.50 Bq 1-Jan-24 12:00 N\r\n"
        "GPS  661.7 Cs-137 1200.0 2.00 1-Jan-24 12:00 Y\r\n"
        "EFF 1000.0 1.250e+00 3.00\r\n"
        "act 1332.5 Co-60 0.0 1.50 Bq 1-Jan-24 12:00 N\r\n"  // no activity
        "ACT 1173.2 Co-60 nan 1.50 Bq 1-Jan-24 12:00 N\r\n"  // not a number
        "ACT 1173.2 Co-60 2900 1.50 Bq 1-Jan-24\r\n"         // fields missing
        "ACT 1173.2 Co-60 1e39 1.50 Bq 1-Jan-24 12:00 N\r\n"  // beyond a float
        "ACT 1173.2 Co-60 1e-60 1.50 Bq 1-Jan-24 12:00 N\r\n"  // 0 as a float
        "EFF inf 1 1\r\n";
    // A spectrum weight of 0 means the file's Standard Weight line is kept.
    EfficiencySourceData data = EmptySourceData(0.0f, "gram");
    SourceReadNotes notes;
    // Three data lines survive. The other six (zero activity, NaN, missing fields, overflow,
    // underflow to 0, infinite energy) each add one to unusedLines and none is stored.
    ASSERT_EQ(ParseSourceData(text, 0.0f, "gram", data, &notes), 3);
    EXPECT_EQ(notes.unusedLines, 6);
    EXPECT_EQ(data.title, "Mixed standard");
    EXPECT_EQ(data.crossover, 150.0f);
    EXPECT_EQ(data.description, "450 g pot");
    EXPECT_EQ(data.sampleSize, 2.5f);
    // Units are cut to four characters: "litre" becomes "litr".
    EXPECT_EQ(data.sampleSizeUnits, "litr");
    EXPECT_EQ(data.standardMass, 0.5f);
    EXPECT_EQ(data.standardWeight, 0.45f);
    EXPECT_EQ(data.standardWeightUnits, "kg");
    EXPECT_EQ(data.totalUncertainty, 2.5f);
    EXPECT_EQ(data.backgroundFile, "BKGD0001.bkg");
    // The nuclide keeps its first nine characters.
    EXPECT_EQ(data.lines[0].nuclide, "Am-241-lo");  // bounded to its field
    EXPECT_EQ(data.lines[0].units, "Bq");
    EXPECT_EQ(data.lines[0].referenceDate, "1-Jan-24");
    EXPECT_EQ(data.lines[1].kind(), 'G');
    EXPECT_EQ(data.lines[1].totalFlag, 'Y');
    EXPECT_EQ(data.lines[2].value, 1.25f);

    // The spectrum's own weight replaces the file's.
    EfficiencySourceData weighed = EmptySourceData(380.0f, "gram");
    ParseSourceData(text, 380.0f, "gram", weighed, nullptr);
    EXPECT_EQ(weighed.standardWeight, 380.0f);
    EXPECT_EQ(weighed.standardWeightUnits, "gram");
}

TEST(EfficiencySourceFile, WritesTheLinesItReadsBack) {
    EfficiencySourceData data;
    data.title = "Std";
    data.crossover = 200.0f;
    data.description = "pot";
    data.sampleSizeUnits = "g";
    data.standardWeight = 450.0f;
    data.standardWeightUnits = "gram";
    SourceLine act;
    act.energy = 661.66f;
    act.nuclide = "Cs-137";
    act.value = 1900.0f;
    act.uncertainty = 1.5f;
    act.referenceDate = "1-Jan-24";
    SourceLine eff;
    eff.type = "EFF";
    eff.energy = 1000.0f;
    eff.value = 0.5f;
    eff.uncertainty = 3.0f;
    data.lines = {act, eff};
    const std::string text = FormatSourceData(data);
    // Fields left unset are written with defaults: size and mass 1.0000, mass units empty,
    // uncertainty 0.0, units Bq, time 12:00, flag N. Energies are rounded to one decimal, so
    // 661.66 is written as 661.7.
    EXPECT_EQ(text,
              "Std\r\nCrossover  200.0\r\nDescription pot\r\nSample Size    1.0000 g\r\n"
              "Standard Mass    1.0000 \r\nStandard Weight  450.0000 gram\r\n"
              "Total Uncertainty    0.0\r\n"
              "ACT  661.7   Cs-137  1900.0000   1.50  Bq 1-Jan-24 12:00 N\r\n"
              "EFF 1000.0  5.000e-01   3.00\r\n");
    EfficiencySourceData back;
    // The second parse uses the 0-weight, empty-unit defaults, so only the lines are compared.
    ASSERT_EQ(ParseSourceData(text, 0.0f, "", back, nullptr), 2);
    EXPECT_EQ(back.lines[0].nuclide, "Cs-137");
    // Reading back gives the rounded 661.7 keV, not the 661.66 keV that was written.
    EXPECT_NEAR(back.lines[0].energy, 661.7f, 1e-4);
    EXPECT_EQ(back.lines[1].value, 0.5f);
}

TEST(EfficiencySourceFile, IsocsDataBecomeEfficiencyLines) {
    const std::string text =
        "Geometry_description: Marinelli 1 l\r\n"
        "Source_area_cm2 : 2500\r\n"
        "0060_keV_eff_ : 60 0.031 2.5\r\n"
        "0661_keV_eff_ : 661.7 0.012 3\r\n"
        "0900_keV_eff_ : 900 3e37 3\r\n";  // as a percentage beyond a float
    EfficiencySourceData data;
    // The efficiencies are scaled by 100: 0.012 becomes 1.2. Scaled that way, 3e37 exceeds a float
    // and is dropped, leaving 2 lines.
    ASSERT_EQ(ReadIsocsData(text, data, nullptr), 2);
    EXPECT_EQ(data.description, "Marinelli 1 l");
    EXPECT_EQ(data.sampleSizeUnits, "m2");
    // The area of 2500 cm2 is converted to 0.25 m2.
    EXPECT_NEAR(data.sampleSize, 0.25f, 1e-6);
    EXPECT_EQ(data.lines[1].kind(), 'E');
    EXPECT_NEAR(data.lines[1].value, 1.2f, 1e-6);
}

TEST(EfficiencyDataFile, MergingAsksOnceAndCombinesByInverseVariance) {
    CalibrationPoints list;
    list.count = 2;
    list.points[0].energy = 661.7f;
    list.points[0].value = 0.012f;
    list.points[0].weight = 0.02f;
    list.points[1].energy = 1332.5f;
    list.points[1].value = 0.0066f;
    list.points[1].weight = 0.0f;
    // Of seven lines, those with 0 energy, NaN or 1e-60 efficiency, or 1e39 energy are rejected,
    // leaving 661.9, 1332.6 and 100.0 keV.
    const auto read = ParseEfficiencyData(
        "EFF  661.9  1.00000e-02  4.00000e-02\r\nEFF 1332.6  6.80000e-03  3.00000e-02\r\n"
        "EFF  100.0  4.00000e-02  2.00000e-02\r\nEFF    0.0  1.0e-02 1.0e-02\r\nEFF 50 nan 1\r\n"
        "EFF 50 1e-60 1\r\nEFF 1e39 0.1 1\r\n");
    ASSERT_EQ(read.size(), 3u);
    int asked = 0;
    const auto channel = [](float e) { return 2.0f * e; };
    // The 661.9 and 1332.6 keV lines lie near existing points, yet the callback runs once for
    // both.
    EXPECT_EQ(MergeEfficiencyPoints(
                  list, read, [&] { return ++asked, true; }, channel),
              3);
    EXPECT_EQ(asked, 1);
    // Worked: with 1/u^2 = 2500 and 625, (0.012 x 2500 + 0.010 x 625) / 3125 = 0.0116, with
    // uncertainty 1 / sqrt(3125).
    EXPECT_NEAR(list.points[0].value, 0.0116, 1e-7);  // (e1/u1^2 + e2/u2^2) / (1/u1^2 + 1/u2^2)
    EXPECT_NEAR(list.points[0].weight, 1.0 / std::sqrt(3125.0), 1e-7);
    // The existing point has zero uncertainty, so inverse-variance weights cannot be formed.
    EXPECT_NEAR(list.points[1].value, 0.0067, 1e-7);  // plain mean, the file's uncertainty
    EXPECT_EQ(list.points[1].weight, 0.03f);
    ASSERT_EQ(list.count, 3);
    // A point with no match is appended, with its channel from the callback: 2 x 100 = 200.
    EXPECT_EQ(list.points[2].channel, 200.0f);

    // No adds new points.
    asked = 0;
    // The return counts the read points handled, 3 either way.
    EXPECT_EQ(MergeEfficiencyPoints(
                  list, read, [&] { return ++asked, false; }, channel),
              3);
    EXPECT_EQ(asked, 1);
    // Answering No appends all three read points again: 3 + 3 = 6.
    EXPECT_EQ(list.count, 6);
}

TEST(EfficiencyDataFile, NameAndLines) {
    // Only the text after the last dot is replaced; a name without a dot gains ".edf".
    EXPECT_EQ(EfficiencyDataFileName("CALS.0001.dat"), "CALS.0001.edf");
    EXPECT_EQ(EfficiencyDataFileName("standard"), "standard.edf");
    const EfficiencyPoints points = PointsOf({{661.66f, 0.0119f, 0.0158f}});
    // Energy with one decimal, values in five-decimal exponent form, lines ending in CRLF.
    EXPECT_EQ(EfficiencyDataText(points), "EFF  661.7  1.19000e-02  1.58000e-02\r\n");
}

struct EfficiencyReport : EfficiencyCalibrate {
    EfficiencyReport() {
        // The detector and geometry numbers appear in the heading and in the report name
        // DET_01_002.
        ws.spectrum.info.DetNum = 1;
        ws.spectrum.info.GeomNum = 2;
        ws.spectrum.fileName = "STD.dat";
        job.sourceFileName = "STD.efc";
        job.source.totalUncertainty = 1.5f;
        ws.fixedNow = 1706868000;
    }
};

TEST_F(EfficiencyReport, SuccessAndFailureTextsByteForByte) {
    // Two points: the line through them meets both, within 2 %.
    CalibrationPoints& list = ws.calibrationState.points;
    list.count = 2;
    list.points[0] = {.energy = 100.0f, .weight = 0.02f, .value = 0.04f};
    // 1000 keV lies 0.8 / 1.0 below the 4 % efficiency, so the two-term line still passes through
    // both points and both differences print as 0.000.
    list.points[1] = {.energy = 1000.0f, .weight = 0.02f, .value = 0.0008f};
    job.highOrder = 2;
    ASSERT_EQ(CalibrateEfficiency(ws, job), 1);
    const std::string heading =
        "\r\n" + std::string(48, ' ') + " " + FormatDate(DateOf(*ws.fixedNow)) + " " +
        FormatTime(TimeOf(*ws.fixedNow)) + "\r\n\r\n" +
        "        Efficiency Calibration Report for Detector 1, Geometry 2\r\n"
        "        Geometry Description: - pot\r\n\r\n";
    const std::string files =
        "\r\n Spectrum data file used: - STD.dat\r\n"
        " Source data file used: - STD.efc\r\n"
        "\r\n Source uncertainty: - 1.50 %\r\n";
    const std::string I = "        ";
    // Efficiencies print as percentages: 0.04 gives 4.0000 in fixed form, while 0.0008 gives
    // 8.000e-02 in exponent form. The crossover prints 0.0 because there is no low section.
    EXPECT_EQ(EfficiencyReportText(ws, job, true),
              heading + I + "  Energy " + I + I + "% Efficiency" + I + "    Difference\r\n" + I +
                  I + I + "Measured " + I + "    Fitted " + I + "  %\r\n\r\n" + I +
                  "  100.0     4.0000 +/- 2.0 %     4.0000 +/- 2.0 %   0.000\r\n" + I +
                  " 1000.0   8.000e-02 +/- 2.0 %   8.000e-02 +/- 2.0 %   0.000\r\n"
                  "\r\n Crossover Energy: -   0.0\r\n"
                  " High Energy Order of Fit: - 2\r\n" +
                  files);
    EXPECT_EQ(EfficiencyReportText(ws, job, false),
              heading + " Efficiency Calibration Failed\r\n\r\n" + files);
}

TEST_F(EfficiencyReport, AnotherSpellingOfTheReportIsRewritten) {
    const std::string old = "old";
    // An existing upper-case report name is reused, not joined by a mixed-case copy.
    ASSERT_TRUE(WriteFileAtomically(dir / "DET_01_002.TXT",
                                    {reinterpret_cast<const std::uint8_t*>(old.data()), 3}));
    EXPECT_EQ(WriteEfficiencyReport(ws, job, false), 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "Det_01_002.txt"));
    const auto bytes = ReadWholeFile(dir / "DET_01_002.TXT");
    ASSERT_TRUE(bytes);
    // The old three bytes are replaced in full by the failure text.
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), EfficiencyReportText(ws, job, false));
    EXPECT_FALSE(std::filesystem::exists(dir / "STD.edf"));  // only after a calibration
}

TEST_F(EfficiencyReport, ListingOfTheCurveStopsAtAFiniteEnergy) {
    SetPoints({100, 300, 1000});
    job.highOrder = 2;
    ASSERT_EQ(CalibrateEfficiency(ws, job), 1);
    ws.spectrum.info.NumChannels = 4096;
    ws.spectrum.calibration.energyTerms = 2.0f;
    // 4095 x 0.5 = 2047.5 keV; steps of 200 from 1000 reach 2000, and the next step, 2200, is past
    // the end.
    ws.spectrum.calibration.energyCoeff = {0.0f, 0.5f, 0.0f};  // 2047.5 keV at the last channel
    const std::string listing = EfficiencyListingText(ws, true);
    EXPECT_EQ(listing.rfind("Eff 2000.0 ", std::string::npos) != std::string::npos, true);
    EXPECT_EQ(listing.find("Eff 2200.0"), std::string::npos);
    EXPECT_NE(listing.find("Eff  250.0"), std::string::npos);
    EXPECT_NE(listing.find("Eff  400.0"), std::string::npos);
    EXPECT_EQ(listing.find("Eff  350.0"), std::string::npos) << "100 keV steps from 300";
    EXPECT_NE(listing.find("Eff 1200.0"), std::string::npos);
    EXPECT_EQ(listing.find("Eff 1100.0"), std::string::npos) << "200 keV steps from 1000";
    EXPECT_NE(listing.find("High Energy order:- 2\r\nCoef(1):- "), std::string::npos);

    ws.spectrum.calibration.energyCoeff = {0.0f, 1e30f, 0.0f};  // absurd: still ends
    const std::string bounded = EfficiencyListingText(ws, true);
    // The listing stops at 20000 keV, however far the energy scale claims to reach.
    EXPECT_NE(bounded.find("Eff 20000.0"), std::string::npos);
    EXPECT_EQ(bounded.find("Eff 20200.0"), std::string::npos);

    const std::string measured = EfficiencyListingText(ws, false);
    // Measured points list as percentages: exp(-1) x 100 = 36.79 with 2.0 % uncertainty.
    EXPECT_NE(measured.find("Eff  100.0   3.679e+01   2.0\r\n"), std::string::npos);

    // The command: the measured points on No, into the name with ".efc".
    struct SaveAs : FileDialogs {
        std::filesystem::path chosen;
        std::optional<std::filesystem::path> ChooseSaveFile(const std::string&, const std::string&,
                                                            const std::filesystem::path&,
                                                            const std::string& suggested) override {
            // The suggestion is built from DetectorNumber 1.
            EXPECT_EQ(suggested, "Eff_01.efc");
            return chosen;
        }
    } files;
    files.chosen = dir / "listing";
    ws.dialogs = &files;
    ws.params.DetectorNumber = 1;
    // No selects the measured points, and ".efc" is added to the chosen name.
    prompt.Queue(kAnswerNo);
    const auto listed = ListEfficiency(ws);
    ASSERT_TRUE(listed);
    EXPECT_EQ(*listed, dir / "listing.efc");
    EXPECT_TRUE(prompt.Saw("Do you want to list the fitted Efficiency values ?"));
    const auto bytes = ReadWholeFile(*listed);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), measured);

    // Without a high section there is no calibration to list, so the command yields nothing, and
    // writing the file returns 0 and shows the message.
    ws.spectrum.calibration.highOrder = 0.0f;
    EXPECT_FALSE(ListEfficiency(ws));
    EXPECT_EQ(WriteEfficiencyListing(ws, dir / "Eff_01.efc", true), 0);
    EXPECT_TRUE(prompt.Saw(kNoEfficiencyCalibrationMessage));
}

}  // namespace
}  // namespace corvalites
