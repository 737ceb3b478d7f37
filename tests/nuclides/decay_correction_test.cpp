// Decay correction to the sample date, rounding for the reports and the
// decay interval.

#include <gtest/gtest.h>

#include <cmath>

#include "nuclides/decay_correction.h"
#include "support/shell_fixture.h"

namespace corvalites {
namespace {

struct DecayTest : ::testing::Test, testing::ShellFixture {
    // Size, correction factor, real time and activity factor start at zero, so each test turns on
    // only the inputs it checks.
    DecayTest() {
        ws.spectrum.info.SampleSize = 0.0f;
        ws.spectrum.info.CorrFactor = 0.0f;
        ws.spectrum.info.TrueTime = 0.0f;
        ws.params.ActFactor = 0.0f;
    }
};

TEST_F(DecayTest, SpecificActivityAppliesOnlyThePositiveFactors) {
    ws.quant.decayIntervalMinutes = 0.0;
    // CorrectForDecay takes the activity, the half-life in minutes, the uncertainty in percent and
    // the half-life uncertainty.
    EXPECT_DOUBLE_EQ(CorrectForDecay(ws, 10.0, 100.0, 5.0, 0.0).specific, 10.0);
    ws.spectrum.info.SampleSize = 2.0f;
    ws.spectrum.info.CorrFactor = 3.0f;
    ws.params.ActFactor = 0.5f;
    const DecayCorrection d = CorrectForDecay(ws, 10.0, 100.0, 5.0, 0.0);
    // 10 · 0.5 · 3 / 2 = 7.5; the absolute uncertainty is 5 % of that, 0.375.
    EXPECT_DOUBLE_EQ(d.specific, 7.5);
    EXPECT_DOUBLE_EQ(d.corrected, 7.5);  // no interval, no count time
    EXPECT_DOUBLE_EQ(d.uncertaintyPercent, 5.0);
    EXPECT_DOUBLE_EQ(d.absoluteUncert, 0.375);
    ws.spectrum.info.SampleSize = -1.0f;  // a negative size is ignored, never divides
    // Without the size, 10 · 0.5 · 3 = 15.
    EXPECT_DOUBLE_EQ(CorrectForDecay(ws, 10.0, 100.0, 5.0, 0.0).specific, 15.0);
}

TEST_F(DecayTest, IntervalDecaysBackToTheSampleDate) {
    const double halfLife = 1000.0;
    struct Case {
        double interval, factor;
    };
    // The correction factor is 2^(interval / half-life), so a negative interval halves the
    // activity.
    const Case cases[] = {
        {1000.0, 2.0},  // one half-life doubles
        {2000.0, 4.0},
        {-1000.0, 0.5},  // a sample date after the acquisition reduces it
        {0.0, 1.0},
    };
    for (const Case& c : cases) {
        ws.quant.decayIntervalMinutes = c.interval;
        const DecayCorrection d = CorrectForDecay(ws, 8.0, halfLife, 4.0, 0.0);
        EXPECT_NEAR(d.corrected, 8.0 * c.factor, 1e-5) << c.interval;
        EXPECT_DOUBLE_EQ(d.uncertaintyPercent, 4.0);
        EXPECT_NEAR(d.absoluteUncert, 0.04 * d.corrected, 1e-12);
    }
}

TEST_F(DecayTest, DecayDuringTheCountNeedsARealTime) {
    ws.quant.decayIntervalMinutes = 0.0;
    // λT = ln 2 for one half-life, so the correction λT / (1 − e^(−λT)) is ln 2 / 0.5 = 1.386.
    ws.spectrum.info.TrueTime = 60.0f * 100.0f;  // one half-life of 100 minutes
    const double y = std::log(2.0);
    EXPECT_NEAR(CorrectForDecay(ws, 1.0, 100.0, 1.0, 0.0).corrected, y / 0.5, 1e-6);
    ws.spectrum.info.TrueTime = 0.0f;
    // With no real time there is no correction for decay during the count.
    EXPECT_DOUBLE_EQ(CorrectForDecay(ws, 1.0, 100.0, 1.0, 0.0).corrected, 1.0);
}

TEST_F(DecayTest, HalfLifeUncertaintyWidensTheUncertainty) {
    ws.quant.decayIntervalMinutes = 200.0;
    const DecayCorrection d = CorrectForDecay(ws, 1.0, 100.0, 5.0, 1.0);
    // 69.31471 = 100·ln 2, times interval over half-life (2), times 0.01 (1 over 100). This gives
    // 1.386 %, combined in quadrature with 5 % to make 5.19 %.
    const double term = 69.31471 * 2.0 * 0.01;
    EXPECT_NEAR(d.uncertaintyPercent, std::sqrt(25.0 + term * term), 1e-9);
    EXPECT_NEAR(d.absoluteUncert, d.corrected * d.uncertaintyPercent / 100.0, 1e-12);
    // Without an interval the half-life does not matter.
    ws.quant.decayIntervalMinutes = 0.0;
    EXPECT_DOUBLE_EQ(CorrectForDecay(ws, 1.0, 100.0, 5.0, 1.0).uncertaintyPercent, 5.0);
}

TEST_F(DecayTest, NoHalfLifeMeansNoDecayCorrection) {
    ws.quant.decayIntervalMinutes = 5000.0;
    ws.spectrum.info.TrueTime = 3600.0f;
    // A half-life of zero or below skips both corrections and the half-life uncertainty, and the
    // result stays finite.
    for (double halfLife : {0.0, -1.0}) {
        const DecayCorrection d = CorrectForDecay(ws, 3.0, halfLife, 5.0, 2.0);
        EXPECT_DOUBLE_EQ(d.corrected, 3.0);
        EXPECT_DOUBLE_EQ(d.uncertaintyPercent, 5.0);
        EXPECT_TRUE(d.finite);
    }
}

TEST_F(DecayTest, OverflowIsMarkedInsteadOfReturningInfinity) {
    // 2e6 half-lives would give a factor of 2^2000000, which no double can hold.
    ws.quant.decayIntervalMinutes = 2.0e6;
    const DecayCorrection d = CorrectForDecay(ws, 3.0, 1.0, 5.0, 0.0);
    EXPECT_FALSE(d.finite);
    EXPECT_TRUE(std::isfinite(d.corrected));
    EXPECT_TRUE(std::isfinite(d.absoluteUncert));
    // The specific activity is reported unchanged, while finite marks the decay correction as
    // overflowed.
    EXPECT_DOUBLE_EQ(d.specific, 3.0);
}

TEST(RoundForReport, RoundsToAMultipleOfTheDigitPosition) {
    struct Case {
        int digit;
        double value;
        bool upward;
        double expected;
    };
    // Values round to multiples of 10^(digit−1): 345 rounds to 350 at digit 2, and 0.03449 rounds
    // to 0.034 at digit −2. With upward set, any remainder goes up (341 to 350), while exact
    // multiples (340) stay.
    const Case cases[] = {
        {2, 345.0, false, 350.0},
        {2, 344.9, false, 340.0},
        {2, 341.0, true, 350.0},
        {2, 340.0, true, 340.0},
        {1, 12.4, false, 12.0},
        {1, 12.01, true, 13.0},
        {-2, 0.03449, false, 0.034},
        {-2, 0.03451, false, 0.035},
        {4, 1234.0, false, 1000.0},
        // Zero is left as it is, also upward.
        {2, 0.0, false, 0.0},
        {2, 0.0, true, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(RoundForReport(c.digit, c.value, c.upward), c.expected, 1e-12)
            << c.digit << " " << c.value << " " << c.upward;
    EXPECT_TRUE(std::isnan(RoundForReport(2, std::nan(""), false)));
}

TEST(RoundForReport, DigitBelowTheLeadingDigitKeepsTwoFigures) {
    // The digit is floor(log10 |value|): 345 gives 2, 999.9 gives 2, and 0.0345 gives −2. Zero
    // gives 0.
    const std::pair<double, int> cases[] = {
        {345.0, 2}, {1000.0, 3}, {999.9, 2}, {1.0, 0}, {0.0345, -2}, {-345.0, 2}, {0.0, 0},
    };
    for (const auto& [value, digit] : cases) EXPECT_EQ(DigitBelowLeading(value), digit) << value;
    // The digit is −4, so the value rounds to a multiple of 1e-5, which keeps two figures: 2.3e-4.
    EXPECT_NEAR(RoundForReport(DigitBelowLeading(2.3456e-4), 2.3456e-4, false), 2.3e-4, 1e-18);
}

TEST(DecayIntervalMinutes, WholeDaysAndClockDifference) {
    SampleInfo info;
    info.SampleDate = {1, 3, 2014};
    info.SampleTime = {10, 0};
    info.CollectDate = {2, 3, 2014};
    info.CollectTime = {9, 30};
    // One whole day less the 30 minutes by which the clock time moved back: 1440 − 30 = 1410.
    EXPECT_DOUBLE_EQ(DecayIntervalMinutes(info), 1440.0 - 30.0);
    info.SampleDate = {28, 2, 2016};  // across a leap day
    info.SampleTime = {0, 0};
    info.CollectDate = {1, 3, 2016};
    info.CollectTime = {0, 0};
    // 2016 is a leap year, so 28 February to 1 March spans two days.
    EXPECT_DOUBLE_EQ(DecayIntervalMinutes(info), 2880.0);
    info.SampleDate = {5, 3, 2016};  // sampled after the count
    EXPECT_DOUBLE_EQ(DecayIntervalMinutes(info), -4.0 * 1440.0);
    info.SampleDate = {31, 12, 2015};  // across the year
    info.CollectDate = {1, 1, 2016};
    EXPECT_DOUBLE_EQ(DecayIntervalMinutes(info), 1440.0);
}

// A missing sample date, month 13 or a negative day each give an interval of 0 instead of an
// error.
TEST(DecayIntervalMinutes, UnsetOrImpossibleDatesGiveNoInterval) {
    SampleInfo info;
    info.CollectDate = {2, 3, 2014};
    info.CollectTime = {9, 30};
    info.SampleTime = {1, 0};
    EXPECT_DOUBLE_EQ(DecayIntervalMinutes(info), 0.0);  // no sample date
    info.SampleDate = {1, 13, 2014};
    EXPECT_DOUBLE_EQ(DecayIntervalMinutes(info), 0.0);
    info.SampleDate = {-3, 2, 2014};
    EXPECT_DOUBLE_EQ(DecayIntervalMinutes(info), 0.0);
}

}  // namespace
}  // namespace corvalites
