// The calibration as the rest of the system meets it: the defaults of another
// detector, the set-up's parameter file number, the sample information
// dialogue's geometry box, and the example detector's calibration.

#include <gtest/gtest.h>

#include <cmath>

#include "analysis/parameters/defaults_load.h"
#include "analysis/parameters/parameter_setup.h"
#include "analysis/spectrum_open.h"
#include "calibration/calibration_file.h"
#include "calibration/current_calibration.h"
#include "calibration/geometry_choice.h"
#include "calibration_fixture.h"
#include "examples/example_calibration.h"
#include "spectrum/sample_editing.h"

namespace corvalites {
namespace {

using testing::CalibratedRecord;
using testing::CalibrationFileImage;

// Defaults of detector 2 whose foreign spectra use calibration file 2.
void WriteDefaultsOfDetector2(Workspace& ws) {
    const AnalysisParameters current = ws.params;
    ws.params.DetectorNumber = 2;
    ws.params.DefaultDetFile = 2;
    ASSERT_EQ(SaveDefaults(ws), 1);
    ws.params = current;
}

TEST(CalibrationWithDefaults, ForeignSpectrumFollowsTheNewCalibrationFile) {
    testing::CalibrationFixture f;
    f.ws.params.DefaultDetFile = 1;
    f.ws.params.DefaultGeometry = 2;
    WriteDefaultsOfDetector2(f.ws);
    auto image = CalibrationFileImage(50, {1, 2});
    f.WriteFile("Det_02.cal", image);

    ASSERT_EQ(LoadDefaults(f.ws, 2), 1);
    EXPECT_EQ(f.ws.spectrum.info.DetectorFile, 2);
    EXPECT_EQ(f.ws.spectrum.calibration.geometryDescription.str(), "Geometry 2");

    // An unsaved calibration is not thrown away.
    f.ws.spectrum.calibration = DetectorCalibration{};
    f.ws.params.DefaultDetFile = 1;
    f.ws.calibrationModified = true;
    ASSERT_EQ(LoadDefaults(f.ws, 2), 1);
    EXPECT_EQ(f.ws.spectrum.calibration, DetectorCalibration{});

    // A native spectrum keeps its own calibration.
    f.ws.calibrationModified = false;
    f.ws.params.DefaultDetFile = 1;
    f.ws.spectrum.format = kFormatNative;
    ASSERT_EQ(LoadDefaults(f.ws, 2), 1);
    EXPECT_EQ(f.ws.spectrum.calibration, DetectorCalibration{});
}

TEST(CalibrationWithDefaults, NewParameterFileNumberLoadsItsCalibration) {
    testing::CalibrationFixture f;
    f.WriteFile("Det_12.cal", CalibrationFileImage(50, {1}));
    f.ws.params.DefaultDetFile = 3;
    f.ws.params.DefaultGeometry = 1;
    ASSERT_EQ(SetParameterFileNumber(f.ws, 12), 1);
    EXPECT_EQ(f.ws.spectrum.info.DetectorFile, 12);
    EXPECT_EQ(f.ws.spectrum.calibration.geometryDescription.str(), "Geometry 1");
}

// A foreign spectrum (plain text counts) opened with calibration file 1.
struct ForeignOpen : testing::CalibrationFixture {
    ForeignOpen() {
        std::string text;
        for (int channel = 0; channel < 1024; ++channel) {
            text += channel == 0 ? "3600" : channel == 1 ? "3650" : "100";
            text += channel % 8 == 7 ? "\r\n" : " ";
        }
        WriteFile("sample.txt", std::vector<std::uint8_t>(text.begin(), text.end()));
        ws.spectrum.format = kFormatText;
        ws.spectrum.fileName = "sample.txt";
        ws.params.TextChannelsPerLine = 8;
        ws.params.DefaultDetFile = 1;
        ws.params.DefaultGeometry = 2;
    }
};

TEST(OpeningASpectrum, LoadsTheCalibrationOfItsDetectorFile) {
    ForeignOpen f;
    f.WriteFile("Det_01.cal", CalibrationFileImage(50, {1, 2}));
    ASSERT_EQ(OpenSpectrum(f.ws, false), 1);
    const SpectrumRecord& s = f.ws.spectrum;
    EXPECT_EQ(s.info.DetectorFile, 1);
    EXPECT_EQ(s.info.GeomNum, 2);
    EXPECT_EQ(s.calibration.energyCoeff, CalibratedRecord(1).energyCoeff);
    EXPECT_EQ(s.calibration.geometryDescription.str(), "Geometry 2");
    EXPECT_EQ(s.info.SampleSize, 200.0f);  // the text file has none: the geometry's
    EXPECT_EQ(s.info.SizeUnits.str(), "gram");
}

TEST(OpeningASpectrum, MissingCalibrationFailsOnlyAnUnattendedAnalysis) {
    {
        ForeignOpen f;  // interactive: told, and the spectrum is there to work on
        EXPECT_EQ(OpenSpectrum(f.ws, true), 1);
        EXPECT_TRUE(f.prompt.Saw("Warning, could not open Calibration file:- "));
    }
    {
        ForeignOpen f;
        f.ws.run.automated = f.ws.run.analyse = true;
        EXPECT_EQ(OpenSpectrum(f.ws, false), 0);
        EXPECT_FALSE(f.ws.spectrum.present);
    }
    {
        ForeignOpen f;  // an unattended calibration may be making the file
        f.ws.run.automated = f.ws.run.analyse = f.ws.run.energyCal = true;
        EXPECT_EQ(OpenSpectrum(f.ws, false), 1);
    }
}

// A calibration file of random bytes is no calibration: an unattended
// analysis must fail rather than report what it finds with it.
TEST(OpeningASpectrum, DamagedCalibrationFailsAnUnattendedAnalysis) {
    ForeignOpen f;
    std::vector<std::uint8_t> garbage(50 * kCalibrationRecordSize);
    std::uint32_t state = 7;
    for (auto& b : garbage)
        b = static_cast<std::uint8_t>((state = state * 1103515245u + 12345u) >> 24);
    f.WriteFile("Det_01.cal", garbage);
    f.ws.run.automated = f.ws.run.analyse = true;
    EXPECT_EQ(OpenSpectrum(f.ws, false), 0);
    EXPECT_FALSE(f.ws.spectrum.present);
    EXPECT_TRUE(f.prompt.Saw("The calibration file " + f.Path("Det_01.cal").string() +
                             " cannot be used: "));
}

TEST(SampleDialogueGeometry, ListAndChoice) {
    testing::CalibrationFixture f;
    f.WriteFile("Det_01.cal", CalibrationFileImage(50, {1, 3}));
    SpectrumRecord& s = f.ws.spectrum;
    s.info.LiveTime = 100.0f;
    ASSERT_EQ(LoadDetectorCalibration(f.ws, 1, 1, false), 1);
    EXPECT_EQ(s.info.SampleSize, 100.0f);

    const GeometryBox box = LoadGeometryBox(f.ws);
    EXPECT_TRUE(box.enabled);
    ASSERT_EQ(box.choices.size(), 2u);
    EXPECT_EQ(box.choices[1].number, 3);
    EXPECT_EQ(box.choices[1].text, "3 - Geometry 3");

    // The boxes are applied first, then the geometry loaded: the sample size
    // still suggested by geometry 1 follows geometry 3.
    SampleForm form = LoadSampleForm(f.ws);
    form.user = "Analyst";
    s.modified = false;
    EXPECT_EQ(ChooseGeometry(f.ws, form, 3), "");
    EXPECT_EQ(s.info.GeomNum, 3);
    EXPECT_EQ(s.info.User.str(), "Analyst");
    EXPECT_EQ(s.info.SampleSize, 300.0f);
    EXPECT_TRUE(s.modified);

    // A form that does not validate loads nothing.
    form = LoadSampleForm(f.ws);
    form.liveTime = "0";
    EXPECT_EQ(ChooseGeometry(f.ws, form, 1), "The Live Time should be > zero");
    EXPECT_EQ(s.info.GeomNum, 3);
}

TEST(SampleDialogueGeometry, SpectrumsOwnCalibration) {
    testing::CalibrationFixture f;
    SpectrumRecord& s = f.ws.spectrum;
    s.info.DetectorFile = 0;
    GeometryBox box = LoadGeometryBox(f.ws);
    EXPECT_FALSE(box.enabled);
    EXPECT_EQ(box.shown, "No Efficiency Calibration");

    s.calibration = CalibratedRecord(4);
    box = LoadGeometryBox(f.ws);
    EXPECT_EQ(box.shown, "Geometry 4");
    EXPECT_EQ(ChooseGeometry(f.ws, LoadSampleForm(f.ws), 2), "");
    EXPECT_EQ(s.calibration, CalibratedRecord(4));  // nothing to choose from
}

// The example detector's calibration, written and read back through the
// calibration file, reproduces the synthetic detector it describes.
TEST(ExampleCalibration, MatchesTheSyntheticDetector) {
    const tools::SyntheticDetector detector;
    tools::ExampleCalibration example;
    ASSERT_TRUE(tools::MakeExampleCalibration(detector, example));

    testing::CalibrationFixture f;
    f.ws.spectrum.calibration = example.record;
    f.ws.spectrum.efficiencyPoints = example.points;
    f.ws.spectrum.info.DetectorFile = 1;
    f.ws.spectrum.info.GeomNum = 1;
    NoteCalibrationChanged(f.ws, CalibrationBlock::Energy);
    NoteCalibrationChanged(f.ws, CalibrationBlock::Shape);
    NoteCalibrationChanged(f.ws, CalibrationBlock::Efficiency);
    ASSERT_EQ(SaveDetectorCalibration(f.ws, false), 1);

    f.ws.spectrum = SpectrumRecord{};
    f.ws.spectrum.format = kFormatChn;
    ASSERT_EQ(LoadDetectorCalibration(f.ws, 1, 1, true), 1);
    EXPECT_TRUE(f.prompt.prompts().empty());
    EXPECT_EQ(f.ws.spectrum.info.SampleSize, 450.0f);
    EXPECT_EQ(f.ws.spectrum.efficiencyPoints.count, example.points.count);

    for (int i = 0; i < example.points.count; ++i) {
        const float e = example.points.energy[i];
        SCOPED_TRACE(e);
        float u = 0.0f;
        const float eff = EfficiencyAt(f.ws, e, &u);
        EXPECT_NEAR(eff, example.points.efficiency[i], 0.01 * example.points.efficiency[i]);
        EXPECT_GT(u, 0.0f);
        EXPECT_LT(u, 0.05f);
        const double fwhm = 2.355 * PeakWidthAt(f.ws, EnergyToChannel(f.ws, e)) * detector.gain;
        EXPECT_NEAR(fwhm, tools::FwhmAt(detector, e), 0.03 * tools::FwhmAt(detector, e));
        EXPECT_NEAR(EnergyToChannel(f.ws, e), (e - detector.offset) / detector.gain, 1e-2);
    }
    // The two sections meet at the crossover.
    EXPECT_NEAR(EfficiencyAt(f.ws, 200.0f, nullptr), EfficiencyAt(f.ws, 200.01f, nullptr), 0.002);
}

}  // namespace
}  // namespace corvalites
