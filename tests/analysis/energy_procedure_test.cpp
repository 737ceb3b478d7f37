// The automated energy calibration on a copy of the example working
// directory: the mixed calibration source recalibrated from its own peaks,
// and every kind of bad input failing without touching the detector file.

#include "analysis/calibration/energy_procedure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "calibration/calibration_file.h"
#include "calibration/energy_calibration.h"
#include "platform/file_io.h"
#include "support/example_workspace.h"

namespace corvalites {
namespace {

namespace fs = std::filesystem;

// The main lines of the calibration standard, keV.
constexpr const char* kStandardLines =
    "Energies Used for Energy Calibration\r\n\r\n"
    "   59.54\r\n   88.03\r\n  122.06\r\n  165.86\r\n  279.20\r\n  391.70\r\n"
    "  514.00\r\n  661.66\r\n  898.04\r\n 1173.23\r\n 1332.49\r\n 1836.06\r\n";

// Every prompt of a run, for failure messages.
std::string Told(const ScriptedPrompt& prompt) {
    // Joins every prompt text, one per line, so that a failed assertion shows everything the run
    // said.
    std::string text;
    for (const auto& p : prompt.prompts()) text += p.text + "\n";
    return text;
}

// Each run opens the example standard spectrum CALS0001.dat in native format, with the clock
// pinned.
struct CalibrationRun : testing::ExampleWorkspace {
    CalibrationRun()
        : ExampleWorkspace(fs::path(CORVALITES_SOURCE_DIR) / "examples" / "CALS0001.dat",
                           kFormatNative) {
        ws.fixedNow = 1'700'000'000;
    }
    // Writes name.enc in binary so the CR LF line ends survive. The run names only the base, and
    // the calibration appends ".enc", as the missing-list case shows.
    void WriteList(const std::string& name, const std::string& text) {
        std::ofstream(dir / (name + ".enc"), std::ios::binary) << text;
        ws.run.sourcePath = name;
    }
    fs::path DetectorFile() const { return *CalibrationDirectory(ws) / CalibrationFileName(1); }
    // Gives an empty string when the report is absent, so the find checks fail rather than
    // dereferencing nothing.
    std::string Report() const {
        const auto bytes = ReadWholeFile(dir / "Det_01_ene.txt");
        return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
    }
};

TEST(AutoEnergyCalibration, RecalibratesTheStandardFromItsOwnPeaks) {
    CalibrationRun f;
    ASSERT_TRUE(f.opened);
    ASSERT_EQ(f.ws.spectrum.info.DetNum, 1);
    // Copied before the run, so the fitted energies can be compared with the two-term calibration
    // the spectrum came with.
    const DetectorCalibration simulated = f.ws.spectrum.calibration;
    ASSERT_EQ(simulated.energyTerms, 2.0f);
    f.WriteList("standard", kStandardLines);

    ASSERT_EQ(AutoEnergyCalibration(f.ws), 1) << Told(f.prompt);
    EXPECT_FALSE(f.prompt.Saw("Calibration was not completed"));
    const DetectorCalibration& fitted = f.ws.spectrum.calibration;
    // The fit raises the terms from 2 to 3, and its point count equals the twelve energies of the
    // list.
    EXPECT_EQ(fitted.energyTerms, 3.0f);
    EXPECT_EQ(fitted.energyPointCount, 12.0f);
    const CalibrationPoints& list = f.ws.calibrationState.points;
    ASSERT_EQ(list.count, 12);
    // A peakIndex above 0 means each energy was paired with a found peak, since peaks are numbered
    // from 1.
    for (int i = 0; i < list.count; ++i) EXPECT_GT(list.points[i].peakIndex, 0) << i;
    EXPECT_FALSE(list.energyMode);

    // The same energy as the simulation's calibration from 59 to 1836 keV.
    const float first = EnergyToChannel(simulated, 59.54f);
    const float last = EnergyToChannel(simulated, 1836.06f);
    double worst = 0.0;
    // Channels are sampled every 10 from the 59.54 keV channel to the 1836.06 keV channel, and the
    // worst energy difference must stay under 0.1 keV.
    for (float c = first; c <= last; c += 10.0f)
        worst = std::max(worst, std::fabs(static_cast<double>(ChannelToEnergy(fitted, c)) -
                                          ChannelToEnergy(simulated, c)));
    RecordProperty("largest difference keV", std::to_string(worst));
    EXPECT_LT(worst, 0.1);

    // Saved at once into record 0 of the detector file, and reported.
    const auto image = ReadWholeFile(f.DetectorFile());
    ASSERT_TRUE(image);
    const auto saved = RecordAt(*image, 0);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->energyCoeff, fitted.energyCoeff);
    EXPECT_EQ(saved->energyTerms, 3.0f);
    // The calibration was already written to the file, so the workspace is not left marked as
    // modified.
    EXPECT_FALSE(f.ws.calibrationModified);
    const std::string report = f.Report();
    EXPECT_NE(report.find("Order of Fit used:- 3"), std::string::npos) << report;
    EXPECT_NE(report.find(" 1836.06 "), std::string::npos) << report;
    EXPECT_NE(report.find("Spectrum data file used:- CALS0001.dat\r\n"), std::string::npos);
    EXPECT_EQ(report.find("nan"), std::string::npos);
}

// A coefficients line calibrates without a fit, and is saved like a fit.
TEST(AutoEnergyCalibration, CoefficientsFromTheListAreSaved) {
    CalibrationRun f;
    ASSERT_TRUE(f.opened);
    // A coefficients line calibrates directly: three coefficients give three terms and a point
    // count of 0.
    f.WriteList("coefficients", "Coefficients 0.25 0.3662 2.5e-8\r\n\r\n");
    ASSERT_EQ(AutoEnergyCalibration(f.ws), 1);
    EXPECT_TRUE(f.prompt.Saw("Calibrated using Coefficients found in file:- "));
    const auto saved = RecordAt(*ReadWholeFile(f.DetectorFile()), 0);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->energyTerms, 3.0f);
    EXPECT_EQ(saved->energyCoeff, (std::array<float, 3>{0.25f, 0.3662f, 2.5e-8f}));
    EXPECT_EQ(saved->energyPointCount, 0.0f);
    EXPECT_NE(f.Report().find(" Energy =  2.5000e-01 +  3.6620e-01*ch +  2.5000e-08*ch^2\r\n"),
              std::string::npos);
}

struct BadInput {
    const char* name;
    const char* list;  // nullptr: no list named
    const char* message;
    // When set, every count is zeroed so that the peak search finds nothing.
    bool noPeaks = false;
};

class AutoEnergyCalibrationBadInput : public ::testing::TestWithParam<BadInput> {};

// Every failure is told, writes the failed report, keeps the detector file
// byte for byte and gives back the calibration the search cleared.
TEST_P(AutoEnergyCalibrationBadInput, FailsAndChangesNothing) {
    const BadInput& bad = GetParam();
    CalibrationRun f;
    ASSERT_TRUE(f.opened);
    if (bad.list) f.WriteList("list", bad.list);
    if (bad.noPeaks) std::fill(f.ws.spectrum.counts.begin(), f.ws.spectrum.counts.end(), 0.0);
    // File bytes and calibration are captured before the run, so the test can prove both are
    // unchanged afterwards.
    const auto fileBefore = ReadWholeFile(f.DetectorFile());
    ASSERT_TRUE(fileBefore);
    const DetectorCalibration before = f.ws.spectrum.calibration;

    EXPECT_EQ(AutoEnergyCalibration(f.ws), 0);
    EXPECT_TRUE(f.prompt.Saw(bad.message)) << Told(f.prompt);
    EXPECT_TRUE(f.prompt.Saw("Calibration was not completed"));
    EXPECT_EQ(ReadWholeFile(f.DetectorFile()), fileBefore);
    // The run clears the calibration while searching, so equality here shows that it was put back.
    EXPECT_EQ(f.ws.spectrum.calibration, before);
    EXPECT_FALSE(f.ws.calibrationModified);
    const std::string report = f.Report();
    EXPECT_NE(report.find(" Energy Calibration Failed\r\n"), std::string::npos) << report;
    EXPECT_EQ(report.find("nan"), std::string::npos);
}

// Each case names one bad input. The energies of "outside_the_spectrum" all lie above 2700 keV,
// two energies are too few for three terms, four copies of one energy fail the same check, and a
// coefficients line with a zero gain counts as no energies. The lambda makes each case's name the
// test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, AutoEnergyCalibrationBadInput,
    ::testing::Values(
        BadInput{"no_list_named", nullptr, "No Energy List File was named"},
        BadInput{"no_numbers", "Energies Used for Energy Calibration\r\n\r\nCo-60\r\nnone\r\n",
                 "No energies were found in the Energy List File"},
        BadInput{"outside_the_spectrum",
                 "E\r\n\r\n2710.3\r\n3021.7\r\n3388.1\r\n3902.6\r\n4417.0\r\n4980.2\r\n"
                 "5521.9\r\n6120.4\r\n6733.3\r\n7305.8\r\n8111.1\r\n8876.5\r\n",
                 "Check the correct Peak Energy List File is being used"},
        BadInput{"fewer_energies_than_terms", "E\r\n\r\n661.66\r\n1332.49\r\n",
                 "needs at least 3 energies"},
        BadInput{"one_energy_throughout", "E\r\n\r\n661.66\r\n661.66\r\n661.66\r\n661.66\r\n",
                 "Check the correct Peak Energy List File is being used"},
        BadInput{"no_peaks", kStandardLines, "too few to pair with the Energy List", true},
        BadInput{"gain_zero_coefficients", "Coefficients 0.25 0\r\n\r\n",
                 "No energies were found in the Energy List File"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AutoEnergyCalibration, AMissingListIsToldByName) {
    CalibrationRun f;
    ASSERT_TRUE(f.opened);
    f.ws.run.sourcePath = "absent";
    EXPECT_EQ(AutoEnergyCalibration(f.ws), 0);
    // The message carries the full path, with the directory and ".enc" added to the base name.
    EXPECT_TRUE(f.prompt.Saw("Could not open source file:- " + (f.dir / "absent.enc").string()));
}

}  // namespace
}  // namespace corvalites
