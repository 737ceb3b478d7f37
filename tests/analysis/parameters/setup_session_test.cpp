/*
 * Checks the set-up session's actions: the check run when a page is left, switches that need a
 * library file or a density calibration, choosing, saving and discarding defaults, and correction
 * switches acting on an open spectrum. Answers queued on f.prompt go in turn to the questions the
 * code asks. Each prompt shown is kept for later checks, and f.prompt.Clear() empties that record
 * between steps.
 */
#include "analysis/parameters/setup_session.h"

#include <gtest/gtest.h>

#include <fstream>

#include "parameters_support.h"
#include "platform/file_io.h"
#include "calibration/current_calibration.h"
#include "calibration/density_correction.h"
#include "support/example_workspace.h"
#include "support/shell_fixture.h"
#include "workspace/defaults_file.h"

namespace corvalites {
namespace {

namespace fs = std::filesystem;

struct SetupSession : ::testing::Test {
    // Each test starts from the stable record as application Normal on detector 1. That detector
    // number is the one the density message below names.
    SetupSession() {
        f.ws.params = testing::StableRecord();
        f.ws.params.AppName.set("Normal");
        f.ws.params.DetectorNumber = 1;
    }
    testing::ShellFixture f;
};

TEST_F(SetupSession, LeavingAPageRunsItsCheck) {
    // A refused warning keeps the page; the checks of pages without rules pass.
    f.ws.params.SearchDiscrim = 2.0f;
    // SearchDiscrim 2.0 is below the usual 3.0, so a warning is asked. The queued No refuses it
    // and the page check returns false.
    f.prompt.Queue(kAnswerNo);
    EXPECT_FALSE(ValidateSetupPage(f.ws, SetupPage::PeakSearch));
    EXPECT_EQ(f.prompt.prompts().back().caption,
              "The Search Discriminator is usually greater than 3.0");
    f.prompt.Clear();
    EXPECT_TRUE(ValidateSetupPage(f.ws, SetupPage::Interactive));
    EXPECT_TRUE(ValidateSetupPage(f.ws, SetupPage::Colours));
    EXPECT_TRUE(f.prompt.prompts().empty());

    f.ws.params.EnergyTol = 0.0f;  // a hard error: no question
    EXPECT_FALSE(ValidateSetupPage(f.ws, SetupPage::Quantitative));
    // A hard error shows only an OK button with the error icon, so no answer is queued for it.
    EXPECT_EQ(f.prompt.prompts().back().style, kOk | kIconError);
}

TEST_F(SetupSession, AnAcceptedPeakFittingPageSetsTheRunValues) {
    f.ws.params.MaxWidthChange = 0.3f;
    f.ws.params.NewPeaks = 1;
    f.ws.highDeadTime = true;
    f.ws.workingMaxWidthChange = 0.0f;
    f.ws.lookForNewPeaks = true;
    ASSERT_TRUE(ValidateSetupPage(f.ws, SetupPage::PeakFitting));
    // With highDeadTime set, the accepted page makes the run value 0.6, twice the MaxWidthChange
    // of 0.3. It also clears lookForNewPeaks, though that started true.
    EXPECT_FLOAT_EQ(f.ws.workingMaxWidthChange, 0.6f);
    EXPECT_FALSE(f.ws.lookForNewPeaks);

    f.ws.params.MaxWidthChange = 0.5f;
    f.ws.params.WidthFactor = 1.5f;  // warning refused: run values untouched
    f.prompt.Queue(kAnswerNo);
    EXPECT_FALSE(ValidateSetupPage(f.ws, SetupPage::PeakFitting));
    // The refused page leaves the earlier 0.6 rather than a value from the new MaxWidthChange of
    // 0.5.
    EXPECT_FLOAT_EQ(f.ws.workingMaxWidthChange, 0.6f);
}

TEST_F(SetupSession, SwitchesThatNeedAFileOrACalibration) {
    // No Sum Peaks Library.txt exists in the libraries directory yet, so switching on fails and
    // the switch stays 0.
    EXPECT_FALSE(SwitchSumLibrary(f.ws, true));
    EXPECT_EQ(f.ws.params.UseSumLibrary, 0);
    EXPECT_TRUE(f.prompt.Saw("Sum Peaks Library.txt does not exist"));
    std::ofstream(f.ws.librariesDir() / "Sum Peaks Library.txt") << "x\n";
    EXPECT_TRUE(SwitchSumLibrary(f.ws, true));
    EXPECT_EQ(f.ws.params.UseSumLibrary, 1);

    f.ws.params.DefaultGeometry = 3;
    f.ws.params.DensityCorr = 1;
    // Geometry 3 of detector 1 has no density calibration, so the switch set to 1 beforehand is
    // put back to 0 with the message below.
    EXPECT_FALSE(SwitchDensityCorrection(f.ws, true));
    EXPECT_EQ(f.ws.params.DensityCorr, 0);
    EXPECT_EQ(f.prompt.prompts().back().text,
              "Density Calibration has not been performed onDetector 1 for Geometry 3");
    f.ws.spectrum.calibration.densityCalibrate = 1;
    EXPECT_TRUE(SwitchDensityCorrection(f.ws, true));
    f.prompt.Clear();
    EXPECT_FALSE(SwitchDensityCorrection(f.ws, false));  // off never asks
    EXPECT_TRUE(f.prompt.prompts().empty());
}

TEST_F(SetupSession, ChoosingDefaultsLoadsThemOrKeepsTheRecord) {
    AnalysisParameters lab = f.ws.params;
    lab.AppName.set("Lab");
    lab.DetectorNumber = 2;
    lab.SearchSmooth = 2.2f;
    ASSERT_TRUE(
        WriteFileAtomically(DefaultsFilePath(f.ws, "Lab", 2), testing::DefaultsFileBytes(lab)));

    // The Lab file for detector 2 exists, so its record is loaded; SearchSmooth 2.2 shows the
    // values came from that file.
    ASSERT_EQ(ChooseSetupDefaults(f.ws, 2, "Lab"), 1);
    EXPECT_EQ(f.ws.params.AppName.str(), "Lab");
    EXPECT_EQ(f.ws.params.DetectorNumber, 2);
    EXPECT_FLOAT_EQ(f.ws.params.SearchSmooth, 2.2f);

    const AnalysisParameters before = f.ws.params;
    f.prompt.Queue(kAnswerNo);  // no new Lab file for detector 5
    f.prompt.Queue(kAnswerNo);  // nor a Normal one
    // Detector 5 has no Lab file and both offers of a new file are declined, so 0 is returned and
    // the record is unchanged.
    EXPECT_EQ(ChooseSetupDefaults(f.ws, 5, "Lab"), 0);
    EXPECT_EQ(f.ws.params, before);
}

TEST_F(SetupSession, DiscardingGoesBackToTheFileWithoutAskingThePassword) {
    // Saving first gives detector 1 a defaults file to go back to.
    ASSERT_EQ(SaveDefaults(f.ws), 1);
    const AnalysisParameters baseline = f.ws.params;
    testing::QueuedPasswordDialog passwords;
    // The dialog counts how often a password is asked; each discard below must leave it at 0.
    f.ws.passwordDialog = &passwords;

    f.ws.params.SearchSmooth = 9.0f;
    f.ws.params.PlotType = baseline.PlotType + 1;  // a preference applied as clicked
    DiscardSetupEdits(f.ws, baseline);
    EXPECT_FLOAT_EQ(f.ws.params.SearchSmooth, baseline.SearchSmooth);
    EXPECT_EQ(f.ws.params.PlotType, baseline.PlotType);
    EXPECT_EQ(passwords.asked, 0);

    // Detector 0 has no file of its own to go back to here: the baseline only.
    f.ws.params.DetectorNumber = 0;
    AnalysisParameters zero = f.ws.params;
    f.ws.params.SearchSmooth = 9.0f;
    DiscardSetupEdits(f.ws, zero);
    EXPECT_FLOAT_EQ(f.ws.params.SearchSmooth, zero.SearchSmooth);
    EXPECT_EQ(passwords.asked, 0);
}

// A saved set-up acts on the spectrum in memory at once: the light example
// soil gets its density correction, the pulser calibration is read and
// forgotten with its switch, a geometry correction file chosen is loaded.
TEST(SetupCorrections, SavedSwitchesActOnTheSpectrumInMemory) {
    testing::ExampleWorkspace lab(fs::path(CORVALITES_SOURCE_DIR) / "examples" / "SOIL0002.dat",
                                  kFormatNative);
    ASSERT_TRUE(lab.opened);
    Workspace& ws = lab.ws;
    ASSERT_FALSE(DensityCorrectionInForce(ws));
    ASSERT_FALSE(ws.calibrationState.pulser.loaded);
    const float plain = EfficiencyAt(ws, 46.5f, nullptr);

    AnalysisParameters before = ws.params;
    ws.params.DensityCorr = 1;
    ws.params.PulserCorr = 1;
    ApplyCorrectionChanges(ws, before);
    EXPECT_TRUE(DensityCorrectionInForce(ws));
    // 300 g absorbs less than the 450 g standard, most at low energy.
    EXPECT_GT(EfficiencyAt(ws, 46.5f, nullptr), 1.2f * plain);
    EXPECT_TRUE(ws.calibrationState.pulser.loaded);
    EXPECT_GT(ws.calibrationState.pulser.record.countRate, 0.0f);

    before = ws.params;
    ws.params.PulserCorr = 0;
    std::ofstream(lab.dir / "pot.gcf") << "Counting geometry factors\nEnergy(keV) Factor\n"
                                          "50 1.25\n2000 1.25\n";
    ws.params.GeomCorr = 1;
    ws.params.GeomCorrFile.set("pot.gcf");
    ApplyCorrectionChanges(ws, before);
    EXPECT_FALSE(ws.calibrationState.pulser.loaded);
    // The geometry file has two data lines, 50 and 2000 keV, both at factor 1.25, so two points
    // are loaded.
    EXPECT_EQ(ws.geometryCorrection.count, 2);
    EXPECT_EQ(ws.params.geomCorrMarker, -1);
    EXPECT_TRUE(lab.prompt.prompts().empty()) << lab.prompt.prompts().back().text;
}

}  // namespace
}  // namespace corvalites
