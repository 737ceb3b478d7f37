// Number and CSV formatting shared by the reports.

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "numeric/report_format.h"

namespace corvalites {
namespace {

TEST(ReportFormat, ExponentsKeepTwoDigits) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"1.2346e+003", "1.2346e+03"},
        {"1.2346e+03", "1.2346e+03"},  // glibc's form stays: never e+3
        {"  1.0000e-005 x 2.5e+012", "  1.0000e-05 x 2.5e+12"},
        {"1.0e+100", "1.0e+100"},
        {"Ne+012 keV", "Ne+012 keV"},  // not a number's exponent
    };
    // Three-digit exponents with a leading zero lose that zero, "1.0e+100" keeps all three digits,
    // and the "e+012" after a letter is left alone.
    for (const auto& c : cases) EXPECT_EQ(TwoDigitExponents(c.in), c.out) << c.in;
    EXPECT_EQ(FormatNumber("%12.4e", 12, 123456.0), "  1.2346e+05");
}

TEST(ReportFormat, WideValuesAreWrittenWholeAndNonFiniteGetAMarker) {
    // A value wider than its field is written in full, not cut, so 1234567.0 takes nine
    // characters. NaN and infinity become "n/a", right-aligned to the width.
    EXPECT_EQ(FormatNumber("%6.1f", 6, 1234567.0), "1234567.0");
    EXPECT_EQ(FormatNumber("%6.1f", 6, std::nan("")), "   n/a");
    EXPECT_EQ(FormatNumber("%12.4e", 12, std::numeric_limits<double>::infinity()), "         n/a");
}

TEST(ReportFormat, CsvTextDoublesQuotes) {
    // Inner quotes are doubled and the value wrapped in quotes, so an empty string gives just the
    // pair.
    EXPECT_EQ(CsvText("Soil \"A\" 3"), "\"Soil \"\"A\"\" 3\"");
    EXPECT_EQ(CsvText(""), "\"\"");
}

}  // namespace
}  // namespace corvalites
