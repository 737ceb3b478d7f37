// Backgrounds brought in by a detector calibration's geometry, the Analyse
// and Save as Bkg command, the pulser seam of the emission rate, and rates
// that cannot be formed without a live time.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "analysis/background_command.h"
#include "calibration/calibration_file.h"
#include "driver_fixture.h"
#include "peaks/background_file.h"
#include "peaks/gammas_per_second.h"
#include "support/temp_dir.h"
#include "workspace/background_record.h"

namespace corvalites {
namespace {

struct GeometryBackgroundTest : testing::DriverTest {
    GeometryBackgroundTest() {
        std::filesystem::create_directories(dir / "bkg");
        ws.params.BackgroundDir.set((dir / "bkg").string());
        ws.params.CalibrationDir.set(dir.path().string());
        ws.params.DefaultBkgFile.set("room.bkg");
        ws.params.BkgSubtract = 1;
    }

    void WriteBackground(const std::string& name, int peaks) {
        BackgroundRecord b;
        b.peakCount = static_cast<std::int16_t>(peaks);
        std::vector<std::uint8_t> bytes = {0xFF, 0x00};
        const auto body = EncodeBackground(b);
        bytes.insert(bytes.end(), body.begin(), body.end());
        testing::WriteBytes(dir / "bkg" / name, bytes);
    }

    // "Det_01.cal" with geometry 1 calibrated and naming `background`.
    void WriteCalibration(const std::string& background) {
        DetectorCalibration c;
        c.energyTerms = 2.0f;
        c.energyCoeff = {0.0f, 0.5f, 0.0f};
        c.widthType = 2.0f;
        c.widthCoeff = {2.0f, 0.0f, 0.0f};
        c.efficiencyDate = {5, 4, 2023};
        c.defaultBackgroundFile.setUnterminated(background);
        const auto bytes = EncodeCalibration(c);
        testing::WriteBytes(dir / CalibrationFileName(1),
                            std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    }
};

TEST_F(GeometryBackgroundTest, LoadingAGeometryLoadsItsBackground) {
    struct Case {
        const char* what;
        const char* geometryFile;  // in the calibration record
        bool roomExists;
        int subtract;    // the switch before the load
        int peaks;       // background peaks in use afterwards
        int subtractOn;  // the switch afterwards
        int warnings;
    };
    const std::vector<Case> cases = {
        {"the geometry's file", "geom.bkg", true, 1, 7, 1, 0},
        {"falls back to the parameters' file", "gone.bkg", true, 1, 5, 1, 1},
        {"none named: the parameters' file", "", true, 1, 5, 1, 0},
        {"none loadable: subtraction off", "", false, 1, 0, 0, 1},
        {"subtraction off: nothing loaded", "geom.bkg", true, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(dir / "bkg" / "room.bkg");
        WriteBackground("geom.bkg", 7);
        if (c.roomExists) WriteBackground("room.bkg", 5);
        WriteCalibration(c.geometryFile);
        ws.params.BkgSubtract = c.subtract;
        ws.params.DefaultBkgFile.set("room.bkg");
        ws.spectrum.background = BackgroundRecord{};
        prompt.Clear();
        EXPECT_EQ(LoadDetectorCalibration(ws, 1, 1, true), 1) << c.what;
        EXPECT_EQ(ws.spectrum.background.peakCount, c.peaks) << c.what;
        EXPECT_EQ(ws.params.BkgSubtract, c.subtractOn) << c.what;
        EXPECT_EQ(PromptsSaying("could not open Background data file"), c.warnings) << c.what;
        // The parameters' default is never replaced by a geometry's file.
        EXPECT_EQ(ws.params.DefaultBkgFile.str(), "room.bkg") << c.what;
    }
}

struct SaveAsBackgroundTest : GeometryBackgroundTest {
    SaveAsBackgroundTest() {
        ws.params.BkgSubtract = 0;
        ws.params.SearchStart = 50.0f;
        ws.spectrum.info.LiveTime = 1000.0f;
        Build(2048, 100.0, {{600.0, 20000.0}, {1200.0, 10000.0}});
        AddNoise(7);
    }
};

TEST_F(SaveAsBackgroundTest, TheSpectrumIsSearchedFittedAndSaved) {
    ASSERT_EQ(AnalyseAndSaveAsBackground(ws), 1);
    EXPECT_EQ(status.shown.front(), "Analysing Background Spectrum");
    EXPECT_FALSE(ws.run.saveAsBackground);
    ASSERT_TRUE(std::filesystem::exists(dir / "bkg" / "room.bkg"));
    // Saving loads the file and puts it in use.
    const BackgroundRecord& b = ws.spectrum.background;
    ASSERT_EQ(b.peakCount, 2);
    EXPECT_NEAR(b.energy[0], 300.0f, 0.2f);
    EXPECT_NEAR(b.rate[0], 20.0f, 1.0f);
    EXPECT_NEAR(b.energy[1], 600.0f, 0.2f);
    EXPECT_EQ(ws.params.BkgSubtract, 1);
    EXPECT_EQ(status.last(), "Background data file:- room.bkg saved");
}

TEST_F(SaveAsBackgroundTest, NothingIsSavedWhenTheAnalysisDoesNotFinish) {
    // Aborted in the fit: the hidden peak's question answered with Abort.
    ws.lookForNewPeaks = true;
    ws.params.PromptAddPeak = 1;
    Build(2048, 100.0, {{800.0, 40000.0}, {805.0, 6000.0}});
    prompt.Queue(kAnswerCancel);
    EXPECT_EQ(AnalyseAndSaveAsBackground(ws), 0);
    EXPECT_TRUE(prompt.Saw("Add a new Peak at"));
    EXPECT_EQ(status.last(), "Background save aborted");
    EXPECT_FALSE(std::filesystem::exists(dir / "bkg" / "room.bkg"));
    EXPECT_FALSE(ws.run.saveAsBackground);
    EXPECT_EQ(ws.params.BkgSubtract, 0);

    // No spectrum: the search fails and no file is written either.
    ws.spectrum.present = false;
    EXPECT_EQ(AnalyseAndSaveAsBackground(ws), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "bkg" / "room.bkg"));
    EXPECT_FALSE(ws.run.saveAsBackground);
}

// --- Emission rates ---------------------------------------------------------

struct RateTest : testing::DriverTest {
    RateTest() {
        ws.spectrum.info.LiveTime = 1000.0f;
        ws.spectrum.info.TrueTime = 1250.0f;
        ws.peaks.count = 1;
        ws.peaks[1].centroid = 1000.0f;
        Reset();
    }
    void Reset() {
        ws.peaks[1].netArea = 5000.0f;
        ws.peaks[1].netAreaUncert = 3.0f;
    }
};

TEST_F(RateTest, APulserCorrectionScalesTheAreaOnceAndUsesTheTrueTime) {
    // No efficiency calibration: the rate is per second only.
    const PulserRateCorrection pulser{100.0, 4.0, 80.0, 12.0};
    ComputeGammasPerSecond(ws, 500.0f, 1, pulser, true);
    EXPECT_FLOAT_EQ(ws.peaks[1].netArea, 6250.0f);       // 5000 x 100 / 80
    EXPECT_NEAR(ws.peaks[1].netAreaUncert, 13.0, 1e-4);  // sqrt(4^2 + 12^2 + 3^2)
    EXPECT_FLOAT_EQ(ws.peaks[1].gammasPerSecond, 5.0f);  // 6250 / 1250 s
    // After a background subtraction the area is not scaled again.
    ComputeGammasPerSecond(ws, 500.0f, 1, pulser, false);
    EXPECT_FLOAT_EQ(ws.peaks[1].netArea, 6250.0f);
    EXPECT_FLOAT_EQ(ws.peaks[1].gammasPerSecond, 5.0f);
    // A measured rate of 0 cannot correct: live time, area as it was.
    Reset();
    ComputeGammasPerSecond(ws, 500.0f, 1, PulserRateCorrection{100.0, 4.0, 0.0, 0.0}, true);
    EXPECT_FLOAT_EQ(ws.peaks[1].netArea, 5000.0f);
    EXPECT_FLOAT_EQ(ws.peaks[1].gammasPerSecond, 5.0f);
    // Without a pulser calibration nothing is corrected, even when asked for.
    ws.params.PulserCorr = 1;
    EXPECT_FALSE(CurrentPulserRateCorrection(ws));
    EXPECT_FALSE(PulserPeakWidth(ws));
    Reset();
    ComputeGammasPerSecond(ws, 500.0f, 1);
    EXPECT_FLOAT_EQ(ws.peaks[1].netArea, 5000.0f);
}

TEST_F(RateTest, NoRateWithoutALiveTime) {
    for (const float liveTime : {0.0f, -5.0f}) {
        Reset();
        ws.spectrum.info.LiveTime = liveTime;
        ComputeGammasPerSecond(ws, 500.0f, 1);
        EXPECT_EQ(ws.peaks[1].gammasPerSecond, 0.0f) << liveTime;
        EXPECT_EQ(ws.peaks[1].gammasPerSecondUncert, 0.0f) << liveTime;
        EXPECT_EQ(ws.peaks[1].netArea, 5000.0f);  // the area itself stands
    }
}

}  // namespace
}  // namespace corvalites
