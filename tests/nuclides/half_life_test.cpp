/*
 * Tests the half-life unit helpers. One helper converts a value and its unit letter to minutes in
 * place. Another picks a display unit by size. A third gives a record's half-life in minutes.
 */
#include "nuclides/half_life.h"

#include <gtest/gtest.h>

namespace corvalites {
namespace {

TEST(HalfLife, ConversionToMinutes) {
    struct Case {
        double value;
        char unit;
        int result;
        double minutes;
    };
    // Only the upper-case letters Y, D, H, S and M convert, and a year counts 525960 minutes, so
    // 30.17 Y gives 15868213.2. Any other letter returns 0 and leaves the value as it was.
    const Case cases[] = {
        {30.17, 'Y', 1, 15868213.2}, {8.02, 'D', 1, 11548.8}, {2.5, 'H', 1, 150.0},
        {90.0, 'S', 1, 1.5},         {7.0, 'M', 1, 7.0},      {3.0, 'X', 0, 3.0},
        {3.0, 'y', 0, 3.0},          {3.0, '\0', 0, 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.unit));
        double v = c.value;
        EXPECT_EQ(HalfLifeToMinutes(v, c.unit), c.result);
        EXPECT_NEAR(v, c.minutes, 1e-6 * c.minutes);
    }
    // Near 1.6e7 a float has a spacing of one or two units, hence the absolute tolerance of 2 for
    // the float overload.
    float f = 30.17f;
    EXPECT_EQ(HalfLifeToMinutes(f, 'Y'), 1);
    EXPECT_NEAR(f, 15868213.2f, 2.0f);
    EXPECT_EQ(std::string(kHalfLifeUnitMessage), "Halflife units should be  M, H, D or Y");
}

TEST(HalfLife, SuggestedUnitFollowsTheSize) {
    struct Case {
        double minutes;
        const char* word;
        double shown;
    };
    // From 1e6 minutes the unit is years, above 2880 days, above 100 hours, and otherwise minutes.
    // The uncertainty is divided by the same factor as the value.
    const Case cases[] = {
        {1000000.0, "Years", 1000000.0 / 525960.0},
        {999999.0, "Days", 999999.0 / 1440.0},
        {2881.0, "Days", 2881.0 / 1440.0},
        {2880.0, "Hours", 48.0},
        {101.0, "Hours", 101.0 / 60.0},
        {100.0, "Minutes", 100.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minutes);
        const ShownHalfLife s = SuggestedHalfLifeUnit(c.minutes, c.minutes / 10.0);
        EXPECT_EQ(s.unitWord, c.word);
        EXPECT_DOUBLE_EQ(s.value, c.shown);
        EXPECT_DOUBLE_EQ(s.uncertainty, c.shown / 10.0);
    }
}

TEST(HalfLife, RecordsInMinutes) {
    NuclideRecord rec;
    rec.halfLife = 2.0f;
    rec.halfLifeUnit = 'D';
    EXPECT_DOUBLE_EQ(HalfLifeMinutes(rec), 2880.0);
    // An unknown unit letter gives a negative number of minutes.
    rec.halfLifeUnit = 'Q';
    EXPECT_LT(HalfLifeMinutes(rec), 0.0);
}

}  // namespace
}  // namespace corvalites
