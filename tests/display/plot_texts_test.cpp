// The plot's texts: the title line, the cursor readout, the region and peak
// lines in keV and in channels, the efficiency readout's number forms, the
// Possible Radionuclides list and the missing-calibration messages.

#include <gtest/gtest.h>

#include "display/fitted_region.h"
#include "display/plot_texts.h"
#include "support/shell_fixture.h"

namespace corvalites {
namespace {

// 1024 channels at 0.5 keV a channel.
struct PlotTexts : ::testing::Test {
    // Sets up 1024 channels with 25.4 counts at channel 1000, which the readouts round to 25, and
    // starts with an energy calibration.
    PlotTexts() {
        f.ws.spectrum.info.NumChannels = 1024;
        f.ws.spectrum.counts[1000] = 25.4;
        Calibrate();
    }
    void Calibrate() {
        // Two terms with coefficients 0 and 0.5 give energy = 0.5 × channel, so channel 1000 reads
        // 500.0 keV and channel 200 reads 100.0 keV.
        f.ws.spectrum.calibration.energyTerms = 2.0f;
        f.ws.spectrum.calibration.energyCoeff = {0.0f, 0.5f, 0.0f};
    }
    // A default calibration has no energy terms, and the texts then fall back to channel numbers.
    void Uncalibrate() { f.ws.spectrum.calibration = DetectorCalibration{}; }

    testing::ShellFixture f;
    DisplayState state;
};

TEST_F(PlotTexts, TitleLine) {
    struct Case {
        PlotContent content;
        YScale scale;
        double yMax;
        int magnification;
        const char* title;
    };
    // A Y maximum of 1234.6 is rounded to 1235, a magnification of 1 adds no suffix, and the
    // efficiency and peak-width plots give no Y maximum.
    const Case cases[] = {
        {PlotContent::kSpectrum, YScale::kLinear, 1234.6, 1, "Linear Plot - Y Max is 1235 counts"},
        {PlotContent::kSpectrum, YScale::kLog, 7.0, 4, "Log Plot - Y Max is 7 counts ( times 4 magnification )"},
        {PlotContent::kSpectrum, YScale::kSquareRoot, 1.0, 1, "SqRt Plot - Y Max is 1 counts"},
        {PlotContent::kEfficiency, YScale::kLinear, 99.0, 1, "Linear Plot"},
        {PlotContent::kPeakWidth, YScale::kLog, 99.0, 2, "Log Plot ( times 2 magnification )"},
    };
    for (const Case& c : cases) {
        state.content = c.content;
        state.yScale = c.scale;
        state.yMax = c.yMax;
        state.magnification = c.magnification;
        EXPECT_EQ(TitleLine(state), c.title);
    }
}

TEST_F(PlotTexts, CursorReadoutWithAndWithoutEnergyAndOverlap) {
    state.cursor = 1000;
    // 1000 × 0.5 = 500.0 keV, and 25.4 counts are shown as 25.
    EXPECT_EQ(CursorReadout(f.ws, state), "Cursor at Chan 1000, 500.0 keV with 25 counts");
    f.ws.spectrum.overlayShown = true;
    f.ws.spectrum.overlay[1000] = 12.0;
    // The overlap value is the overlay count plus the offset: 12.0 − 2.5 = 9.5.
    state.overlapOffset = -2.5;
    EXPECT_EQ(CursorReadout(f.ws, state),
              "Cursor at Chan 1000, 500.0 keV with 25 counts, overlap value is 9.5");
    Uncalibrate();
    f.ws.spectrum.overlayShown = false;
    // Without an energy calibration the keV part is dropped, and with the overlay hidden the
    // overlap part is too.
    EXPECT_EQ(CursorReadout(f.ws, state), "Cursor at Chan 1000 with 25 counts");
    // A cursor beyond the spectrum reads its last channel.
    state.cursor = 5000;
    // A cursor past the spectrum is clamped to channel 1023, which the fixture never filled, so 0
    // counts are shown.
    EXPECT_EQ(CursorReadout(f.ws, state), "Cursor at Chan 1023 with 0 counts");
}

TEST_F(PlotTexts, RegionAndPeakLines) {
    FittedRegionCurves region;
    // Channels 200 and 260 become 100.0 and 130.0 keV, and a chi-square of 1.234 is printed with
    // two decimals.
    region.channels = {200, 260};
    region.continuum = ContinuumKind::kNonLinear;
    region.chiSquare = 1.234;
    EXPECT_EQ(RegionLine(f.ws, state, &region),
              "Fitting region is from 100.0 to 130.0 keV using a non-linear continuum - ChiSq is 1.23");
    // In a summation region the Currie critical limit (41.6, shown as 42) takes the place of the
    // continuum kind and the chi-square.
    region.summation = true;
    region.criticalLimit = 41.6;
    EXPECT_EQ(RegionLine(f.ws, state, &region),
              "Fitting region is from 100.0 to 130.0 keV, the Currie Critical Limit is 42 counts");
    region.summation = false;
    region.continuum = ContinuumKind::kStep;
    // Asking for channels switches the region line to channel numbers even while a calibration is
    // loaded.
    state.unitsInChannels = true;
    EXPECT_EQ(RegionLine(f.ws, state, &region),
              "Fitting region is from channel 200 to 260 using a step continuum - ChiSq is 1.23");
    state.unitsInChannels = false;

    // No region: the selected peak, or nothing.
    EXPECT_EQ(RegionLine(f.ws, state, nullptr), "");
    // Peaks are numbered from 1; the centroid 300.4 is shown as 150.2 keV and the significance
    // 12.34 as 12.3 in a padded field.
    f.ws.peaks.count = 1;
    f.ws.peaks[1].centroid = 300.4f;
    f.ws.peaks[1].significance = 12.34f;
    f.ws.peaks.currentPeak = 1;
    EXPECT_EQ(RegionLine(f.ws, state, nullptr),
              "The centre of peak 1 is at  150.2 keV,  -  Significance is   12.3");
    Uncalibrate();
    // Uncalibrated, the centroid is given as channel 300.
    EXPECT_EQ(RegionLine(f.ws, state, nullptr),
              "The centre of peak 1 is channel 300,  -  Significance is   12.3");
    // Without a calibration the region line uses channels even though unitsInChannels is false.
    region.continuum = ContinuumKind::kLinear;
    EXPECT_EQ(RegionLine(f.ws, state, &region),
              "Fitting region is from channel 200 to 260 using a linear continuum - ChiSq is 1.23");
}

// Percentages of 0.1 or less use a leading-space exponent form; anything above gets four decimals.
// The 0.1001 case sits just past that boundary.
TEST(EfficiencyText, ExponentFormAtOneTenthPercentOrLess) {
    struct Case {
        double percent;
        const char* text;
    };
    const Case cases[] = {
        {0.05, " 5.000e-02"}, {0.1, " 1.000e-01"}, {0.1001, "0.1001"},
        {1.91714, "1.9171"},  {25.0, "25.0000"},
    };
    for (const Case& c : cases) EXPECT_EQ(EfficiencyPercentText(c.percent), c.text) << c.percent;
}

TEST(EfficiencyText, CorrectedValueWhenACorrectionIsInForce) {
    // Efficiencies are fractions shown as percentages: 0.05 reads 5.0000 % and 0.0005 reads 0.05
    // %, which falls into the exponent form. Uncertainties of 0.02 and 0.04 read 2.0 % and 4.0 %.
    EfficiencyPoints points;
    points.count = 2;
    points.energy[0] = 100.0f;
    points.energy[1] = 1000.0f;
    points.efficiency[0] = 0.05f;
    points.efficiency[1] = 0.0005f;
    points.uncertainty[0] = 0.02f;
    points.uncertainty[1] = 0.04f;
    EvaluationContext ctx;
    ctx.points = &points;
    ctx.interpolated = true;
    const DetectorCalibration cal;
    EXPECT_EQ(EfficiencyReadout(cal, ctx, 100.0f), "Efficiency is 5.0000 % +/- 2.0 %");
    EXPECT_EQ(EfficiencyReadout(cal, ctx, 1000.0f), "Efficiency is  5.000e-02 % +/- 4.0 %");
    // A geometry factor of 2 adds a corrected value of 5.0000 / 2 = 2.5000 % with the same
    // uncertainty.
    ctx.geometryFactor = [](float) { return 2.0f; };
    EXPECT_EQ(EfficiencyReadout(cal, ctx, 100.0f),
              "Efficiency is 5.0000 % +/- 2.0 %, Corrected to 2.5000 % +/- 2.0 %");
}

TEST_F(PlotTexts, PossibleRadionuclidesStrictlyWithinTheTolerance) {
    // The tolerance is taken as 1.5 keV around 500 keV. Aaa (1.4 keV away) and Ccc-137m (1.4 keV)
    // are listed, Bbb at exactly 1.5 keV is left out because the test is strict, and Ddd is far
    // away.
    f.ws.params.EnergyTol = 2.0f;  // 1.5 keV at 500 keV
    const struct {
        const char* name;
        float energy;
        float emission;
    } lines[] = {{"Aaa", 501.4f, 0.851f}, {"Bbb", 501.5f, 0.5f}, {"Ccc-137m", 498.6f, 0.0123f},
                 {"Ddd", 600.0f, 1.0f}};
    for (const auto& line : lines) {
        NuclideRecord record;
        SetNuclideName(record, line.name);
        // The line stores nuclideCount before its record is pushed, so it indexes the record added
        // on the next line.
        f.ws.library.lines.push_back({line.energy, line.emission, 0.0f, f.ws.library.nuclideCount()});
        f.ws.library.records.push_back(record);
    }
    // Each nuclide gets a blank line, its name, its energy and its emission probability as a
    // percentage: 0.851 becomes 85.10 % and 0.0123 becomes 1.23 %.
    const std::vector<std::string> expected = {
        "",  "  Possible", "Radionuclides",
        "",  "       Aaa", "@  501.4 keV", " P\xE7: 85.10%",
        "",  "   Ccc-137m", "@  498.6 keV", " P\xE7:  1.23%",
    };
    // Channel 1000 reads 500 keV under the fixture's calibration.
    EXPECT_EQ(PossibleNuclideLines(f.ws, 1000), expected);
}

TEST_F(PlotTexts, MissingCalibrationMessages) {
    struct Case {
        PlotContent content;
        const char* message;
    };
    const Case cases[] = {
        {PlotContent::kPeakWidth, "There is no Width Calibration currently loaded"},
        {PlotContent::kLowTail, "There is no Low Energy Tailing Calibration currently loaded"},
        {PlotContent::kEfficiency, "There is no Efficiency Calibration currently loaded"},
    };
    // The fixture loads only an energy calibration, so the width, low-tail and efficiency plots
    // each report theirs as missing.
    for (const Case& c : cases) EXPECT_EQ(MissingCalibrationMessage(f.ws, c.content), c.message);
    EXPECT_EQ(MissingCalibrationMessage(f.ws, PlotContent::kEnergyCalibration), std::nullopt);
    EXPECT_EQ(MissingCalibrationMessage(f.ws, PlotContent::kSpectrum), std::nullopt);
    // Only once the energy terms are gone does the energy-calibration plot report a missing
    // calibration.
    Uncalibrate();
    EXPECT_EQ(MissingCalibrationMessage(f.ws, PlotContent::kEnergyCalibration),
              "There is no Energy Calibration currently loaded");

    // Setting these width, low-tail and high-order values is enough for all three calibrations to
    // count as loaded.
    f.ws.spectrum.calibration.widthType = 2.0f;
    f.ws.spectrum.calibration.widthCoeff = {1.0f, 0.001f, 0.0f};
    f.ws.spectrum.calibration.lowTailTerms = 2.0f;
    f.ws.spectrum.calibration.highOrder = 3.0f;
    for (const Case& c : cases) EXPECT_EQ(MissingCalibrationMessage(f.ws, c.content), std::nullopt);

    EXPECT_EQ(CalibrationPlotTitle(PlotContent::kLowTail), "Plot of Low Energy Tailing Calibration");
    f.ws.spectrum.fileName = "SOIL0001.dat";
    EXPECT_EQ(CalibrationWindowTitle(f.ws, PlotContent::kEnergyCalibration),
              "Plot of :- Energy Calibration : SOIL0001.dat ");
    // A plot that is not a calibration plot gets an empty window title.
    EXPECT_EQ(CalibrationWindowTitle(f.ws, PlotContent::kSpectrum), "");
}

}  // namespace
}  // namespace corvalites
