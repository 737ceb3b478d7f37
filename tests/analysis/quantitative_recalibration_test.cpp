// "Quantitative Auto-Calibration Results": the energy calibration refitted
// from the peaks the first pass of Quan with Auto-cal explained, with the
// "Offset" point for peaks all high up, point deletion and OK/Cancel.

#include "analysis/calibration/quantitative_recalibration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "calibration/energy_calibration.h"
#include "support/shell_fixture.h"

namespace corvalites {
namespace {

// A point of a detector whose energy is 0.2 + 0.3655 ch.
RecalibrationPoint At(float energy, const char* nuclide) {
    return {(energy - 0.2f) / 0.3655f, energy, 1.0f, nuclide};
}

struct QuanRecalibration : testing::ShellFixture {
    QuanRecalibration() {
        ws.fixedNow = 1'700'000'000;
        ws.spectrum.info.NumChannels = 8192;
        ws.spectrum.present = true;
        DetectorCalibration& cal = ws.spectrum.calibration;
        cal.energyTerms = 2.0f;
        cal.energyCoeff = {0.5f, 0.366f, 0.0f};
    }
};

TEST(QuantitativeRecalibration, SortsFitsAndAcceptsTheWeightedFit) {
    QuanRecalibration f;
    QuantitativeRecalibrationSession s(
        f.ws, {At(1460.8f, "K-40"), At(238.6f, "Pb-212"), At(609.3f, "Bi-214")});
    ASSERT_EQ(s.points().size(), 3u);  // the lowest is below 300 keV: no offset point
    EXPECT_EQ(s.points()[0].nuclide, "Pb-212");
    EXPECT_EQ(s.points()[2].nuclide, "K-40");
    EXPECT_EQ(s.termCount(), 3);
    ASSERT_TRUE(s.fitted());
    EXPECT_EQ(s.lines()[1].substr(0, 23), " Bi-214  609.30  609.30");

    ASSERT_TRUE(s.Ok());
    EXPECT_FALSE(s.isOpen());
    const DetectorCalibration& cal = f.ws.spectrum.calibration;
    EXPECT_EQ(cal.energyTerms, 3.0f);
    EXPECT_NEAR(ChannelToEnergy(cal, 5000.0f), 0.2 + 0.3655 * 5000.0, 0.01);
    EXPECT_EQ(cal.energyDate, DateOf(1'700'000'000));
    EXPECT_TRUE(f.ws.spectrum.modified);
    EXPECT_TRUE(f.ws.calibrationModified);
    EXPECT_TRUE(f.ws.calibrationState.energyModified);
}

// Peaks all above 300 keV get the "Offset" point: channel 0, the present
// offset, weight 50, which holds the offset near where it was.
TEST(QuantitativeRecalibration, HighPeaksGetTheOffsetPoint) {
    QuanRecalibration f;
    QuantitativeRecalibrationSession s(
        f.ws, {At(2614.5f, "Tl-208"), At(1460.8f, "K-40"), At(609.3f, "Bi-214")});
    ASSERT_EQ(s.points().size(), 4u);
    const RecalibrationPoint& offset = s.points()[0];
    EXPECT_EQ(offset.nuclide, "Offset");
    EXPECT_EQ(offset.channel, 0.0f);
    EXPECT_EQ(offset.energy, 0.5f);
    EXPECT_EQ(offset.weight, 50.0f);
    EXPECT_EQ(s.lines()[0].substr(0, 15), " Offset    0.50");
    ASSERT_TRUE(s.fitted());
    EXPECT_EQ(s.termCount(), 3);
    // The peaks alone say 0.2 keV at channel 0; the weight of the offset
    // point holds the curve near the present 0.5.
    EXPECT_LT(std::fabs(s.coefficients()[0] - 0.5), std::fabs(s.coefficients()[0] - 0.2));
}

// Deleting refits; below 2 points there is nothing to fit and OK cannot take
// it; Cancel leaves the calibration as it was.
TEST(QuantitativeRecalibration, DeletingBelowTwoPointsLeavesNothingToAccept) {
    QuanRecalibration f;
    const DetectorCalibration before = f.ws.spectrum.calibration;
    QuantitativeRecalibrationSession s(
        f.ws, {At(238.6f, "Pb-212"), At(609.3f, "Bi-214"), At(1460.8f, "K-40")});
    s.Select(2);
    s.DeletePoint();
    EXPECT_EQ(s.termCount(), 2);
    ASSERT_TRUE(s.fitted());
    EXPECT_NEAR(s.coefficients()[1], 0.3655, 1e-5);
    s.Select(0);
    s.DeletePoint();
    EXPECT_EQ(s.lines(), std::vector<std::string>{kNotEnoughPeaksLine});
    EXPECT_FALSE(s.Ok());
    EXPECT_TRUE(s.isOpen());
    s.Cancel();
    EXPECT_FALSE(s.accepted());
    EXPECT_EQ(f.ws.spectrum.calibration, before);
    EXPECT_FALSE(f.ws.calibrationModified);
}

// Unattended (no review), the fit is taken when it can be made.
TEST(QuantitativeRecalibration, UnattendedTakesAFitOnlyFromTwoPointsOn) {
    QuanRecalibration f;
    const DetectorCalibration before = f.ws.spectrum.calibration;
    EXPECT_FALSE(QuantitativeRecalibration(f.ws, {}, {}));
    EXPECT_FALSE(QuantitativeRecalibration(f.ws, {At(238.6f, "Pb-212")}, {}));
    EXPECT_EQ(f.ws.spectrum.calibration, before);
    EXPECT_TRUE(QuantitativeRecalibration(f.ws, {At(238.6f, "Pb-212"), At(609.3f, "Bi-214")}, {}));
    EXPECT_NEAR(ChannelToEnergy(f.ws.spectrum.calibration, 3000.0f), 0.2 + 0.3655 * 3000.0, 0.01);

    // A review that cancels keeps the calibration.
    const DetectorCalibration accepted = f.ws.spectrum.calibration;
    bool shown = false;
    EXPECT_FALSE(QuantitativeRecalibration(
        f.ws, {At(238.6f, "Pb-212"), At(609.3f, "Bi-214"), At(1460.8f, "K-40")},
        [&](QuantitativeRecalibrationSession& s) {
            shown = true;
            s.Cancel();
        }));
    EXPECT_TRUE(shown);
    EXPECT_EQ(f.ws.spectrum.calibration, accepted);
}

}  // namespace
}  // namespace corvalites
