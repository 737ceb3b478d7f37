/*
 * Tests the conversions between channel and energy and the peak shape functions built on them.
 * Energy builds a record holding only energy terms. Shape adds a width block on top of a
 * zero-offset linear energy calibration whose gain is the keV per channel. ChannelToEnergy and
 * EnergyToChannel take an optional pulser gain correction. Their workspace overloads, like
 * PeakWidthAt and WidthFactorAt, read the spectrum size, region width factor and pulser state from
 * the workspace.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "calibration/current_calibration.h"
#include "calibration/energy_calibration.h"
#include "calibration/peak_shape.h"
#include "support/shell_fixture.h"

namespace corvalites {
namespace {

DetectorCalibration Energy(float terms, float k0, float k1, float k2) {
    DetectorCalibration c;
    c.energyTerms = terms;
    c.energyCoeff = {k0, k1, k2};
    return c;
}

TEST(EnergyCalibration, ChannelToEnergyByTermCount) {
    struct Case {
        std::string name;
        DetectorCalibration cal;
        float channel, energy;
    };
    // energyTerms selects the form. Zero or below returns the channel, and 1 keeps only k0. Two
    // terms give 0.2 + 0.366 * 1000 = 366.2, and three give 1 + 0.5 * 2000 + 1e-5 * 2000^2 = 1041.
    const std::vector<Case> cases = {
        {"no energy calibration", Energy(0, 5, 2, 1), 1000.0f, 1000.0f},
        {"negative term count", Energy(-1, 5, 2, 1), 12.5f, 12.5f},
        {"constant only", Energy(1, 5, 2, 1), 1000.0f, 5.0f},
        {"first order", Energy(2, 0.2f, 0.366f, 1), 1000.0f, 366.2f},
        {"second order", Energy(3, 1, 0.5f, 1e-5f), 2000.0f, 1041.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(ChannelToEnergy(c.cal, c.channel), c.energy, 1e-3);
    }
}

TEST(EnergyCalibration, EnergyToChannelInvertsEveryForm) {
    struct Case {
        std::string name;
        DetectorCalibration cal;
    };
    const std::vector<Case> cases = {
        {"no energy calibration", Energy(0, 0, 0, 0)},
        {"first order", Energy(2, 0.2f, 0.366f, 0)},
        {"second order, positive curvature", Energy(3, -1.5f, 0.36f, 2e-6f)},
        {"second order, negative curvature", Energy(3, 0.8f, 0.37f, -1.5e-6f)},
    };
    // Every form is also inverted under a pulser correction of 1000 against 1010.
    const std::vector<std::optional<PulserGain>> pulsers = {std::nullopt,
                                                            PulserGain{1000.0f, 1010.0f}};
    for (const Case& c : cases) {
        for (const auto& pulser : pulsers) {
            SCOPED_TRACE(c.name + (pulser ? " with pulser" : ""));
            for (float e : {59.5f, 661.7f, 1460.8f, 2614.5f}) {
                const float channel = EnergyToChannel(c.cal, e, pulser);
                // The round-trip tolerance grows by 2e-3 keV per 1000 keV, plus a fixed 1e-3.
                EXPECT_NEAR(ChannelToEnergy(c.cal, channel, pulser), e,
                            2e-3f * e / 1000.0f + 1e-3f);
            }
        }
    }
    // No gain: the energy itself.
    EXPECT_EQ(EnergyToChannel(Energy(3, 2, 0, 1e-4f), 661.7f), 661.7f);
    // |k2| below 1e-8 is taken as no curvature: the linear inverse.
    EXPECT_FLOAT_EQ(EnergyToChannel(Energy(3, 0.2f, 0.366f, 5e-9f), 366.2f),
                    (366.2f - 0.2f) / 0.366f);
}

// Beyond the turning point of a negative quadratic no channel has the energy;
// the linear inverse is used instead of a NaN.
TEST(EnergyCalibration, NoRootFallsBackToTheLinearInverse) {
    // E = c - 1e-4 c^2 peaks at channel 5000, so 3000 keV has no real root. The linear inverse
    // (3000 - 0) / 1 gives channel 3000.
    const DetectorCalibration cal = Energy(3, 0, 1, -1e-4f);  // at most 2500 keV
    const float channel = EnergyToChannel(cal, 3000.0f);
    EXPECT_TRUE(std::isfinite(channel));
    EXPECT_FLOAT_EQ(channel, 3000.0f);
}

TEST(EnergyCalibration, PulserGainCorrection) {
    const DetectorCalibration none = Energy(0, 0, 0, 0);
    // Calibration centre 1000, measured 1010: spectrum channel 2020 is
    // calibration channel 2000.
    const PulserGain pulser{1000.0f, 1010.0f};
    // 2020 * 1000 / 1010 = 2000, and the reverse direction gives 2020 back. With no energy terms
    // the corrected channel is returned as the energy.
    EXPECT_FLOAT_EQ(ChannelToEnergy(none, 2020.0f, pulser), 2000.0f);
    EXPECT_FLOAT_EQ(EnergyToChannel(none, 2000.0f, pulser), 2020.0f);
    // Not measured in this spectrum: no correction.
    EXPECT_FLOAT_EQ(ChannelToEnergy(none, 2020.0f, PulserGain{1000.0f, 0.0f}), 2020.0f);
}

TEST(EnergyCalibration, WorkspacePulserNeedsOptionCalibrationAndMeasurement) {
    testing::ShellFixture f;
    // Offset 0 and gain 1 make the energy equal the corrected channel, so any correction shows
    // directly.
    f.ws.spectrum.calibration = Energy(2, 0, 1, 0);
    EXPECT_FLOAT_EQ(ChannelToEnergy(f.ws, 2020.0f), 2020.0f);
    PulserState& pulser = f.ws.calibrationState.pulser;
    pulser.record.centre = 1000.0f;
    pulser.record.gainShift = 1;
    pulser.loaded = true;
    pulser.measured.centre = 1010.0f;
    pulser.measured.found = true;
    EXPECT_FLOAT_EQ(ChannelToEnergy(f.ws, 2020.0f), 2020.0f);  // option off
    f.ws.params.PulserCorr = 1;
    // The correction applies only when four conditions hold together: the option is on, the record
    // is loaded, its gainShift is set and the measured centre was found.
    EXPECT_FLOAT_EQ(ChannelToEnergy(f.ws, 2020.0f), 2000.0f);
    EXPECT_FLOAT_EQ(EnergyToChannel(f.ws, 2000.0f), 2020.0f);
    pulser.record.gainShift = 0;  // the calibration corrects count rates only
    EXPECT_FLOAT_EQ(ChannelToEnergy(f.ws, 2020.0f), 2020.0f);
    pulser.record.gainShift = 1;
    pulser.measured.found = false;  // pulser peak not found
    EXPECT_FLOAT_EQ(ChannelToEnergy(f.ws, 2020.0f), 2020.0f);
}

DetectorCalibration Shape(float type, float s0, float s1, float s2, float gain = 0.5f) {
    DetectorCalibration c = Energy(2, 0, gain, 0);
    c.widthType = type;
    c.widthCoeff = {s0, s1, s2};
    return c;
}

TEST(PeakShape, WidthByFormWithItsFloor) {
    EvaluationContext ctx;
    ctx.numChannels = 4096;
    struct Case {
        std::string name;
        DetectorCalibration cal;
        float channel, width;
    };
    // At channel 1000 and gain 0.5 the energy is 500 keV, so two terms give 2 + 0.002 * 500 and
    // three add 1e-6 * 500^2 = 0.25. For form -2 the keV value at 1000 keV is divided by the gain
    // and by 2.355, while form -3 is already in channels. Results below 0.5 are raised to 0.5.
    const std::vector<Case> cases = {
        // 1500 keV at 0.5 keV per channel: (1 + 0.5) / 0.5.
        {"no shape calibration", Shape(0, 9, 9, 9), 3000.0f, 3.0f},
        {"no shape and no gain", Shape(0, 9, 9, 9, 0.0f), 1000.0f, 0.3f + 1.0f},
        {"one term", Shape(1, 2.0f, 0.01f, 0.001f), 1000.0f, 2.0f + 5.0f},
        {"two terms", Shape(2, 2.0f, 0.002f, 1.0f), 1000.0f, 2.0f + 1.0f},
        {"three terms", Shape(3, 2.0f, 0.002f, 1e-6f), 1000.0f, 2.0f + 1.0f + 0.25f},
        {"square root FWHM in keV", Shape(-2, 1.0f, 0.05f, 0), 2000.0f,
         (1.0f + 0.05f * std::sqrt(1000.0f)) / (0.5f * 2.355f)},
        {"square root width in channels", Shape(-3, 1.0f, 0.05f, 0), 2000.0f,
         1.0f + 0.05f * std::sqrt(1000.0f)},
        {"square root below zero energy", Shape(-3, 1.0f, 0.05f, 0), -10.0f, 1.0f},
        {"FWHM form without a gain falls back", Shape(-2, 1.0f, 0.05f, 0, 0.0f), 1000.0f,
         1000.0f * 0.0003f + 1.0f},
        {"floor of half a channel", Shape(2, 0.1f, 0.0f, 0), 1000.0f, 0.5f},
        {"negative width", Shape(2, -3.0f, 0.0f, 0), 1000.0f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(PeakWidthAt(c.cal, ctx, c.channel), c.width, 1e-4);
    }
}

TEST(PeakShape, TailsAndWidthFactorLimits) {
    EvaluationContext ctx;
    DetectorCalibration cal = Shape(2, 2.0f, 0.0f, 0);  // width 2 everywhere

    EXPECT_FLOAT_EQ(LowTailAt(cal, ctx, 100.0f), 3.5f);    // 1.75 widths uncalibrated
    EXPECT_FLOAT_EQ(HighTailAt(cal, ctx, 100.0f), 20.0f);  // 10 widths uncalibrated
    cal.lowTailTerms = 3.0f;
    cal.lowTailCoeff = {1.5f, 0.001f, 1e-6f};
    // At channel 2000 the energy is 1000 keV, giving 1.5 + 0.001 * 1000 + 1e-6 * 1000^2 = 3.5.
    EXPECT_FLOAT_EQ(LowTailAt(cal, ctx, 2000.0f), 1.5f + 1.0f + 1.0f);  // E = 1000
    cal.lowTailCoeff = {0.2f, 0.0f, 0.0f};
    EXPECT_FLOAT_EQ(LowTailAt(cal, ctx, 2000.0f), 1.0f);  // never below half the width
    cal.highTailTerms = 2.0f;
    cal.highTailCoeff = {5.0f, 0.01f, 99.0f};  // the third term unused with two
    // 5 + 0.01 * 1000 = 15.
    EXPECT_FLOAT_EQ(HighTailAt(cal, ctx, 2000.0f), 15.0f);
    cal.highTailCoeff = {1.0f, 0.0f, 0.0f};
    EXPECT_FLOAT_EQ(HighTailAt(cal, ctx, 2000.0f), 2.0f);  // never below the width

    EXPECT_FLOAT_EQ(WidthFactorAt(cal, ctx, 2000.0f), 0.0f);  // no width modification
    ctx.regionWidthFactor = 0.04f;                            // a shape calibration fits
    EXPECT_FLOAT_EQ(WidthFactorAt(cal, ctx, 2000.0f), 0.04f);
    cal.widthFactorCoeff = {0.01f, 2e-5f};
    // Once coefficients are set they replace the region factor: 0.01 + 2e-5 * 1000 = 0.03. Below,
    // 0.05 + 1e-4 * 1000 = 0.15 is held to 0.1.
    EXPECT_FLOAT_EQ(WidthFactorAt(cal, ctx, 2000.0f), 0.03f);
    cal.widthFactorCoeff = {0.05f, 1e-4f};
    EXPECT_FLOAT_EQ(WidthFactorAt(cal, ctx, 2000.0f), 0.1f);  // capped
}

TEST(PeakShape, WorkspaceUsesTheSpectrumSize) {
    testing::ShellFixture f;
    f.ws.spectrum.info.NumChannels = 8192;  // no calibration at all
    // The channel count comes from spectrum.info here rather than from an explicit
    // EvaluationContext.
    EXPECT_FLOAT_EQ(PeakWidthAt(f.ws, 1000.0f), 0.3f + 2.0f);
    f.ws.calibrationState.regionWidthFactor = 0.02f;
    EXPECT_FLOAT_EQ(WidthFactorAt(f.ws, 1000.0f), 0.02f);
}

}  // namespace
}  // namespace corvalites
