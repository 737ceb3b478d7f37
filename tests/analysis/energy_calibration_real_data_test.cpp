// The automated energy calibration of the IAEA 1995 calibration spectrum
// (uncalibrated as measured): the lines it was fitted to, lines it was not
// fitted to, and the independent calibration its calibrated copies carry.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/calibration/energy_procedure.h"
#include "calibration/energy_calibration.h"
#include "calibration/energy_point_lines.h"
#include "support/example_workspace.h"
#include "support/test_data.h"

namespace corvalites {
namespace {

namespace fs = std::filesystem;

// Nuclear-data energies of the source's lines (Co-57, Cs-137, Mn-54, Co-60,
// Na-22), keV. The 511 keV annihilation line is left out: the motion of the
// annihilating electrons broadens it by Doppler shifts, so it is wider than
// the gamma lines and its centroid is no sharp energy reference.
const std::vector<double> kLines = {122.0607, 136.4736, 661.657, 834.848,
                                    1173.228, 1274.537, 1332.492};

// keV = 2.954550 + 0.39697862 ch - 4.763644e-08 ch^2, fitted independently
// (to the energies of the STRAIGHT reference list).
double IndependentEnergy(double channel) {
    return 2.954550 + 0.39697862 * channel - 4.763644e-08 * channel * channel;
}

struct IaeaCalibration : testing::ExampleWorkspace {
    explicit IaeaCalibration(const fs::path& spectrum) : ExampleWorkspace(spectrum, kFormatChn) {}

    // Calibrates with the listed lines but the one left out (an index, or -1).
    bool Calibrate(int leftOut) {
        std::string text = "Energies Used for Energy Calibration\r\n\r\n";
        for (std::size_t i = 0; i < kLines.size(); ++i)
            if (static_cast<int>(i) != leftOut) text += std::to_string(kLines[i]) + "\r\n";
        std::ofstream(dir / "iaea.enc", std::ios::binary) << text;
        ws.run.sourcePath = "iaea";
        return AutoEnergyCalibration(ws) == 1;
    }

    // The energy of the peak found closest to `energy`, by the new calibration.
    double PeakEnergyNear(double energy) const {
        double best = 0.0;
        for (int p = 1; p <= ws.peaks.count; ++p) {
            const double e = ChannelToEnergy(ws.spectrum.calibration, ws.peaks[p].centroid);
            if (p == 1 || std::fabs(e - energy) < std::fabs(best - energy)) best = e;
        }
        return best;
    }
};

class EnergyCalibrationRealData : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(testing::FindTestData("iaea1995/CALIB.CHN", &spectrum)); }
    fs::path spectrum;
};

TEST_F(EnergyCalibrationRealData, FitsTheLinesOfTheCalibrationSpectrum) {
    IaeaCalibration f(spectrum);
    ASSERT_TRUE(f.opened);
    ASSERT_TRUE(f.Calibrate(-1));

    const DetectorCalibration& cal = f.ws.spectrum.calibration;
    const CalibrationPoints& list = f.ws.calibrationState.points;
    ASSERT_EQ(list.count, static_cast<int>(kLines.size()));
    double largestResidual = 0.0;
    for (int i = 0; i < list.count; ++i) {
        const CalibrationPoint& p = list.points[i];
        ASSERT_TRUE(IsFittedEnergyPoint(p)) << p.energy << " keV was not paired";
        largestResidual = std::max(largestResidual, std::fabs(static_cast<double>(p.energy) -
                                                              ChannelToEnergy(cal, p.channel)));
    }
    EXPECT_LT(largestResidual, 0.1);

    // The independent calibration was fitted to the energies of the STRAIGHT
    // reference list, which lie above the nuclear-data ones (README): on this
    // spectrum it puts the Co-60 and Na-22 lines 0.5 to 0.7 keV high and
    // Co-57 0.25 keV low, so agreement within a keV is all one can ask.
    double largestDifference = 0.0;
    for (double c = 0.0; c < f.ws.spectrum.info.NumChannels; c += 1.0) {
        const double reference = IndependentEnergy(c);
        if (reference < 100.0 || reference > 1500.0) continue;
        largestDifference =
            std::max(largestDifference,
                     std::fabs(static_cast<double>(ChannelToEnergy(cal, static_cast<float>(c))) -
                               reference));
    }
    EXPECT_LT(largestDifference, 1.0);
    std::printf(
        "CALIB.CHN: E = %.6g + %.8g ch + %.6g ch^2; largest residual %.4f keV; largest "
        "difference from the independent calibration %.4f keV (100-1500 keV)\n",
        cal.energyCoeff[0], cal.energyCoeff[1], cal.energyCoeff[2], largestResidual,
        largestDifference);
    RecordProperty("largest residual keV", std::to_string(largestResidual));
    RecordProperty("largest difference keV", std::to_string(largestDifference));
}

// Each inner line left out of the list in turn: the calibration from the
// others must still put its peak at its energy.
TEST_F(EnergyCalibrationRealData, PredictsLinesItWasNotFittedTo) {
    double largest = 0.0;
    for (int leftOut = 1; leftOut + 1 < static_cast<int>(kLines.size()); ++leftOut) {
        SCOPED_TRACE(kLines[leftOut]);
        IaeaCalibration f(spectrum);
        ASSERT_TRUE(f.opened);
        ASSERT_TRUE(f.Calibrate(leftOut));
        const double miss = std::fabs(f.PeakEnergyNear(kLines[leftOut]) - kLines[leftOut]);
        std::printf("%9.3f keV left out: its peak at %+.4f keV\n", kLines[leftOut],
                    f.PeakEnergyNear(kLines[leftOut]) - kLines[leftOut]);
        EXPECT_LT(miss, 0.15);
        largest = std::max(largest, miss);
    }
    RecordProperty("largest miss keV", std::to_string(largest));
}

}  // namespace
}  // namespace corvalites
