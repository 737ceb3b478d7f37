// The pulser calibration dialogue's core, and the pulser looked up by the
// peak search command with its lines in "Diagnostic Report.txt".

#include <gtest/gtest.h>

#include <span>
#include <string>

#include "analysis/calibration/pulser_session.h"
#include "analysis/peak_search_command.h"
#include "calibration/pulser_file.h"
#include "peaks/peak_list_edit.h"
#include "peaks/search_fixture.h"
#include "support/queued_file_dialogs.h"

namespace corvalites {
namespace {

namespace fs = std::filesystem;

// A pulser at channel 1010 beside a line at 600; 0.5 keV per channel.
struct PulserSessionTest : testing::RegionTest {
    PulserSessionTest() {
        ws.params.EnergyTol = 2.0f;
        ws.params.CalibrationDir.set(".");
        ws.spectrum.info.TrueTime = 100.0f;
        ws.spectrum.info.LiveTime = 95.0f;
        // File dialogs answer from this queue, which gives Ok its save path.
        ws.dialogs = &dialogs;
        // Lines at channels 600 and 1010 are built and both put in the found-peak list, so the
        // session's cursor can step between them.
        Build(2048, 200.0, {{600.0, 30000.0}, {1010.0, 20000.0}});
        for (double c : {600.0, 1010.0})
            EXPECT_GT(InsertFoundPeak(ws, static_cast<float>(c), width, 50.0f), 0);
    }

    void LoadOldCalibration() {
        PulserState& pulser = ws.calibrationState.pulser;
        // An earlier calibration with its centre at channel 1000, ten channels from the built peak
        // at 1010. The message given when no pulser peak is found quotes this 1000.
        pulser.record.centre = 1000.0f;
        pulser.record.energy = 500.0f;
        pulser.record.width = 2.0f;
        pulser.record.countRate = 250.0f;
        pulser.record.gainShift = 1;
        pulser.record.rateCorrection = 1;
        pulser.loaded = true;
    }

    testing::QueuedFileDialogs dialogs;
};

TEST_F(PulserSessionTest, NeedsEnergyAndShapeCalibrations) {
    ws.spectrum.calibration.widthType = 0.0f;
    PulserCalibrationSession session(ws);
    EXPECT_FALSE(session.Open());
    EXPECT_TRUE(prompt.Saw("The Shape Calibration should be performed first"));
    // With both calibrations now missing, the energy check is the one reported.
    ws.spectrum.calibration.energyTerms = 0.0f;
    EXPECT_FALSE(session.Open());
    EXPECT_TRUE(prompt.Saw("The Energy Calibration should be performed first"));
    // Neither refused Open leaves the pulser marked as being calibrated.
    EXPECT_FALSE(ws.calibrationState.pulser.calibrating);
}

TEST_F(PulserSessionTest, SetChannelAndOkSaveTheCalibration) {
    PulserCalibrationSession session(ws);
    ASSERT_TRUE(session.Open());
    EXPECT_EQ(session.statusText(), "Use 'Set Channel' when the Cursor is on the Pulser Peak");
    // The cursor starts on the peak at 600, and IndexRight moves it to the next found peak at
    // 1010.
    EXPECT_EQ(session.cursorChannel().value_or(-1), 600);
    session.IndexRight();
    EXPECT_EQ(session.cursorChannel().value_or(-1), 1010);
    ASSERT_TRUE(session.SetChannel());
    EXPECT_EQ(session.Shown().centre, "1010.0");
    // 505.0 keV is channel 1010 at 0.5 keV per channel.
    EXPECT_EQ(session.Shown().energy, "505.0");

    dialogs.Queue(dir / "Pulser01.cal");
    ASSERT_TRUE(session.Ok());
    EXPECT_FALSE(session.isOpen());
    const auto bytes = testing::ReadBytes(dir / "Pulser01.cal");
    // The saved file holds exactly one pulser record, which decodes to the record now in memory.
    ASSERT_EQ(bytes.size(), kPulserRecordSize);
    const PulserCalibration saved = DecodePulserCalibration(
        std::span<const std::uint8_t, kPulserRecordSize>(bytes.data(), kPulserRecordSize));
    EXPECT_NEAR(saved.centre, 1010.0, 0.05);
    EXPECT_EQ(saved, ws.calibrationState.pulser.record);
    // Saving also switches the pulser correction on and ends calibrating.
    EXPECT_EQ(ws.params.PulserCorr, 1);
    EXPECT_FALSE(ws.calibrationState.pulser.calibrating);
}

TEST_F(PulserSessionTest, CancelWithoutSavingKeepsTheOldCalibration) {
    LoadOldCalibration();
    const PulserCalibration old = ws.calibrationState.pulser.record;
    PulserCalibrationSession session(ws);
    ASSERT_TRUE(session.Open());
    // OK before any fit asks first; Cancel keeps the dialogue.
    prompt.Queue(kAnswerCancel);
    // Ok with nothing set asks whether to calibrate; the queued Cancel keeps the dialogue open and
    // Ok returns false.
    EXPECT_FALSE(session.Ok());
    EXPECT_TRUE(prompt.Saw("Perform the Pulser Calibration ?"));
    session.PlaceCursor(1011);
    ASSERT_TRUE(session.SetChannel());
    prompt.Queue(kAnswerNo);
    // Declining to save on Cancel keeps the old record loaded and writes no file.
    ASSERT_TRUE(session.Cancel());
    EXPECT_TRUE(prompt.Saw("Save changes to the Pulser Calibration ?"));
    EXPECT_EQ(ws.calibrationState.pulser.record, old);
    EXPECT_TRUE(ws.calibrationState.pulser.loaded);
    EXPECT_FALSE(fs::exists(dir / "Pulser01.cal"));
}

TEST_F(PulserSessionTest, PeakSearchLooksUpThePulserUnlessItIsBeingCalibrated) {
    LoadOldCalibration();
    ws.params.PulserCorr = 1;
    // With the correction on and a calibration loaded, the search finds the pulser peak and writes
    // its line to the diagnostic report.
    ASSERT_EQ(PeakSearch(ws), 1);
    EXPECT_TRUE(ws.calibrationState.pulser.measured.found);
    EXPECT_GT(ws.peaks.pulserPeak, 0);
    const std::string report = testing::ReadText(dir / kDiagnosticReportName);
    EXPECT_NE(report.find("\tPulser Correction:-\t Measured,\t Calibration value\r\n"),
              std::string::npos);

    PulserCalibrationSession session(ws);
    ASSERT_TRUE(session.Open());
    // While the session is open the pulser is being calibrated, so the search neither looks it up
    // nor reports it.
    ASSERT_EQ(PeakSearch(ws), 1);
    EXPECT_FALSE(ws.calibrationState.pulser.measured.found);
    EXPECT_EQ(testing::ReadText(dir / kDiagnosticReportName).find("Pulser Correction"),
              std::string::npos);
}

TEST_F(PulserSessionTest, PeakSearchWithoutThePulserPeakSaysSo) {
    LoadOldCalibration();
    ws.params.PulserCorr = 1;
    // Rebuilding with the 600 line alone leaves no peak near the stored centre.
    Build(2048, 200.0, {{600.0, 30000.0}});
    ASSERT_EQ(PeakSearch(ws), 1);
    EXPECT_TRUE(prompt.Saw("No Peak was found near the Pulser channel of 1000"));
    EXPECT_FALSE(ws.calibrationState.pulser.measured.found);
    EXPECT_EQ(ws.peaks.pulserPeak, 0);
}

}  // namespace
}  // namespace corvalites
