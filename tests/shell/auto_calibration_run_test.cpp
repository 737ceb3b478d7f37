// /autocal as acquisition software runs it: the example calibration source
// measured again after the detector's gain and offset drifted, re-calibrated
// from the reference energies of the detector's last full calibration.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "calibration/calibration_file.h"
#include "calibration/energy_calibration.h"
#include "spectrum/spectrum_file.h"
#include "support/example_workspace.h"
#include "support/process.h"

namespace corvalites {
namespace {

namespace fs = std::filesystem;
using testing::ReadText;

// What the detector does now: the counts the calibration puts at channel x
// arrive at kGain x + kShift. Enough drift at the top of the spectrum to
// take the peaks beyond the normal identification tolerance.
constexpr double kGain = 1.001;
constexpr double kShift = 0.5;

// Rebins the counts of channels 2 on so that channel i (spanning i - 0.5 to
// i + 0.5) moves to kGain i + kShift, keeping every count.
std::vector<double> Drifted(const std::vector<double>& counts, int channels) {
    std::vector<double> out(counts.size(), 0.0);
    out[0] = counts[0];  // float files keep the count times there
    out[1] = counts[1];
    for (int j = 2; j < channels; ++j) {
        const double from = (j - 0.5 - kShift) / kGain;
        const double to = (j + 0.5 - kShift) / kGain;
        for (int i = std::max(2, static_cast<int>(std::floor(from + 0.5)));
             i < channels && i - 0.5 < to; ++i) {
            const double overlap = std::min(to, i + 0.5) - std::max(from, i - 0.5);
            if (overlap > 0.0)
                out[static_cast<std::size_t>(j)] += counts[static_cast<std::size_t>(i)] * overlap;
        }
    }
    return out;
}

TEST(AutoCalibrationRun, RecoversTheEnergiesOfADriftedSpectrum) {
    testing::ExampleWorkspace lab(fs::path(CORVALITES_SOURCE_DIR) / "examples" / "CALS0001.dat",
                                  kFormatNative);
    ASSERT_TRUE(lab.opened);
    SpectrumRecord& s = lab.ws.spectrum;
    const DetectorCalibration before = s.calibration;
    ASSERT_GT(before.energyPointCount, 2.0f);
    s.counts = Drifted(s.counts, s.info.NumChannels);
    testing::WriteBytes(lab.dir / "drifted.dat", EncodeNativeSpectrum(s, false));

    EXPECT_EQ(testing::RunProgram(lab.dir.path(), {"/batch", "/autocal", "/file=drifted.dat"}), 1)
        << ReadText(lab.dir / "corvalites.log");
    const std::string report = ReadText(lab.dir / "Det_01_aut.txt");
    EXPECT_NE(report.find("Order of Fit used:- 3"), std::string::npos) << report;
    EXPECT_NE(report.find("Spectrum data file used:- drifted.dat"), std::string::npos) << report;

    // The detector file holds the new calibration; the reference energies
    // stay those of the full calibration.
    const auto image = testing::ReadBytes(lab.dir / CalibrationFileName(1));
    const auto saved = RecordAt(image, 0);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->energyPointCount, before.energyPointCount);
    EXPECT_EQ(saved->energyPoints, before.energyPoints);
    // Within 0.1 keV of what the drifted detector measures, over the
    // reference energies' range.
    double worst = 0.0;
    const float low = EnergyToChannel(before, 59.5f);
    const float high = EnergyToChannel(before, 1836.1f);
    for (double x = low; x <= high; x += 10.0) {
        const double truth = ChannelToEnergy(before, static_cast<float>(x));
        const double now = ChannelToEnergy(*saved, static_cast<float>(kGain * x + kShift));
        worst = std::max(worst, std::fabs(now - truth));
    }
    RecordProperty("largest difference keV", std::to_string(worst));
    EXPECT_LT(worst, 0.1) << report;
}

}  // namespace
}  // namespace corvalites
