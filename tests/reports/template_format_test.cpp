// The checked printf of user formats: conversions are parsed and matched to
// their values; a bad one is refused with a reason instead of reaching printf.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "reports/template_format.h"

namespace corvalites {
namespace {

using V = FormatValue;

// Each good format must give ok and exactly printf's text. The cases show length modifiers being
// accepted, an integer value taking %f, a character taking %s, and NaN printed as n/a within the
// field width.
TEST(TemplateFormat, FormatsLikePrintfForGoodConversions) {
    struct Case {
        const char* format;
        std::vector<V> values;
        const char* expected;
    };
    const Case cases[] = {
        {"%-9s%5.2f", {V::Str("Cs-137"), V::Real(0.987)}, "Cs-137    0.99"},
        {"%11.4e", {V::Real(123450.0)}, " 1.2345e+05"},
        {"%8ld|%-5d|%05d", {V::Int(42), V::Int(7), V::Int(-3)}, "      42|7    |-0003"},
        {"%6.1lf %Lf", {V::Int(3), V::Real(1.5)}, "   3.0 1.500000"},  // integers take %f
        {"%s%c|%3s", {V::Str("Co-60  "), V::Char('<'), V::Char('?')}, "Co-60  <|  ?"},
        {"%.3s|%x", {V::Str("abcdef"), V::Int(255)}, "abc|ff"},
        {"100%% of %g", {V::Real(2.5)}, "100% of 2.5"},
        {"no conversions", {V::Real(1.0)}, "no conversions"},  // extra values are ignored
        {"%7.2f", {V::Real(std::numeric_limits<double>::quiet_NaN())}, "    n/a"},
    };
    for (const Case& c : cases) {
        const FormatResult r = FormatChecked(c.format, c.values);
        // On failure the reason is streamed out, so a broken case names its own cause.
        EXPECT_TRUE(r.ok) << c.format << ": " << r.error;
        EXPECT_EQ(r.text, c.expected) << c.format;
    }
}

// Each bad format must be refused with empty text and a reason that contains the quoted piece, so
// nothing partial reaches the report.
TEST(TemplateFormat, RefusesBadConversionsWithAReason) {
    struct Case {
        const char* format;
        std::vector<V> values;
        const char* reasonPart;
    };
    const Case cases[] = {
        {"%n", {V::Int(1)}, "'%n'"},
        {"%p", {V::Int(1)}, "'%p'"},
        {"%*d", {V::Int(1), V::Int(2)}, "'*'"},
        {"%1$d", {V::Int(1)}, "'$'"},
        {"%d", {V::Real(1.5)}, "a number"},  // a float through %d
        {"%s", {V::Real(1.5)}, "a number"},  // a number through %s
        {"%f", {V::Str("x")}, "a text"},
        {"%c", {V::Str("x")}, "a text"},
        {"%5.2f %5.2f", {V::Real(1.0)}, "no value"},  // more conversions than values
        {"abc %", {}, "not complete"},
        {"%99999d", {V::Int(1)}, "'%99999d' has a field wider"},  // quoted whole
        {"%.9999f", {V::Real(1.0)}, "'%.9999f' has a field wider"},
    };
    for (const Case& c : cases) {
        const FormatResult r = FormatChecked(c.format, c.values);
        EXPECT_FALSE(r.ok) << c.format;
        EXPECT_TRUE(r.text.empty()) << c.format;
        EXPECT_NE(r.error.find(c.reasonPart), std::string::npos) << c.format << ": " << r.error;
    }
    // FormatErrorText puts a fixed prefix and the format ahead of the reason, separated by a
    // comma.
    EXPECT_EQ(FormatErrorText("%n", "the conversion '%n' is not a conversion reports allow"),
              "Error in the report format:- '%n', the conversion '%n' is not a conversion "
              "reports allow");
}

// Only real conversions count: '%%' adds two percent signs but no conversion, giving 3 conversions
// and 5 signs for the first format.
TEST(TemplateFormat, CountsAndCutsConversions) {
    EXPECT_EQ(CountConversions("%s %5.2f %% %e"), 3);
    EXPECT_EQ(CountPercentSigns("%s %5.2f %% %e"), 5);
    EXPECT_EQ(CountConversions("100%%"), 0);
    // The cut keeps the text before the given conversion and skips '%%'. Asking for the third of
    // two conversions keeps everything, and asking for the first keeps nothing.
    EXPECT_EQ(CutBeforeConversion("%s a%%b %d c %f", 3), "%s a%%b %d c ");
    EXPECT_EQ(CutBeforeConversion("%s %d", 3), "%s %d");
    EXPECT_EQ(CutBeforeConversion("%s %d", 1), "");
    // CutAfterConversion ends right after the third conversion, '%10.3le', and keeps the whole
    // string when the count passes the last one.
    EXPECT_EQ(CutAfterConversion("%s%c %10.3le +/- %5.1f%%", 3), "%s%c %10.3le");
    EXPECT_EQ(CutAfterConversion("%s %d", 5), "%s %d");
}

}  // namespace
}  // namespace corvalites
