/*
 * Tests OpenSpectrum, which reads the spectrum file named in the workspace and prepares it for
 * analysis: counts and sample information, sample weight, dead time and its effect on the peak
 * parameters, the library named by the sample type, the detector's defaults and the calibration in
 * force. OpenFixture builds a native file, writes it into the fixture directory and opens it
 * either interactively or not. Tests change the builder and workspace before each Open, then read
 * the workspace and the status and prompt recorders. The later tests reach the same open through
 * ParseCommandLine and check the density correction chosen for each spectrum.
 */
#include "analysis/spectrum_open.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "analysis/parameters/defaults_load.h"
#include "calibration/current_calibration.h"
#include "calibration/density_correction.h"
#include "shell/command_line.h"
#include "support/native_file_builder.h"
#include "support/shell_fixture.h"

namespace corvalites {
namespace {

struct OpenFixture : testing::ShellFixture {
    testing::NativeFileBuilder file;

    // Each call writes the builder's current content again and sets the format and file name, so a
    // second Open in one test sees any changes made in between. It returns OpenSpectrum's result,
    // 1 for success and 0 for failure.
    int Open(bool interactive, const std::string& name = "sample.dat") {
        testing::WriteBytes(dir / name, file.Build());
        ws.spectrum.format = kFormatNative;
        ws.spectrum.fileName = name;
        return OpenSpectrum(ws, interactive);
    }
};

TEST(OpenSpectrum, OpensANativeFileAndPreparesIt) {
    OpenFixture f;
    f.file.info.SizeUnits.setUnterminated("gram");
    f.file.info.SampleSize = 250.0f;
    f.file.info.SamType.set("Soil");
    f.ws.params.DryWetRatio = 0.8f;
    // The library named after the sample type has to exist for LODLib to take its name; one byte
    // of content is enough.
    std::ofstream(f.ws.librariesDir() / "Soil.lib") << "x";

    ASSERT_EQ(f.Open(false), 1);
    const SampleInfo& info = f.ws.spectrum.info;
    EXPECT_TRUE(f.ws.spectrum.present);
    EXPECT_EQ(info.NumChannels, 1024);
    EXPECT_EQ(f.ws.spectrum.counts[5], 105.0);
    // 250 gram x 0.8 = 200.
    EXPECT_FLOAT_EQ(info.SampleWht, 200.0f);  // size x dry/wet ratio for weight units
    EXPECT_EQ(info.WeightUnits.str(), "gram");
    EXPECT_EQ(info.IrradDate, info.SampleDate);       // no irradiation date: the sample date
    EXPECT_EQ(f.ws.params.LODLib.str(), "Soil.lib");  // library named by the sample type
    EXPECT_EQ(f.ws.params.DisplayName.str(), "sample.dat");
    EXPECT_EQ(f.ws.deadTimePercent, 1);  // (3650 - 3600) x 100 / 3650, truncated
    EXPECT_EQ(f.status.last(), "Spectral data read");
    EXPECT_TRUE(f.prompt.prompts().empty());
}

TEST(OpenSpectrum, MissingFileFails) {
    OpenFixture f;
    // The file name is set without writing any file, so the open finds nothing.
    f.ws.spectrum.fileName = "absent.dat";
    EXPECT_EQ(OpenSpectrum(f.ws, false), 0);
    EXPECT_TRUE(f.prompt.Saw("Could not open - "));
    EXPECT_FALSE(f.ws.spectrum.present);
}

TEST(OpenSpectrum, ZeroLiveTimeIsPointedOut) {
    OpenFixture f;
    f.file.info.LiveTime = 0.0f;
    f.file.info.TrueTime = 0.0f;
    ASSERT_EQ(f.Open(false), 1);
    EXPECT_TRUE(f.prompt.Saw("Set the Live Time using the Spectrum Edit command"));
    EXPECT_TRUE(f.prompt.Saw("Warning, the Live Count Time was zero"));
}

// Times no measurement has: the dead time is still a number.
TEST(OpenSpectrum, DeadTimeOfImpossibleTimesStaysBounded) {
    // Dead time is (real - live) x 100 / real. With live -3e38 and real 1e-30 the result is far
    // above any int and ends at int's maximum; live +3e38 gives int's minimum; a NaN live time
    // gives 0.
    const struct {
        float live, real;
        int percent;
    } cases[] = {{-3e38f, 1e-30f, std::numeric_limits<int>::max()},
                 {3e38f, 1e-30f, std::numeric_limits<int>::min()},
                 {std::numeric_limits<float>::quiet_NaN(), 10.0f, 0}};
    for (const auto& c : cases) {
        OpenFixture f;
        f.file.info.LiveTime = c.live;
        f.file.info.TrueTime = c.real;
        f.ws.params.MaxDeadTime = 0;
        ASSERT_EQ(f.Open(false), 1);
        EXPECT_EQ(f.ws.deadTimePercent, c.percent) << c.live;
    }
}

// The calibration a spectrum file carries is judged like a detector file's:
// an unattended analysis with an impossible one fails, an interactive open
// tells it and keeps the spectrum to work on.
TEST(OpenSpectrum, ImpossibleStoredCalibration) {
    for (const bool unattended : {true, false}) {
        OpenFixture f;
        f.file.calibration.energyTerms = 2.0f;
        // With two terms and the coefficients 10, 0, every channel has the energy 10, which does
        // not increase with the channel.
        f.file.calibration.energyCoeff = {10.0f, 0.0f, 0.0f};
        f.ws.run.automated = f.ws.run.analyse = unattended;
        // Unattended, the open fails and the spectrum is dropped; interactive, it succeeds and
        // keeps it. The message comes in both cases.
        EXPECT_EQ(f.Open(!unattended), unattended ? 0 : 1);
        EXPECT_EQ(f.ws.spectrum.present, !unattended);
        EXPECT_TRUE(
            f.prompt.Saw("The calibration stored with sample.dat cannot be used: its "
                         "energy does not increase with the channel"));
    }
}

// Dead time of 25 % against a threshold of 20 %.
TEST(OpenSpectrum, HighDeadTimeWidensTheWidthChange) {
    for (const bool batch : {false, true}) {
        OpenFixture f;
        // (100 - 75) x 100 / 100 = 25 %, above MaxDeadTime 20, so the working width change goes
        // from 0.3 to 0.6 and the search for new peaks is turned off although NewPeaks is 1.
        f.file.info.LiveTime = 75.0f;
        f.file.info.TrueTime = 100.0f;
        f.ws.params.MaxDeadTime = 20;
        f.ws.params.MaxWidthChange = 0.3f;
        f.ws.params.NewPeaks = 1;
        f.ws.run.analyse = batch;
        ASSERT_EQ(f.Open(!batch), 1);
        EXPECT_EQ(f.ws.deadTimePercent, 25);
        EXPECT_FLOAT_EQ(f.ws.workingMaxWidthChange, 0.6f);
        EXPECT_FALSE(f.ws.lookForNewPeaks);
        EXPECT_TRUE(f.ws.highDeadTime);
        // Only the interactive open asks; the batch one applies the change without a question.
        EXPECT_EQ(f.prompt.Saw("This Spectrum has a Dead Time of 25 %"), !batch);
    }
}

TEST(OpenSpectrum, HighDeadTimeDeclinedKeepsTheParameters) {
    OpenFixture f;
    f.file.info.LiveTime = 75.0f;
    f.file.info.TrueTime = 100.0f;
    f.ws.params.MaxDeadTime = 20;
    f.ws.params.MaxWidthChange = 0.3f;
    // A No to the dead-time question leaves the working width change at the parameter's value and
    // highDeadTime off.
    f.prompt.Queue(kAnswerNo);
    ASSERT_EQ(f.Open(true), 1);
    EXPECT_FLOAT_EQ(f.ws.workingMaxWidthChange, 0.3f);
    EXPECT_FALSE(f.ws.highDeadTime);
}

TEST(OpenSpectrum, SpectrumFromAnotherDetectorOffersItsDefaults) {
    OpenFixture f;
    f.ws.params.DetectorNumber = 3;
    f.ws.params.MaxDeadTime = 0;
    // Saving detector 3 first creates its defaults file; saving detector 1 after that leaves
    // detector 1 as the workspace's detector.
    ASSERT_EQ(SaveDefaults(f.ws), 1);  // creates Normal.003
    f.ws.params.DetectorNumber = 1;
    ASSERT_EQ(SaveDefaults(f.ws), 1);
    f.file.info.DetNum = 3;

    // In a batch nothing is asked and detector 1's defaults stay.
    f.ws.run.analyse = true;
    // The spectrum claims detector 3, but a batch run keeps the defaults already loaded.
    ASSERT_EQ(f.Open(false), 1);
    EXPECT_EQ(f.ws.params.DetectorNumber, 1);
    EXPECT_FALSE(f.prompt.Saw("Open Default Parameter file number"));

    // Interactively the question comes, and Yes loads detector 3's defaults.
    f.ws.run.analyse = false;
    f.prompt.Queue(kAnswerYes);
    ASSERT_EQ(f.Open(true), 1);
    EXPECT_TRUE(f.prompt.Saw("Open Default Parameter file number 3"));
    EXPECT_TRUE(f.prompt.Saw("This Spectrum is from Detector 3"));
    EXPECT_EQ(f.ws.params.DetectorNumber, 3);
}

TEST(OpenSpectrum, NoQuestionWhenTheOtherDetectorHasNoDefaults) {
    OpenFixture f;
    // No defaults were saved for detector 4, so there is nothing to offer.
    f.file.info.DetNum = 4;
    ASSERT_EQ(f.Open(true), 1);
    EXPECT_FALSE(f.prompt.Saw("Open Default Parameter file number"));
    EXPECT_EQ(f.ws.params.DetectorNumber, 1);
}

TEST(OpenSpectrum, CommandLineFileUsesItsOwnDirectoryAndFindsOtherLetterCase) {
    OpenFixture f;
    std::filesystem::create_directories(f.dir / "spectra");
    testing::WriteBytes(f.dir / "spectra" / "x.dat", f.file.Build());
    // Cleared run options, so the parse starts with no flags left over from the fixture.
    f.ws.run = RunOptions{};
    // The file is written as x.dat and asked for as X.DAT; the open still finds it, keeps the name
    // as given and takes the file's directory as the spectra directory.
    ASSERT_EQ(ParseCommandLine(f.ws, {"/file=" + (f.dir / "spectra" / "X.DAT").string()}), 1);
    EXPECT_EQ(f.ws.currentSpectraDir, f.dir / "spectra");
    EXPECT_EQ(f.ws.spectrum.fileName, "X.DAT");
    EXPECT_TRUE(f.ws.spectrum.present);
}

TEST(OpenSpectrum, CommandLineOpenDeletesTheReportsOfThePreviousSpectrum) {
    OpenFixture f;
    testing::WriteBytes(f.dir / "a.dat", f.file.Build());
    for (const char* report : {"Main Report.txt", "Diagnostic Report.txt", "Activity Report.txt"})
        std::ofstream(f.dir / report) << "old";
    // The opening of a new spectrum from the command line removes each of these three reports.
    ASSERT_EQ(ParseCommandLine(f.ws, {"/batch", "/file=a.dat"}), 1);
    EXPECT_FALSE(std::filesystem::exists(f.dir / "Main Report.txt"));
    EXPECT_FALSE(std::filesystem::exists(f.dir / "Diagnostic Report.txt"));
    EXPECT_FALSE(std::filesystem::exists(f.dir / "Activity Report.txt"));
}

// A geometry calibrated at one standard weight, the same efficiency at every
// energy.
DetectorCalibration DensityStandard(float weight, float efficiency) {
    DetectorCalibration c;
    c.energyTerms = 2.0f;
    c.energyCoeff = {0.0f, 1.0f, 0.0f};
    c.highOrder = 1.0f;
    // The only high-order coefficient holds the logarithm of the efficiency.
    c.highCoeff[0] = std::log(efficiency);
    c.highVariance[0] = 4e-4;
    c.efficiencyDate = {5, 4, 2023};
    c.geometryNumber = 1;
    c.densityCalibrate = 1;
    c.standardWeight = weight;
    return c;
}

// A native spectrum of a density-calibrated geometry opened with the density
// correction on: its efficiencies come from the standards of detector 1 by
// the sample's weight (250 g x 0.8 dry/wet = 200 g, between 100 g and 300 g).
// The next spectrum, whose geometry is not density calibrated, has none.
TEST(OpenSpectrum, DensityCorrectionIsDecidedForEachNativeSpectrum) {
    OpenFixture f;
    f.ws.params.CalibrationDir.set(f.dir.path().string());
    f.ws.params.DensityCorr = 1;
    f.ws.params.DryWetRatio = 0.8f;
    // Fifty zeroed records, with the two standards placed at byte offsets 0 and 512.
    std::vector<std::uint8_t> standards(50 * kCalibrationRecordSize, 0);
    for (int k = 0; k < 2; ++k) {
        const auto bytes = EncodeCalibration(DensityStandard(k == 0 ? 100.0f : 300.0f,
                                                             k == 0 ? 0.02f : 0.01f));
        std::copy(bytes.begin(), bytes.end(), standards.begin() + k * 512);
    }
    testing::WriteBytes(f.dir / "DET_01.EFF", standards);
    f.file.info.SizeUnits.setUnterminated("gram");
    f.file.info.SampleSize = 250.0f;
    // The spectrum's own calibration, at 500 g and 0.05, stands in only when no density correction
    // is in force.
    f.file.calibration = DensityStandard(500.0f, 0.05f);

    ASSERT_EQ(f.Open(false), 1);
    EXPECT_TRUE(DensityCorrectionInForce(f.ws));
    // 200 g lies halfway between 100 g and 300 g, and 0.02 + (0.01 - 0.02) x 0.5 = 0.015, which is
    // linear interpolation by weight.
    EXPECT_NEAR(EfficiencyAt(f.ws, 661.7f, nullptr), 0.015f, 1e-6);

    // The next Open rewrites the file with the geometry no longer density calibrated.
    f.file.calibration.densityCalibrate = 0;
    ASSERT_EQ(f.Open(false), 1);
    EXPECT_FALSE(DensityCorrectionInForce(f.ws));
    // The efficiency falls back to the 0.05 of the calibration stored in the spectrum.
    EXPECT_NEAR(EfficiencyAt(f.ws, 661.7f, nullptr), 0.05f, 1e-6);
    EXPECT_EQ(MissingDensityCorrection(f.ws),
              "Density Calibration has not been performed on Detector 1 for Geometry 1");
}

}  // namespace
}  // namespace corvalites
