// The quantitative analysis on fitted peaks built from known activities:
// identification, interference sets, removals, decay correction and the
// activity report it writes.

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "activity_fixture.h"
#include "analysis/quantitative_auto_calibration.h"
#include "calibration/energy_calibration.h"
#include "nuclides/half_life.h"
#include "nuclides/quan_matrix.h"
#include "platform/file_io.h"

namespace corvalites {
namespace {

using testing::ActivityTest;

using testing::ReadText;

TEST_F(ActivityTest, RadiumAndUraniumShareThe186KeVPeakAndAreSolvedApart) {
    const double ra = 100.0;
    const double u = 5.0;
    AddNuclide("Ra-226", {{186.211f, 0.03555f, 0.00019f}}, 8.4e8f, 186.211f);
    AddNuclide("U-235",
               {{143.767f, 0.1094f, 0.0006f},
                {163.356f, 0.0508f, 0.0003f},
                {185.720f, 0.570f, 0.003f},
                {205.316f, 0.0502f, 0.0003f}},
               3.7e14f, 185.720f);
    AddPeak(143.77f, u * 0.1094);
    AddPeak(163.36f, u * 0.0508);
    // The shared peak gets 100 × 0.03555 + 5 × 0.570 = 3.555 + 2.85 = 6.405; Ra-226's part of that
    // is 3.555 / 6.405 ≈ 55.5 %.
    const int shared = AddPeak(186.0f, ra * 0.03555 + u * 0.570);
    AddPeak(205.32f, u * 0.0502);

    ASSERT_EQ(QuantitativeAnalysis(ws), 1);
    // Names are padded to eight characters and each one is followed by a semicolon.
    EXPECT_EQ(ReportedNames(), "Ra-226  ;U-235   ;");
    ASSERT_NE(Reported("Ra-226"), nullptr);
    ASSERT_NE(Reported("U-235"), nullptr);
    EXPECT_NEAR(Reported("Ra-226")->activity, ra, 1e-4 * ra);
    EXPECT_NEAR(Reported("U-235")->activity, u, 1e-4 * u);
    // Ra-226 explains 55 % of the shared peak, U-235 the rest.
    EXPECT_EQ(ws.quant.peakAttribution[static_cast<std::size_t>(shared)], 0);
    // Because the two nuclides are solved together, the shared peak is attributed and not left
    // unidentified.
    EXPECT_FALSE(ws.peaks[shared].unidentified);
    // The line carries U-235's 185.72 keV library energy and its 57.00 % emission, the 0.28 keV
    // difference from 186.00, and U-235's share of the peak, 2.85 / 6.405 ≈ 44.5 %.
    EXPECT_TRUE(
        InActivityReport("   3   186.00   185.72   0.28   57.00 P    44.5     "
                         "1.1237e+01    2.0  Ra-226 \r\n"))
        << ws.quant.activityText;

    // The interference matrix records the shares of each reported nuclide.
    const auto bytes = ReadWholeFile(ws.workingDir / "QuanMat.bin");
    ASSERT_TRUE(bytes);
    const QuanMatContents contents = ParseQuanMat(*bytes);
    ASSERT_TRUE(contents.complete);
    ASSERT_EQ(contents.blocks.size(), 2u);
    // Block names are padded to eight characters. Ra-226's one pair holds the shared peak's energy
    // and its 55.5 % share.
    EXPECT_EQ(contents.blocks[0].name, "Ra-226  ");
    ASSERT_EQ(contents.blocks[0].pairs.size(), 1u);
    EXPECT_EQ(contents.blocks[0].pairs[0].energy, 186.0f);
    EXPECT_NEAR(contents.blocks[0].pairs[0].percent, 55.5, 0.1);
    // U-235 has one pair for each of its four lines.
    EXPECT_EQ(contents.blocks[1].pairs.size(), 4u);
}

TEST_F(ActivityTest, ActivityReportOfOneNuclideIsWrittenByteForByte) {
    // An 85 rate at 0.85 emission gives exactly 100 Bq, so every figure in the expected report is
    // 1.0000e+02.
    AddNuclide("Cs-137", {{661.657f, 0.85f, 0.0f}}, 15.8e6f, 661.657f);
    AddPeak(661.7f, 85.0);
    ASSERT_EQ(QuantitativeAnalysis(ws), 1);
    const std::string expected =
        "\r\n\t           Activity Report for Spectrum File:- TEST0001.dat\r\n\r\n"
        "\r\n Cs-137   - The following Peak/s were found:-\r\n \r\n"
        " Peak   Peak   Library           P\xE7     % of Peak      Peak  Uncertainty\r\n"
        "Number Energy  Energy    Diff.   (%)  Activity used  Activity    (%)\r\n \r\n"
        "   1   661.70   661.66   0.04   85.00 P   100.0     1.0000e+02    2.0  \r\n"
        " \r\nConfidence Value:-  1.00    Sample Mean Activity:-   1.0000e+02 Bq +/-  2.0 %\r\n"
        "Specific Activity:-   1.000e+02 +/-  2.0%, Decay corrected:-   1.000e+02  +/-  2.0 % "
        "Bq/kg\r\n\r\n"
        " P represents:- This is the Principal Peak.\r\n"
        "\r\n All Peaks were identified.\r\n";
    // The report held in memory and the file on disk must match byte for byte, including the CRLF
    // line endings.
    EXPECT_EQ(ws.quant.activityText, expected);
    EXPECT_EQ(ReadText(ws.workingDir / "Activity Report.txt"), expected);
    // The diagnostic report is written to disk as well and starts with its own header line.
    EXPECT_EQ(ReadText(ws.workingDir / "Diagnostic Report.txt"), ws.quant.diagnosticText);
    EXPECT_EQ(ws.quant.diagnosticText.rfind(
                  "Diagnostic Report for Spectrum File:- TEST0001.dat \r\n\r\n", 0),
              0u);
    EXPECT_EQ(status.last(), "Finished Quantitative Analysis");
}

TEST_F(ActivityTest, DecayCorrectedMixtureAgreesWithTheTruthWithinItsUncertainty) {
    // Activities at the sample date (Bq/kg), sample of 0.5 kg, counted for a
    // day ten days after sampling; peak rates 0.5 sigma above the truth.
    struct Truth {
        const char* name;
        float halfLife;
        char unit;
        std::vector<StagedLine> lines;
        double perKg;
    };
    const std::vector<Truth> mixture = {
        {"I-131",
         8.0252f,
         'D',
         {{284.305f, 0.0614f, 0.0001f}, {364.490f, 0.8150f, 0.0008f}, {636.989f, 0.0716f, 0.0001f}},
         80.0},
        {"Cs-137", 30.08f, 'Y', {{661.657f, 0.8499f, 0.0020f}}, 200.0},
        {"Co-60",
         5.2711f,
         'Y',
         {{1173.228f, 0.9985f, 0.0003f}, {1332.492f, 0.999826f, 0.000006f}},
         50.0},
    };
    SampleInfo& info = ws.spectrum.info;
    info.SampleSize = 0.5f;
    info.TrueTime = 86400.0f;
    info.CollectDate = {20, 3, 2024};
    // 14400 minutes is ten days, which the analysis should report as the decay interval.
    const double t = 14400.0;  // minutes
    std::vector<std::pair<float, double>> peaks;
    for (const Truth& m : mixture) {
        NuclideRecord rec = testing::Nuclide(m.name, m.halfLife, m.unit);
        AppendNuclide(ws.library, rec, m.lines);
        // HalfLifeMinutes gives λ per minute, so y = count time (s) × λ / 60 is λt over the
        // one-day count. For I-131: T ≈ 11556 min, λ ≈ 6.0e-5 per minute, e^(−λt) ≈ 0.422, (1 −
        // e^−y)/y ≈ 0.958, so measured ≈ 80 × 0.5 × 0.422 × 0.958 ≈ 16.2.
        const double T = HalfLifeMinutes(ws.library.records.back());
        const double lambda = std::log(2.0) / T;
        const double y = info.TrueTime * lambda / 60.0;
        const double measured =
            m.perKg * info.SampleSize * std::exp(-lambda * t) * (1.0 - std::exp(-y)) / y;
        // The 1.01 factor puts each rate 1 % high, which is half of the 2 % peak uncertainty
        // passed to AddPeak below, hence 0.5 sigma.
        for (const StagedLine& line : m.lines)
            peaks.push_back({line.energy, measured * line.emission * 1.01});
    }
    // Peaks are sorted by energy so they are added in ascending energy across all three nuclides.
    std::sort(peaks.begin(), peaks.end());
    for (const auto& [energy, rate] : peaks) AddPeak(energy, rate, 2.0f);

    ASSERT_EQ(QuantitativeAnalysis(ws), 1);
    EXPECT_DOUBLE_EQ(ws.quant.decayIntervalMinutes, t);
    ASSERT_EQ(ws.quant.reported.size(), 3u);
    for (const Truth& m : mixture) {
        const ReportedNuclide* r = Reported(m.name);
        ASSERT_NE(r, nullptr) << m.name;
        EXPECT_EQ(r->flag, ' ') << m.name;
        EXPECT_GT(r->decayCorrectedUncert, 0.0);
        // Each decay-corrected result must lie within one of its own uncertainties of the true
        // per-kg activity.
        EXPECT_LT(std::fabs(r->decayCorrected - m.perKg), r->decayCorrectedUncert)
            << m.name << " " << r->decayCorrected << " +/- " << r->decayCorrectedUncert;
    }
    // Ten days are more than one half-life of I-131: the correction more than doubles it.
    EXPECT_GT(Reported("I-131")->decayCorrected, 2.0 * Reported("I-131")->specificActivity);
}

TEST_F(ActivityTest, NegativeActivityIsDroppedAndTheSetSolvedAgain) {
    // Aa alone predicts 100 at 200 keV from its 100 keV peak, but only 10 is measured there, so
    // solving Bb alongside it gives Bb a negative activity. Bb is dropped and Aa is solved again
    // on its own.
    AddNuclide("Aa", {{100.0f, 0.5f, 0.0f}, {200.0f, 0.5f, 0.0f}});
    AddNuclide("Bb", {{200.0f, 0.5f, 0.0f}, {300.0f, 0.5f, 0.0f}});
    AddPeak(100.0f, 100.0);
    AddPeak(200.0f, 10.0);  // A alone predicts 100 here
    AddPeak(300.0f, 2.0, 50.0f);
    ASSERT_EQ(QuantitativeAnalysis(ws), 1);
    EXPECT_TRUE(InDiagnosticReport("Bb       had a negative activity\r\n"));
    ASSERT_EQ(ws.quant.reported.size(), 1u);
    EXPECT_NE(Reported("Aa"), nullptr);
    // After the second solve no line assignment is left pending.
    for (const LineAssignment& a : ws.quant.assignments) EXPECT_EQ(a.pending, 0);
}

TEST_F(ActivityTest, ConsistencyCheckDiscountsTheOutlyingPeakAndEnds) {
    AddFiveLinesOneOutlying();
    ASSERT_EQ(QuantitativeAnalysis(ws), 1);
    ASSERT_NE(Reported("Multi"), nullptr);
    // The discounted peak keeps a little weight.
    EXPECT_NEAR(Reported("Multi")->activity, 1250.0, 5.0);
    EXPECT_EQ(Reported("Multi")->flag, ' ');
    EXPECT_TRUE(InActivityReport(
        "   3   300.00   300.00   0.00   20.00      50.1 *   2.5000e+03   99.9  \r\n"))
        << ws.quant.activityText;
}

TEST_F(ActivityTest, DiscountedPeakUncertaintyIsWrittenIntoThePeakList) {
    // The discounted u(p) is 99.9 s_a / s, so that its line uncertainty at
    // the activity sigma is 99.9 %; the other peaks keep theirs.
    AddFiveLinesOneOutlying();
    struct Case {
        float areaSigma, activitySigma;
    };
    // The cases vary the ratio of area sigma to activity sigma; the discounted peak's uncertainty
    // should scale as 99.9 × areaSigma / activitySigma.
    for (const Case& c : {Case{1.0f, 1.0f}, Case{2.0f, 1.0f}, Case{1.0f, 2.0f}}) {
        ws.params.AreaSigma = c.areaSigma;
        ws.params.ActSigma = c.activitySigma;
        // Every peak's uncertainty is reset to 1 before each run, so no value from an earlier
        // iteration carries over.
        for (int k = 1; k <= ws.peaks.count; ++k) ws.peaks[k].gammasPerSecondUncert = 1.0f;
        ASSERT_EQ(QuantitativeAnalysis(ws), 1);
        ASSERT_NE(Reported("Multi"), nullptr);
        for (int k = 1; k <= ws.peaks.count; ++k)
            EXPECT_FLOAT_EQ(ws.peaks[k].gammasPerSecondUncert,
                            k == 3 ? 99.9f * c.areaSigma / c.activitySigma : 1.0f)
                << "peak " << k << ", sigmas " << c.areaSigma << " " << c.activitySigma;
        EXPECT_TRUE(InActivityReport(" *   2.5000e+03   99.9  \r\n")) << ws.quant.activityText;
    }
}

// Cc's lines are exactly the sum of Aa's and Bb's, so the set cannot be solved. All three are
// flagged '?', none is reported, and no NaN reaches the report text.
TEST_F(ActivityTest, SingularSetLeavesItsNuclidesUndetermined) {
    // Cc's lines are those of Aa and Bb together.
    AddNuclide("Aa", {{100.0f, 0.5f, 0.0f}, {200.0f, 0.5f, 0.0f}});
    AddNuclide("Bb", {{200.0f, 0.5f, 0.0f}, {300.0f, 0.5f, 0.0f}});
    AddNuclide("Cc", {{100.0f, 0.5f, 0.0f}, {200.0f, 1.0f, 0.0f}, {300.0f, 0.5f, 0.0f}});
    AddPeak(100.0f, 100.0);
    AddPeak(200.0f, 200.0);
    AddPeak(300.0f, 100.0);
    ASSERT_EQ(QuantitativeAnalysis(ws), 1);
    ASSERT_EQ(ws.quant.identified.size(), 3u);
    for (const NuclideResult& n : ws.quant.identified) EXPECT_EQ(n.flag, '?');
    EXPECT_TRUE(ws.quant.reported.empty());
    EXPECT_TRUE(InActivityReport("\r\n Cc     ? - Activity could not be determined"));
    EXPECT_EQ(ws.quant.activityText.find("nan"), std::string::npos);
}

TEST_F(ActivityTest, UncertainNuclideIsRemovedWithItsNote) {
    // The peak's 25 % uncertainty is above the 10 % limit, so Cs-137 is removed and a note gives
    // its uncertainty.
    ws.params.MaxActUncert = 10.0f;
    AddNuclide("Cs-137", {{661.657f, 0.85f, 0.0f}});
    AddPeak(661.7f, 85.0, 25.0f);
    ASSERT_EQ(QuantitativeAnalysis(ws), 1);
    EXPECT_TRUE(ws.quant.reported.empty());
    EXPECT_TRUE(InActivityReport("Removed Cs-137  , Activity Uncertainty was:- 25.0 %\r\n\r\n"));
}

TEST_F(ActivityTest, MissingStrongLineBelowTheFoundActivityFlagsTheNuclide) {
    // The 1332 keV line has no peak, and a flat low continuum makes its limit
    // of determination a small part of the activity found at 1173 keV.
    for (int c = 0; c < 4096; ++c) ws.spectrum.counts[static_cast<std::size_t>(c)] = 1.0;
    AddNuclide("Co-60", {{1173.228f, 0.9985f, 0.0f}, {1332.492f, 0.9998f, 0.0f}});
    AddPeak(1173.2f, 100.0);
    // The confidence threshold is lowered so that Co-60, with one of its two lines found, is still
    // reported.
    ws.params.MinConfidence = 0.4f;
    ASSERT_EQ(QuantitativeAnalysis(ws), 1);
    ASSERT_NE(Reported("Co-60"), nullptr);
    EXPECT_EQ(Reported("Co-60")->flag, '*');
    // The '*' flag is also written into the padded name.
    EXPECT_EQ(Reported("Co-60")->name, "Co-60  *");
    EXPECT_TRUE(InActivityReport(" * No Peak at 1332.5 keV, Limit of Determination only "));
    // The limit's working lines go to the diagnostic report, after the
    // identification lines of the nuclide.
    EXPECT_TRUE(InDiagnosticReport(
        "Co-60    - Only found 1 Peaks out of 2\r\n"
        "                                    1327.0    1337.0       19.7  ( n=8, 2m=6 )\r\n"
        "      Using Poisson distribution                           27.0\r\n"))
        << ws.quant.diagnosticText;
}

TEST_F(ActivityTest, EmptyOrBackgroundOnlyPeakListsSaySoAndNothingMore) {
    struct Case {
        int peaks;
        bool present;
        const char* text;
    };
    // Two cases: no peaks at all, and two peaks added with a zero third argument, which the
    // analysis reports as all removed by background subtraction. Either way the report is only the
    // header and one sentence.
    for (const Case& c :
         {Case{0, false, "                    No Significant Peaks were found.\r\n\r\n"},
          Case{2, false, "\t\t\t  All Peaks were removed by Background Subtraction.\r\n\r\n"}}) {
        // The peak count is reset so that each case starts from an empty peak list.
        ws.peaks.count = 0;
        for (int k = 0; k < c.peaks; ++k)
            AddPeak(100.0f * static_cast<float>(k + 1), 10.0, c.present ? 2.0f : 0.0f);
        AddNuclide("Aa", {{100.0f, 1.0f, 0.0f}});
        ASSERT_EQ(QuantitativeAnalysis(ws), 1);
        EXPECT_EQ(ws.quant.activityText,
                  "\r\n\t           Activity Report for Spectrum File:- TEST0001.dat\r\n\r\n" +
                      std::string(c.text));
        EXPECT_TRUE(ws.quant.identified.empty());
    }
}

// Corrections asked for and not in force: an unattended run says which in
// its messages, and the diagnostic report names them; the activities stand.
TEST_F(ActivityTest, CorrectionsAskedForAndNotAppliedAreSaid) {
    AddNuclide("Cs-137", {{661.657f, 0.85f, 0.0f}}, 15.8e6f, 661.657f);
    AddPeak(661.7f, 85.0);
    // Both corrections are asked for while the density calibration is marked missing, and the
    // automated run reports each missing correction through the prompt.
    ws.params.DensityCorr = 1;
    ws.params.GeomCorr = 1;
    ws.calibrationState.densityMissing =
        "There are not yet two Weights Calibrated on Detector 1 for Geometry 1";
    ws.run.automated = true;
    ASSERT_EQ(QuantitativeAnalysis(ws), 1);
    EXPECT_TRUE(prompt.Saw("There are not yet two Weights Calibrated on Detector 1 for Geometry 1"));
    EXPECT_TRUE(prompt.Saw("No Counting geometry correction factors are loaded"));
    const std::string diagnostic = ReadText(ws.workingDir / "Diagnostic Report.txt");
    EXPECT_NE(diagnostic.find("Correction not applied: There are not yet two Weights"),
              std::string::npos);
    EXPECT_NE(diagnostic.find("Correction not applied: No Counting geometry"), std::string::npos);
    ASSERT_NE(Reported("Cs-137"), nullptr);
    // The activity is unchanged by the corrections that were not applied.
    EXPECT_NEAR(Reported("Cs-137")->activity, 100.0, 1e-2);

    // Neither asked for: nothing said.
    prompt.Clear();
    // With neither correction asked for, no prompt and no diagnostic line mention them.
    ws.params.DensityCorr = 0;
    ws.params.GeomCorr = 0;
    ASSERT_EQ(QuantitativeAnalysis(ws), 1);
    EXPECT_FALSE(prompt.Saw("Correction not applied"));
    EXPECT_EQ(ReadText(ws.workingDir / "Diagnostic Report.txt").find("Correction not applied"),
              std::string::npos);
}

TEST_F(ActivityTest, TooBigInterferenceMatrixStopsTheAnalysis) {
    AddPeak(100.0f, 10.0);
    // One more nuclide than kSetNuclideLimit all share the 100 keV peak, so they form a single
    // interference set that is too large.
    for (int n = 0; n < kSetNuclideLimit + 1; ++n)
        AddNuclide("N" + std::to_string(n), {{100.0f, 1.0f, 0.0f}});
    // The analysis fails, raises the matrixTooBig flag, shows the prompt and leaves no completed
    // report.
    EXPECT_EQ(QuantitativeAnalysis(ws), 0);
    EXPECT_TRUE(ws.quant.matrixTooBig);
    ASSERT_FALSE(prompt.prompts().empty());
    EXPECT_EQ(prompt.prompts().back().text, "Reduce the Energy Tolerance and/or Confidence Value");
    EXPECT_EQ(prompt.prompts().back().caption, "The Interference Matrix is too Big");
    EXPECT_FALSE(InActivityReport("All Peaks were identified"));
}

TEST_F(ActivityTest, UnfittedPeaksAreAskedAboutAndNoAbandons) {
    AddNuclide("Cs-137", {{661.657f, 0.85f, 0.0f}});
    AddPeak(661.7f, 85.0);
    ws.fitting.peaksFitted = false;
    // Answering No to the unfitted-peaks warning stops the analysis before the activity report
    // file is written; answering Yes lets it run.
    prompt.Queue(kAnswerNo);
    EXPECT_EQ(QuantitativeAnalysis(ws), 0);
    EXPECT_TRUE(
        prompt.Saw("Warning - not all peaks have been fitted yet, do you want to continue ?"));
    EXPECT_FALSE(FileExists(ws.workingDir / "Activity Report.txt"));
    prompt.Queue(kAnswerYes);
    EXPECT_EQ(QuantitativeAnalysis(ws), 1);
    EXPECT_EQ(ws.quant.reported.size(), 1u);
}

TEST_F(ActivityTest, PulserPeakIsLeftOutAndGivenBackAfterwards) {
    ws.params.PulserCorr = 1;
    AddNuclide("Cs-137", {{661.657f, 0.85f, 0.0f}});
    AddPeak(661.7f, 85.0);
    // AddPeak returns the new peak's index, here 2; the pulser peak is left out of the analysis
    // and its 0.5 uncertainties are unchanged afterwards.
    ws.peaks.pulserPeak = AddPeak(3000.0f, 50.0, 0.5f);
    ASSERT_EQ(QuantitativeAnalysis(ws), 1);
    EXPECT_EQ(ws.peaks[2].netAreaUncert, 0.5f);
    EXPECT_EQ(ws.peaks[2].gammasPerSecondUncert, 0.5f);
    // Not present during the analysis, so not listed as unidentified, nor
    // counted as a significant unidentified peak afterwards.
    EXPECT_TRUE(InActivityReport("All Peaks were identified."));
    EXPECT_FALSE(ws.peaks[2].unidentified);
    EXPECT_EQ(status.last(), "Finished Quantitative Analysis");
}

TEST_F(ActivityTest, AutoCalFirstPassGathersRecalibrationPointsWithTheWiderTolerance) {
    AddNuclide("Cs-137", {{661.657f, 0.85f, 0.0f}});
    AddNuclide("Co-60", {{1173.228f, 0.9985f, 0.0f}, {1332.492f, 0.9998f, 0.0f}});
    // Positioned 1 keV off the library energy, this peak is only matched under the first pass's
    // wider tolerance. Its recorded channel is the 660.66 given here.
    AddPeak(660.66f, 85.0);  // 1 keV off: only the wider tolerance takes it
    AddPeak(1173.2f, 99.85);
    // At 30 % uncertainty this peak yields no recalibration point, leaving two.
    AddPeak(1332.5f, 50.0, 30.0f);  // too uncertain for a point
    ASSERT_EQ(QuantitativeAnalysisPass(ws, true), 1);
    // The first pass leaves energyReCalibrating false once it returns.
    EXPECT_FALSE(ws.energyReCalibrating);
    ASSERT_EQ(ws.quant.recalibrationPoints.size(), 2u);
    EXPECT_EQ(ws.quant.recalibrationPoints[0].channel, 660.66f);
    EXPECT_EQ(ws.quant.recalibrationPoints[0].energy, 661.657f);
    EXPECT_EQ(ws.quant.recalibrationPoints[1].energy, 1173.228f);

    // A normal analysis clears the gathered points and, at the normal tolerance, no longer matches
    // the 660.66 peak to Cs-137.
    ASSERT_EQ(QuantitativeAnalysis(ws), 1);
    EXPECT_TRUE(ws.quant.recalibrationPoints.empty());
    EXPECT_EQ(Reported("Cs-137"), nullptr);
}

// Quan with Auto-cal: the points of the first pass (both above 300 keV, so
// with the "Offset" point) refit the calibration, and the second pass finds
// with the normal tolerance the peak that had drifted beyond it.
TEST_F(ActivityTest, QuanWithAutoCalAnalysesAgainWithTheRefittedCalibration) {
    AddNuclide("Cs-137", {{661.657f, 0.85f, 0.0f}});
    AddNuclide("Co-60", {{1173.228f, 0.9985f, 0.0f}, {1332.492f, 0.9998f, 0.0f}});
    AddPeak(660.66f, 85.0);
    AddPeak(1173.2f, 99.85);
    AddPeak(1332.5f, 50.0, 30.0f);
    bool recalibrated = false;
    ASSERT_EQ(QuantitativeAnalysisWithAutoCalibration(ws, {}, &recalibrated), 1);
    EXPECT_TRUE(recalibrated);
    EXPECT_FALSE(ws.energyReCalibrating);
    EXPECT_TRUE(ws.calibrationModified);
    // Three terms come from the two points plus the offset point.
    EXPECT_EQ(ws.spectrum.calibration.energyTerms, 3.0f);  // two peaks and the offset point
    // The refit maps 660.66 to 661.657 keV, and the offset point pins channel 0 to 0 keV.
    EXPECT_NEAR(ChannelToEnergy(ws.spectrum.calibration, 660.66f), 661.657, 0.01);
    EXPECT_NEAR(ChannelToEnergy(ws.spectrum.calibration, 0.0f), 0.0, 0.01);
    EXPECT_NE(Reported("Cs-137"), nullptr);
    EXPECT_FALSE(ws.quant.autoCalFirstPass);
    EXPECT_EQ(status.last(), "Finished Quantitative Analysis");
}

TEST_F(ActivityTest, CascadeSummingNuclidesLeaveTheLibraryAsItWas) {
    ws.params.UseSumLibrary = 1;
    // The sum-peak library entry lists 2505.7 keV, which is 1173.2 + 1332.5, the two Co-60 lines
    // summed.
    const std::string sums = "Co-60\xE4S\r\n2505.7 100 1173.2 1332.5\r\n";
    testing::WriteBytes(ws.librariesDir() / "Sum Peaks Library.txt",
                        std::vector<std::uint8_t>(sums.begin(), sums.end()));
    AddNuclide("Co-60", {{1173.228f, 0.9985f, 0.0f}, {1332.492f, 0.9998f, 0.0f}});
    AddPeak(1173.2f, 99.85);
    AddPeak(1332.5f, 99.98);
    AddPeak(2505.7f, 100.0);
    // The library is copied so it can be shown unchanged afterwards: the sum nuclide is reported,
    // but its record and lines are not left in the library and it is not marked modified.
    const NuclideLibrary before = ws.library;
    ASSERT_EQ(QuantitativeAnalysis(ws), 1);
    // The second reported entry is the sum-library nuclide, and it carries the cascadeSumming
    // flag.
    EXPECT_EQ(ReportedNames(), "Co-60   ;Co-60\xE4S ;");
    EXPECT_TRUE(ws.quant.reported[1].cascadeSumming);
    EXPECT_EQ(ws.library.records, before.records);
    EXPECT_EQ(ws.library.lines, before.lines);
    EXPECT_FALSE(ws.library.modified);
}

TEST_F(ActivityTest, StopRequestStillWritesTheReportsButFailsTheAnalysis) {
    AddNuclide("Cs-137", {{661.657f, 0.85f, 0.0f}});
    AddPeak(661.7f, 85.0);
    // A stop requested before the run makes the analysis return 0 and set aborted with nothing
    // reported. The activity report and QuanMat.bin are still written.
    ws.stop.Request();
    EXPECT_EQ(QuantitativeAnalysis(ws), 0);
    EXPECT_TRUE(ws.quant.aborted);
    EXPECT_TRUE(ws.quant.reported.empty());
    EXPECT_TRUE(FileExists(ws.workingDir / "Activity Report.txt"));
    EXPECT_TRUE(FileExists(ws.workingDir / "QuanMat.bin"));
}

}  // namespace
}  // namespace corvalites
