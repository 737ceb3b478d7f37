// The auto energy re-calibration on a drifted detector made up in memory:
// peaks at the reference energies moved by a gain and offset change, found
// with the widened tolerance and fitted again; and the cases that must fail
// without touching the calibration or the detector file.

#include "analysis/calibration/auto_calibration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/calibration/auto_calibration_session.h"
#include "calibration/calibration_file.h"
#include "calibration/energy_calibration.h"
#include "calibration/energy_tolerance.h"
#include "platform/file_io.h"
#include "support/shell_fixture.h"

namespace corvalites {
namespace {

namespace fs = std::filesystem;

// The drift of the detector since its calibration: a peak the calibration
// puts at channel c now lies at kGain c + kShift.
constexpr float kGain = 1.001f;
constexpr float kShift = 0.5f;

struct DriftedDetector : testing::ShellFixture {
    // E = 0.2 + 0.366 ch, the calibration made when the reference energies
    // were listed.
    DriftedDetector() {
        ws.fixedNow = 1'700'000'000;
        ws.params.EnergyTol = 1.0f;
        SampleInfo& info = ws.spectrum.info;
        info.NumChannels = 8192;
        info.DetNum = 1;
        ws.spectrum.present = true;
        ws.spectrum.fileName = "DRIFT.dat";
        DetectorCalibration& cal = ws.spectrum.calibration;
        cal.energyTerms = 2.0f;
        cal.energyCoeff = {0.2f, 0.366f, 0.0f};
    }

    void SetReferences(const std::vector<float>& energies) {
        DetectorCalibration& cal = ws.spectrum.calibration;
        cal.energyPoints = {};
        for (std::size_t i = 0; i < energies.size(); ++i) cal.energyPoints[i] = energies[i];
        cal.energyPointCount = static_cast<float>(energies.size());
    }

    // Peaks at these energies of the drifted detector, in ascending order.
    void PlacePeaks(const std::vector<float>& energies) {
        ws.peaks.count = 0;
        for (float e : energies) {
            const float calibrated = (e - 0.2f) / 0.366f;
            PeakRecord& p = ws.peaks[++ws.peaks.count];
            p.centroid = kGain * calibrated + kShift;
            p.nearestChannel = static_cast<int>(p.centroid + 0.5f);
        }
    }

    // The energy of the drifted detector's channel.
    static double TrueEnergy(double channel) { return 0.2 + 0.366 * (channel - kShift) / kGain; }

    std::string Report() const {
        const auto bytes = ReadWholeFile(dir / "Det_01_aut.txt");
        return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
    }
    bool DetectorFileWritten() const { return fs::exists(dir / CalibrationFileName(1)); }
};

const std::vector<float> kReferences = {59.5f, 122.1f, 661.7f, 1173.2f, 1332.5f, 1836.1f};

TEST(AutoRecalibrate, FindsTheDriftedPeaksAndFitsThemAgain) {
    DriftedDetector f;
    f.SetReferences(kReferences);
    f.PlacePeaks(kReferences);
    // The drift at 1836 keV is beyond the normal tolerance: only the wider
    // one of a re-calibration finds that peak.
    const float drift =
        ChannelToEnergy(f.ws.spectrum.calibration, f.ws.peaks[6].centroid) - 1836.1f;
    ASSERT_GT(drift, EnergyTolerance(1.0f, 1836.1f, false));
    ASSERT_LT(drift, EnergyTolerance(1.0f, 1836.1f, true));

    ASSERT_EQ(AutoRecalibrate(f.ws), 1) << f.prompt.prompts().size();
    EXPECT_FALSE(f.ws.energyReCalibrating);
    EXPECT_FALSE(f.ws.calibrationState.points.energyMode);
    const DetectorCalibration& cal = f.ws.spectrum.calibration;
    EXPECT_EQ(f.ws.calibrationState.points.count, 6);
    EXPECT_EQ(cal.energyTerms, 3.0f);  // more than 2 points: second order unattended
    for (double c = 100.0; c < 5100.0; c += 250.0)
        EXPECT_NEAR(ChannelToEnergy(cal, static_cast<float>(c)), DriftedDetector::TrueEnergy(c),
                    0.01)
            << c;
    // Saved at once; the reference energies are those of the full calibration.
    const auto image = ReadWholeFile(f.dir / CalibrationFileName(1));
    ASSERT_TRUE(image);
    const auto saved = RecordAt(*image, 0);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->energyCoeff, cal.energyCoeff);
    EXPECT_EQ(saved->energyPointCount, 6.0f);
    EXPECT_EQ(saved->energyPoints[5], 1836.1f);

    const std::string report = f.Report();
    // Dated well to the right, then the title and one line per point.
    EXPECT_EQ(report.find("\r\n" + std::string(48, ' ') + " "), 0u) << report;
    EXPECT_EQ(report.find(" \r\n\r\n        Auto-Energy Calibration Report for Detector number "
                          "1\r\n\r\n"),
              report.find("\r\n\r\n") - 1)
        << report;
    // The 661.7 keV point: channel, energy before, reference, fitted, difference.
    const CalibrationPoint& p = f.ws.calibrationState.points.points[2];
    char line[128];
    std::snprintf(line, sizeof line, "\r\n         %7.1f    %8.2f     661.70     661.70     ",
                  p.channel, p.previousEnergy);
    EXPECT_NE(report.find(line), std::string::npos) << report;
    EXPECT_NEAR(p.previousEnergy - 661.7f, 0.366f * ((kGain - 1.0f) * 1807.4f + kShift), 0.01f);
    EXPECT_NE(report.find("\r\n Order of Fit used:- 3\r\n\r\n Energy = "), std::string::npos);
    EXPECT_NE(report.find("*ch^2\r\n\r\n Spectrum data file used:- DRIFT.dat\r\n"),
              std::string::npos)
        << report;
}

// Each re-calibration looks for the energies of the last full calibration,
// never for those it fitted itself, so a second drift is followed as well.
TEST(AutoRecalibrate, RepeatedRunsAimAtTheSameReferenceEnergies) {
    DriftedDetector f;
    f.SetReferences(kReferences);
    f.PlacePeaks(kReferences);
    ASSERT_EQ(AutoRecalibrate(f.ws), 1);
    const DetectorCalibration first = f.ws.spectrum.calibration;

    // A further drift of 1 channel.
    for (int k = 1; k <= f.ws.peaks.count; ++k) f.ws.peaks[k].centroid += 1.0f;
    ASSERT_EQ(AutoRecalibrate(f.ws), 1);
    const CalibrationPoints& list = f.ws.calibrationState.points;
    ASSERT_EQ(list.count, 6);
    for (int i = 0; i < list.count; ++i) EXPECT_EQ(list.points[i].energy, kReferences[i]);
    EXPECT_EQ(f.ws.spectrum.calibration.energyPoints, first.energyPoints);
    for (double c = 200.0; c < 5000.0; c += 400.0)
        EXPECT_NEAR(ChannelToEnergy(f.ws.spectrum.calibration, static_cast<float>(c + 1.0)),
                    ChannelToEnergy(first, static_cast<float>(c)), 0.01);
}

// Two matched peaks fit a line even on a second-order calibration.
TEST(AutoRecalibrate, TwoMatchedPeaksGiveAFirstOrderFit) {
    DriftedDetector f;
    f.ws.spectrum.calibration.energyTerms = 3.0f;
    f.ws.spectrum.calibration.energyCoeff[2] = 1e-9f;
    f.SetReferences({122.1f, 661.7f, 2500.0f});
    f.PlacePeaks({122.1f, 661.7f});
    ASSERT_EQ(AutoRecalibrate(f.ws), 1);
    const DetectorCalibration& cal = f.ws.spectrum.calibration;
    EXPECT_EQ(cal.energyTerms, 2.0f);
    EXPECT_EQ(cal.energyCoeff[2], 0.0f);
    EXPECT_NEAR(ChannelToEnergy(cal, f.ws.peaks[1].centroid), 122.1, 1e-3);
    EXPECT_NEAR(ChannelToEnergy(cal, f.ws.peaks[2].centroid), 661.7, 1e-3);
    EXPECT_NE(f.Report().find("Order of Fit used:- 2\r\n"), std::string::npos);
}

struct FailureCase {
    const char* name;
    std::vector<float> references;
    std::vector<float> peaks;
    bool useSpectrumCalibration;
    float energyTerms;
    const char* told;
};

void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

class AutoRecalibrateFails : public ::testing::TestWithParam<FailureCase> {};

// Nothing is written over the detector file, the calibration stays, the
// report says the re-calibration failed and the state is cleared.
TEST_P(AutoRecalibrateFails, KeepsTheCalibration) {
    const FailureCase& c = GetParam();
    DriftedDetector f;
    f.SetReferences(c.references);
    f.PlacePeaks(c.peaks);
    f.ws.params.UseSpecEnergyCal = c.useSpectrumCalibration ? 1 : 0;
    f.ws.spectrum.calibration.energyTerms = c.energyTerms;
    const DetectorCalibration before = f.ws.spectrum.calibration;

    EXPECT_EQ(AutoRecalibrate(f.ws), 0);
    EXPECT_TRUE(f.prompt.Saw(c.told)) << c.told;
    EXPECT_TRUE(f.prompt.Saw("Calibration was not completed"));
    EXPECT_EQ(f.ws.spectrum.calibration, before);
    EXPECT_FALSE(f.ws.calibrationModified);
    EXPECT_FALSE(f.DetectorFileWritten());
    EXPECT_FALSE(f.ws.energyReCalibrating);
    const std::string report = f.Report();
    EXPECT_NE(report.find(" Auto-Calibration Failed\r\n\r\n"), std::string::npos) << report;
    EXPECT_EQ(report.find("nan"), std::string::npos) << report;
}

INSTANTIATE_TEST_SUITE_P(
    Table, AutoRecalibrateFails,
    ::testing::Values(
        // Coefficients read from a file leave no reference energies.
        FailureCase{
            "NoReferenceEnergies", {}, {661.7f}, false, 2.0f, "No matching Peaks were found"},
        FailureCase{"NoPeakNearAReference",
                    {1332.5f},
                    {661.7f},
                    false,
                    2.0f,
                    "No matching Peaks were found"},
        // Fewer points than terms: one peak cannot make a line.
        FailureCase{"OnePointOnly",
                    {122.1f, 1332.5f},
                    {122.1f},
                    false,
                    2.0f,
                    "Need at least 2 Peaks for Calibration"},
        FailureCase{"SpectrumCalibrationInUse",
                    {122.1f, 661.7f},
                    {122.1f, 661.7f},
                    true,
                    2.0f,
                    "Cannot perform Auto-Calibration if the Spectrum file Energy Calibration is "
                    "being used"},
        FailureCase{"NoEnergyCalibration",
                    {122.1f, 661.7f},
                    {122.1f, 661.7f},
                    false,
                    0.0f,
                    "There is no Energy Calibration yet"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AutoRecalibrate, NoMatchTellsTheStatusLine) {
    DriftedDetector f;
    f.PlacePeaks({661.7f});
    EXPECT_EQ(CollectAutoCalibrationPoints(f.ws), 0);
    EXPECT_EQ(f.status.last(), "Could not re-calibrate");
}

// The dialogue: fitted on opening, refitted by the order buttons and after
// a point is deleted, the report written when it closes calibrated.
TEST(AutoCalibrationSession, FitsOnOpeningAndRefitsAfterEachCommand) {
    DriftedDetector f;
    f.SetReferences({122.1f, 661.7f, 1332.5f});
    f.PlacePeaks({122.1f, 661.7f, 1332.5f});
    f.ws.spectrum.calibration.energyTerms = 3.0f;
    AutoCalibrationSession s(f.ws);
    ASSERT_TRUE(s.Open());
    EXPECT_TRUE(f.ws.energyReCalibrating);
    EXPECT_TRUE(s.calibrated());
    EXPECT_TRUE(s.secondOrderTicked());  // the record's order
    EXPECT_EQ(f.ws.spectrum.calibration.energyTerms, 3.0f);
    ASSERT_EQ(s.lines().size(), 3u);
    EXPECT_EQ(s.lines()[1].substr(8, 15), "  661.7   661.7");
    EXPECT_FALSE(s.goodnessText().empty());
    EXPECT_EQ(s.energyText(), "  122.10");
    EXPECT_EQ(f.ws.peaks.currentPeak, 1);

    s.FirstOrderFit();
    EXPECT_FALSE(s.secondOrderTicked());
    EXPECT_EQ(f.ws.spectrum.calibration.energyTerms, 2.0f);
    EXPECT_EQ(s.statusText(), "Select  'OK'  to complete the Calibration routine");

    s.SecondOrderFit();
    s.Select(2);
    EXPECT_EQ(f.ws.peaks.currentPeak, 3);
    s.DeletePoint();  // two points left: a line
    EXPECT_EQ(s.lines().size(), 2u);
    EXPECT_FALSE(s.secondOrderTicked());
    EXPECT_EQ(f.ws.spectrum.calibration.energyTerms, 2.0f);
    EXPECT_FALSE(fs::exists(f.dir / "Det_01_aut.txt"));

    s.Ok();
    EXPECT_FALSE(s.isOpen());
    EXPECT_FALSE(f.ws.energyReCalibrating);
    EXPECT_TRUE(f.ws.calibrationModified);
    EXPECT_EQ(s.statusText(), "Energy re-calibration completed");
    EXPECT_NE(f.Report().find("Order of Fit used:- 2"), std::string::npos);
}

// A fit that fails keeps the dialogue open on OK and the calibration of the
// last good fit; Cancel then closes it without a report.
TEST(AutoCalibrationSession, DeletingDownToOnePointKeepsTheDialogueOnOk) {
    DriftedDetector f;
    f.SetReferences({122.1f, 661.7f});
    f.PlacePeaks({122.1f, 661.7f});
    AutoCalibrationSession s(f.ws);
    ASSERT_TRUE(s.Open());
    const DetectorCalibration fitted = f.ws.spectrum.calibration;
    s.Select(0);
    s.DeletePoint();
    EXPECT_FALSE(s.calibrated());
    EXPECT_EQ(f.ws.spectrum.calibration, fitted);  // a failed fit changes nothing
    s.Ok();
    EXPECT_TRUE(s.isOpen());
    EXPECT_TRUE(f.prompt.Saw("Need at least 2 Peaks for Calibration"));
    s.Cancel();
    EXPECT_FALSE(s.isOpen());
    EXPECT_FALSE(f.ws.energyReCalibrating);
    EXPECT_FALSE(fs::exists(f.dir / "Det_01_aut.txt"));
}

TEST(AutoCalibrationSession, DoesNotOpenWithoutMatchingPeaks) {
    DriftedDetector f;
    f.PlacePeaks({661.7f});
    AutoCalibrationSession s(f.ws);
    EXPECT_FALSE(s.Open());
    EXPECT_FALSE(s.isOpen());
    EXPECT_FALSE(f.ws.energyReCalibrating);
    EXPECT_TRUE(f.prompt.Saw("No matching Peaks were found"));
}

}  // namespace
}  // namespace corvalites
