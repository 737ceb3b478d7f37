// The commands of the "Energy Calibration" dialogue on a spectrum whose
// peaks lie where E = 0.5 + 0.4 c puts five listed lines, among two peaks
// of nothing listed.

#include "analysis/calibration/energy_calibration_session.h"

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "support/queued_file_dialogs.h"
#include "support/shell_fixture.h"

namespace corvalites {
namespace {

namespace fs = std::filesystem;

// Each centroid is (E - 0.5) / 0.4 for one of these lines. For example, (661.66 - 0.5) / 0.4 =
// 1652.9. The two other peaks, 700 and 2000, would sit at 280.5 and 800.5 keV, and neither energy
// is in this list.
const std::vector<float> kLines = {59.54f, 122.06f, 661.66f, 1173.23f, 1332.49f};
// Peaks 1, 2, 4, 6 and 7 are the listed lines.
const std::vector<float> kCentroids = {147.6f,  303.9f,    700.0f,   1652.9f,
                                       2000.0f, 2931.825f, 3329.975f};

// Builds a workspace holding the seven peaks of kCentroids and a session over it. ws, prompt and
// dir come from ShellFixture, and the file dialog's answers are queued in dialogs.
struct SessionFixture : testing::ShellFixture {
    SessionFixture() {
        ws.dialogs = &dialogs;
        ws.fixedNow = 1'700'000'000;
        ws.params.EnergyTol = 1.0f;
        ws.spectrum.present = true;
        ws.spectrum.info.NumChannels = 4096;
        // Detector 2 gives the report name Det_02_ene.txt that Report() reads.
        ws.spectrum.info.DetNum = 2;
        ws.spectrum.fileName = "SYNTH.dat";
        for (float c : kCentroids) {
            // The peak list is numbered from 1. The count is raised before indexing, so the first
            // centroid becomes peak 1, matching the peak numbers the tests expect.
            PeakRecord& p = ws.peaks[++ws.peaks.count];
            p.centroid = c;
            // Adding 0.5 and truncating rounds to the nearest channel, e.g. 147.6 gives 148 and
            // 2931.825 gives 2932.
            p.nearestChannel = static_cast<int>(c + 0.5f);
        }
    }
    fs::path WriteList(const std::string& name, const std::string& text) {
        const fs::path path = dir / name;
        // Binary mode keeps the \r\n line ends exactly as given.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    fs::path StandardList() {
        // A list is a heading line, a blank line, then one energy per line. std::to_string writes
        // each float with six decimals.
        std::string text = "Energies Used for Energy Calibration\r\n\r\n";
        for (float e : kLines) text += std::to_string(e) + "\r\n";
        return WriteList("lines.enc", text);
    }
    // Opens with the list chosen, or manual entry when none is.
    void Open(std::optional<fs::path> list) {
        // An empty queue stands for cancelling the file choice.
        if (list) dialogs.answers.push_back(*list);
        session.Open();
    }
    CalibrationPoints& points() { return ws.calibrationState.points; }
    std::string Report() {
        // A missing or unreadable report yields an empty string, so the find() checks fail instead
        // of the test stopping.
        const auto bytes = ReadWholeFile(dir / "Det_02_ene.txt");
        return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
    }
    std::vector<float> Energies() {
        std::vector<float> e;
        // Only the first count entries of points are in use.
        for (int i = 0; i < points().count; ++i) e.push_back(points().points[i].energy);
        return e;
    }
    std::vector<int> Peaks() {
        std::vector<int> p;
        // A peakIndex of 0 marks a point without a peak, as PointsFollowARemovedPeak shows.
        for (int i = 0; i < points().count; ++i) p.push_back(points().points[i].peakIndex);
        return p;
    }

    testing::QueuedFileDialogs dialogs;
    // Built from ws, which the base class has already constructed. The constructor body then
    // points ws.dialogs at dialogs before any test calls Open.
    EnergyCalibrationSession session{ws};
};

TEST(EnergyCalibrationSession, OpensWithTheListPairedAndFittedAndClosesWithOk) {
    SessionFixture f;
    f.Open(f.StandardList());
    EXPECT_TRUE(f.prompt.Saw("Select 'Cancel' for manual energy entry"));
    EXPECT_EQ(f.dialogs.titles, std::vector<std::string>{"Select the required Energy List file"});
    ASSERT_TRUE(f.session.isOpen());
    // Pairing puts the five lines on peaks 1, 2, 4, 6 and 7 and skips the unlisted peaks 3 and 5.
    EXPECT_EQ(f.Peaks(), (std::vector<int>{1, 2, 4, 6, 7}));
    EXPECT_TRUE(f.points().calibrated);
    EXPECT_TRUE(f.points().energyMode);
    // energyTerms counts coefficients: 2 for the first-order fit made on opening, 3 once
    // SecondOrderFit has run.
    EXPECT_EQ(f.ws.spectrum.calibration.energyTerms, 2.0f);
    EXPECT_FALSE(f.session.secondOrderTicked());
    EXPECT_EQ(f.session.statusText(), "Select a 1st or 2nd order Calibration function");
    EXPECT_EQ(f.session.selection(), 0);
    // The energy box shows the selected point's energy right-aligned in eight characters with two
    // decimals.
    EXPECT_EQ(f.session.energyText(), "   59.54");
    EXPECT_EQ(f.ws.peaks.currentPeak, 1);
    ASSERT_EQ(f.session.lines().size(), 5u);
    // The difference is 0.00 to either side of 0.
    EXPECT_EQ(f.session.lines()[2].substr(0, 24), " 1652.9   661.7   661.7 ");
    EXPECT_EQ(f.session.lines()[2].size(), 29u);
    EXPECT_EQ(f.session.goodnessText().size(), 11u);
    EXPECT_EQ(f.session.markedEnergy(), 59.54f);

    f.session.SecondOrderFit();
    EXPECT_TRUE(f.session.secondOrderTicked());
    EXPECT_EQ(f.ws.spectrum.calibration.energyTerms, 3.0f);
    EXPECT_EQ(f.session.statusText(), "Select 'OK' to complete the Calibration routine");

    // With a fit in place, Ok closes the dialogue and writes the report.
    f.session.Ok();
    EXPECT_FALSE(f.session.isOpen());
    EXPECT_FALSE(f.points().energyMode);
    EXPECT_EQ(f.session.statusText(), "Energy Calibration completed");
    EXPECT_NE(f.Report().find("Order of Fit used:- 3"), std::string::npos);
    EXPECT_FALSE(f.prompt.Saw("Save changes"));  // the list was not edited
}

TEST(EnergyCalibrationSession, ManualEntryOfTypedEnergies) {
    SessionFixture f;
    f.Open(std::nullopt);  // the file choice cancelled
    EXPECT_EQ(f.session.statusText(), "Enter the energies of the peaks listed");
    EXPECT_EQ(f.Peaks(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    // Channel and energy each take seven characters with one decimal, and an energy not yet given
    // shows 0.0.
    EXPECT_EQ(f.session.lines()[0], "  147.6     0.0");
    EXPECT_FALSE(f.points().calibrated);

    // Enter moves on with the box cleared; text that is no energy is refused.
    f.session.TypeEnergy("59.54");
    // With text in the box, Ok stores it on the selected point and moves the selection on, as
    // Enter would.
    f.session.Ok();
    EXPECT_EQ(f.session.selection(), 1);
    EXPECT_EQ(f.session.energyText(), "");
    EXPECT_TRUE(f.points().energyListModified);
    f.session.TypeEnergy("abc");
    f.session.Ok();
    EXPECT_TRUE(f.prompt.Saw("Type the energy of the peak in keV"));
    EXPECT_EQ(f.session.selection(), 1);
    f.session.TypeEnergy("122.06");
    f.session.Ok();
    f.session.Select(3);
    f.session.TypeEnergy("661.66");
    f.session.Ok();
    f.session.Select(6);
    // Text after a leading number is ignored, so this is taken as 1332.49.
    f.session.TypeEnergy("1332.49 keV");
    f.session.Ok();
    EXPECT_EQ(f.session.selection(), 6);  // the last point stays selected
    EXPECT_EQ(f.session.statusText(), "Select '1st or 2nd Order Fit' to perform the Calibration");
    // Points 2, 4 and 5 were never given energies and stay 0.
    EXPECT_EQ(f.Energies(), (std::vector<float>{59.54f, 122.06f, 0, 661.66f, 0, 0, 1332.49f}));

    // OK with nothing typed fits (first order ticked); points without an
    // energy take no part.
    f.session.Ok();
    ASSERT_TRUE(f.points().calibrated);
    // The four points with energies lie exactly on E = 0.5 + 0.4 c, so the slope comes out as 0.4.
    EXPECT_NEAR(f.ws.spectrum.calibration.energyCoeff[1], 0.4, 1e-4);
    // Peak 3 at 700 has no energy and still shows 0.0, not the fitted 280.5 keV.
    EXPECT_EQ(f.session.lines()[2], "  700.0     0.0");

    // Closing asks about the edited list: Cancel stays, Yes saves it.
    f.prompt.Queue(kAnswerCancel);
    f.session.Ok();
    EXPECT_TRUE(f.session.isOpen());
    f.prompt.Queue(kAnswerYes);
    // The save dialog's answer has no extension, and the list is written as typed.enc.
    f.dialogs.answers.push_back(f.dir / "typed");
    f.session.Ok();
    EXPECT_FALSE(f.session.isOpen());
    const auto saved = ReadWholeFile(f.dir / "typed.enc");
    ASSERT_TRUE(saved);
    // Only points with energies are saved, each in eight characters with two decimals.
    EXPECT_EQ(std::string(saved->begin(), saved->end()),
              "Energies Used for Energy Calibration\r\n\r\n"
              "   59.54\r\n  122.06\r\n  661.66\r\n 1332.49\r\n");
    EXPECT_FALSE(f.points().energyListModified);
}

// Two listed energies are not paired: both show "Peak not found", a fit has
// no channels, and Cancel abandons with a failed report.
TEST(EnergyCalibrationSession, TwoListedEnergiesAreLeftToTheUser) {
    SessionFixture f;
    f.Open(f.WriteList("two.enc", "E\r\n\r\n661.66\r\n1332.49\r\n"));
    // The channel column is left blank for an energy that has no peak.
    EXPECT_EQ(f.session.lines(), (std::vector<std::string>{"          661.7  Peak not found",
                                                           "         1332.5  Peak not found"}));
    f.session.FirstOrderFit();
    EXPECT_TRUE(f.prompt.Saw("Need at least 2 Peaks for Calibration"));
    EXPECT_FALSE(f.points().calibrated);
    f.session.Cancel();
    EXPECT_FALSE(f.session.isOpen());
    EXPECT_EQ(f.session.statusText(), "Energy Calibration was abandoned");
    EXPECT_NE(f.Report().find(" Energy Calibration Failed\r\n"), std::string::npos);
}

TEST(EnergyCalibrationSession, ACoefficientsListCalibratesAndCloses) {
    SessionFixture f;
    // A list whose line gives coefficients calibrates from them at once, so the dialogue is
    // already closed when Open returns, with two terms.
    f.Open(f.WriteList("k.enc", "coefficients 0.5 0.4\r\n"));
    EXPECT_TRUE(f.prompt.Saw("Calibrated using Coefficients found in file:- "));
    EXPECT_FALSE(f.session.isOpen());
    EXPECT_EQ(f.session.statusText(), "Energy Calibration completed");
    EXPECT_EQ(f.ws.spectrum.calibration.energyTerms, 2.0f);
    EXPECT_TRUE(f.ws.calibrationState.energyModified);
    EXPECT_NE(f.Report().find("Order of Fit used:- 2"), std::string::npos);
}

// Deletions act from the selected point to the end of the list.
TEST(EnergyCalibrationSession, Deletions) {
    struct Case {
        const char* name;
        // The command under test, called on each fixture's session by the loop below.
        void (EnergyCalibrationSession::*command)();
        int select;
        std::vector<float> energies;
        std::vector<int> peaks;
        int selection;
    };
    // Delete En. shifts the later energies up and leaves the last point at 0. Delete Chan shifts
    // the later peaks up and drops the last point. Deleting the last point selects the new last
    // one.
    const std::vector<Case> cases = {
        {"Delete En. moves energies up",
         &EnergyCalibrationSession::DeleteEnergy,
         1,
         {59.54f, 661.66f, 1173.23f, 1332.49f, 0},
         {1, 2, 4, 6, 7},
         1},
        {"Delete Chan moves peaks up",
         &EnergyCalibrationSession::DeleteChannel,
         1,
         {59.54f, 122.06f, 661.66f, 1173.23f},
         {1, 4, 6, 7},
         1},
        {"Delete Point removes both",
         &EnergyCalibrationSession::DeletePoint,
         1,
         {59.54f, 661.66f, 1173.23f, 1332.49f},
         {1, 4, 6, 7},
         1},
        {"the last point",
         &EnergyCalibrationSession::DeletePoint,
         4,
         {59.54f, 122.06f, 661.66f, 1173.23f},
         {1, 2, 4, 6},
         3},
        {"Delete En. of a point without a peak removes it",
         &EnergyCalibrationSession::DeleteEnergy,
         2,
         {59.54f, 122.06f, 1173.23f, 1332.49f},
         {1, 2, 6, 7},
         2},
    };
    // Each case gets a new fixture, so the five lines start paired on peaks 1, 2, 4, 6 and 7.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SessionFixture f;
        f.Open(f.StandardList());
        // Only the last case first clears point 2's peak and channel, so that Delete En. meets a
        // point with nothing left once its energy goes.
        if (std::string(c.name).find("without a peak") != std::string::npos) {
            f.points().points[2].peakIndex = 0;
            f.points().points[2].channel = 0.0f;
        }
        f.session.Select(c.select);
        (f.session.*c.command)();
        EXPECT_EQ(f.Energies(), c.energies);
        EXPECT_EQ(f.Peaks(), c.peaks);
        EXPECT_EQ(f.session.selection(), c.selection);
    }
}

// Delete Point refits a calibrated list; other deletions leave it to be fitted.
TEST(EnergyCalibrationSession, DeletePointRefitsOtherDeletionsClearTheFit) {
    SessionFixture f;
    f.Open(f.StandardList());
    // Removing the 1332.49 point leaves four energies, and the refit records four points.
    f.session.Select(4);
    f.session.DeletePoint();
    EXPECT_TRUE(f.points().calibrated);
    EXPECT_EQ(f.ws.spectrum.calibration.energyPointCount, 4.0f);
    // The selection is now point 3, the new last one. Removing its energy leaves a point with a
    // peak but no energy, and the fit is cleared.
    f.session.DeleteEnergy();
    EXPECT_FALSE(f.points().calibrated);
    EXPECT_TRUE(f.points().energyListModified);

    // Emptied by deletions, further deletes do nothing.
    for (int i = 0; i < 6; ++i) f.session.DeletePoint();
    // Four points remained, so two of the six calls met an empty list and did nothing.
    EXPECT_EQ(f.points().count, 0);
    EXPECT_EQ(f.session.selection(), -1);
    EXPECT_FALSE(f.session.deletesEnabled());
}

TEST(EnergyCalibrationSession, DeleteAllAsksFirst) {
    SessionFixture f;
    f.Open(f.StandardList());
    f.prompt.Queue(kAnswerNo);
    f.session.DeleteAll();
    EXPECT_TRUE(f.prompt.Saw("Are you sure you want to delete all the points ?"));
    // Answering No leaves all five points.
    EXPECT_EQ(f.points().count, 5);
    f.prompt.Queue(kAnswerYes);
    f.session.DeleteAll();
    EXPECT_EQ(f.points().count, 0);
    EXPECT_FALSE(f.points().calibrated);
    // An empty list sends the user back to picking peaks in the spectrum.
    EXPECT_EQ(f.session.statusText(), "Double Click on the required Peaks in the Spectrum");
}

TEST(EnergyCalibrationSession, AddPeak) {
    SessionFixture f;
    f.Open(f.WriteList("two.enc", "E\r\n\r\n59.54\r\n1332.49\r\n"));
    // Both points are set directly on peaks 1 and 7, so the checks below do not depend on how Open
    // paired the two-line list.
    f.points().points[0] = {.channel = 147.6f, .energy = 59.54f, .peakIndex = 1};
    f.points().points[1] = {.channel = 3329.975f, .energy = 1332.49f, .peakIndex = 7};

    f.session.AddPeak(3300, false);  // 30 channels from peak 7 at 3330
    EXPECT_TRUE(f.prompt.Saw("This Peak is already in the list"));
    f.session.AddPeak(2300, false);  // 300 channels from both neighbours
    EXPECT_TRUE(f.prompt.Saw("There is no Peak near the cursor"));
    EXPECT_EQ(f.points().count, 2);

    // 1660 lies nearest peak 4 at 1652.9. Its point goes between channels 147.6 and 3329.975, is
    // selected, and takes the peak's centroid as its channel.
    f.session.AddPeak(1660, false);
    EXPECT_EQ(f.Peaks(), (std::vector<int>{1, 4, 7}));
    EXPECT_EQ(f.session.selection(), 1);
    EXPECT_EQ(f.points().points[1].channel, 1652.9f);

    // The display put a peak in at 1000 (now number 4): every point on a peak
    // from 4 up follows its peak.
    PeakList& peaks = f.ws.peaks;
    // Shifting from the top down moves each peak before its slot is overwritten, which frees slot
    // 4.
    for (int p = peaks.count; p >= 4; --p) peaks[p + 1] = peaks[p];
    ++peaks.count;
    peaks[4] = PeakRecord{};
    peaks[4].centroid = 1000.0f;
    peaks[4].nearestChannel = 1000;
    // true tells the session a peak was inserted. The 1652.9 point moves from peak 4 to 5 and the
    // 3329.975 point from 7 to 8. The new point on peak 4 is placed by channel, at index 1.
    f.session.AddPeak(1000, true);
    EXPECT_EQ(f.Peaks(), (std::vector<int>{1, 4, 5, 8}));
    EXPECT_EQ(f.session.selection(), 1);
    EXPECT_FALSE(f.points().calibrated);

    // The display's current peak selects its point.
    f.session.CurrentPeakChanged(8);
    // Peak 8 carries the fourth point, index 3.
    EXPECT_EQ(f.session.selection(), 3);
    EXPECT_EQ(f.session.energyText(), " 1332.49");
}

TEST(EnergyCalibrationSession, AddPeakStopsAtOneHundredPoints) {
    SessionFixture f;
    f.Open(std::nullopt);
    // The points are filled to the limit directly. Channels from 5000 up keep every point away
    // from 1653, so the refusal comes from the count and not from a nearby point.
    f.points().count = kMaxCalibrationPoints;
    for (int i = 0; i < kMaxCalibrationPoints; ++i) f.points().points[i].channel = 5000.0f + i;
    f.session.AddPeak(1653, false);
    EXPECT_TRUE(f.prompt.Saw("Warning, can only use 100 points"));
    EXPECT_EQ(f.points().count, kMaxCalibrationPoints);
}

TEST(EnergyCalibrationSession, ManualEntryKeepsNinetyNinePeaks) {
    SessionFixture f;
    PeakList& peaks = f.ws.peaks;
    peaks.count = 0;
    // 120 peaks, 30 channels apart, are more than manual entry can take.
    for (int p = 1; p <= 120; ++p) peaks[++peaks.count].centroid = 30.0f * p;
    f.Open(std::nullopt);
    EXPECT_TRUE(f.prompt.Saw("Warning, can only use 100 Peaks"));
    // Manual entry keeps only the first 99 of them.
    EXPECT_EQ(f.points().count, 99);
}

TEST(EnergyCalibrationSession, ReadEnFillsThePointsInOrder) {
    SessionFixture f;
    f.Open(std::nullopt);
    // Selecting point 4 first shows that the read does not start at the selection.
    f.session.Select(4);
    f.dialogs.answers.push_back(f.WriteList("three.enc", "E\r\n\r\n59.54\r\n122.06\r\n88.03\r\n"));
    f.session.ReadEnergies();
    // The energies fill points from the first, in file order, and points past the third keep 0.
    EXPECT_EQ(f.Energies(), (std::vector<float>{59.54f, 122.06f, 88.03f, 0, 0, 0, 0}));
    EXPECT_EQ(f.Peaks(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));  // no pairing
    EXPECT_EQ(f.session.selection(), 0);
    // Energies read from a file do not count as an edit of the list.
    EXPECT_FALSE(f.points().energyListModified);
}

// A peak taken out of the list under the points: its point keeps the energy
// without a peak, the points above follow their peaks down.
TEST(EnergyCalibrationSession, PointsFollowARemovedPeak) {
    SessionFixture f;
    f.Open(f.StandardList());
    // Removing peak 4 leaves the 661.66 point without a peak and renumbers peaks 6 and 7 to 5 and
    // 6.
    f.session.PeakRemovedAt(4);
    EXPECT_EQ(f.Peaks(), (std::vector<int>{1, 2, 0, 5, 6}));
    EXPECT_EQ(f.session.lines()[2], "          661.7  Peak not found");
    EXPECT_FALSE(f.points().calibrated);
}

// A report that cannot be written is told and counted as unwritten (an
// automated run then fails); the dialogue still closes.
TEST(EnergyCalibrationSession, AReportThatCannotBeWrittenIsTold) {
    SessionFixture f;
    f.Open(f.StandardList());
    // The report goes to the working directory, and one that does not exist cannot take it.
    f.ws.workingDir = f.dir / "missing";
    f.session.Ok();
    EXPECT_FALSE(f.session.isOpen());
    EXPECT_TRUE(f.prompt.Saw("Could not create the file: "));
    // The report that failed is recorded by its file name.
    ASSERT_EQ(f.ws.unwrittenFiles.size(), 1u);
    EXPECT_EQ(f.ws.unwrittenFiles[0].filename(), "Det_02_ene.txt");
}

}  // namespace
}  // namespace corvalites
