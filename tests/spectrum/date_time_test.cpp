/*
 * Checks the shared date and time helpers. ParseDate and ParseTime are run over tables of accepted
 * and refused text, and each refusal must carry its exact message. FormatDate and FormatTime must
 * give fixed-width output, with a marker for a missing or out-of-range month, and formatted dates
 * must parse back. DateOf and TimeOf must give the local calendar fields of a time_t.
 */
#include "workspace/date_time.h"

#include <gtest/gtest.h>

#include <ctime>

namespace corvalites {
namespace {

// One row of the ParseDate table. A day of 0 in `expected` turns the row into a refusal that must
// produce `message`.
struct DateCase {
    const char* text;
    DateStamp expected;   // day 0: a failure is expected
    const char* message;  // the failure's message
};

// The rows pin the rules. Two-digit years pivot at 50, so "05-06-49" gives 2049 and "05-06-50"
// gives 1950. Surrounding spaces are trimmed, and full month names are accepted. An impossible day
// such as 29-Feb-2023 gets the invalid message, while wrong shape or width gets the format
// message.
TEST(ParseDate, AcceptsTheTextAndNumericFormsAndRejectsWithTheRightMessage) {
    const DateCase cases[] = {
        {"12-Mar-14", {12, 3, 2014}, nullptr},
        {"12-mar-98", {12, 3, 1998}, nullptr},
        {"1-JAN-2000", {1, 1, 2000}, nullptr},
        {"12-March-14", {12, 3, 2014}, nullptr},
        {"31/12/1999", {31, 12, 1999}, nullptr},
        {"05-06-49", {5, 6, 2049}, nullptr},
        {"05-06-50", {5, 6, 1950}, nullptr},
        {"  7/4/2014 ", {7, 4, 2014}, nullptr},
        {"29-Feb-2024", {29, 2, 2024}, nullptr},
        {"29-Feb-2023", {}, kDateInvalidMessage},
        {"31-04-2020", {}, kDateInvalidMessage},
        {"0-Mar-14", {}, kDateInvalidMessage},
        {"12-13-14", {}, kDateInvalidMessage},
        {"12-00-14", {}, kDateInvalidMessage},
        {"12-Mrz-14", {}, kDateFormatMessage},
        {"12 Mar 14", {}, kDateFormatMessage},
        {"", {}, kDateFormatMessage},
        {"12-Mar", {}, kDateFormatMessage},
        {"12--14", {}, kDateFormatMessage},
        {"12-Mar-2014x", {}, kDateFormatMessage},
        {"12-Mar-123", {}, kDateFormatMessage},
        {"123-Mar-14", {}, kDateFormatMessage},
    };
    for (const auto& c : cases) {
        std::string message;
        const auto date = ParseDate(c.text, &message);
        if (c.expected.day != 0) {
            // ASSERT ends the test before an empty optional is dereferenced, and the parser's own
            // message shows why it refused.
            ASSERT_TRUE(date.has_value()) << c.text << ": " << message;
            EXPECT_EQ(*date, c.expected) << c.text;
        } else {
            EXPECT_FALSE(date.has_value()) << c.text;
            EXPECT_EQ(message, c.message) << c.text;
        }
    }
}

// A colon is required, hours must be 0 to 23 and minutes 0 to 59, and trailing text is refused.
TEST(ParseTime, AcceptsHoursAndMinutesInRangeOnly) {
    struct Case {
        const char* text;
        bool ok;
        TimeStamp expected;
    };
    const Case cases[] = {
        {"9:05", true, {9, 5}}, {"23:59", true, {23, 59}}, {" 0:00 ", true, {0, 0}},
        {"24:00", false, {}},   {"12:60", false, {}},      {"1205", false, {}},
        {"", false, {}},        {"ab:cd", false, {}},      {"12:5x", false, {}},
    };
    for (const auto& c : cases) {
        std::string message;
        const auto time = ParseTime(c.text, &message);
        EXPECT_EQ(time.has_value(), c.ok) << c.text;
        // Checking `time` as well as `c.ok` keeps a failed has_value expectation from
        // dereferencing an empty optional.
        if (c.ok && time) {
            EXPECT_EQ(*time, c.expected) << c.text;
        }
        if (!c.ok) {
            EXPECT_EQ(message, kTimeFormatMessage) << c.text;
        }
    }
}

TEST(FormatDate, PrintsTheSharedFormsAndParsesBack) {
    // The day is padded to two characters and the year to four, so " 5-Mar-2014" and "25-Dec-1999"
    // have the same width.
    EXPECT_EQ(FormatDate({5, 3, 2014}), " 5-Mar-2014");
    EXPECT_EQ(FormatDate({25, 12, 1999}), "25-Dec-1999");
    EXPECT_EQ(FormatTime({9, 5}), " 9:05");
    EXPECT_EQ(FormatTime({14, 30}), "14:30");
    // No date, or a damaged month, prints a marker instead of reading past the table.
    EXPECT_EQ(FormatDate({0, 0, 0}), " 0-??\?-   0");
    EXPECT_EQ(FormatDate({1, 13, 2020}), " 1-??\?-2020");

    // The padded form, leading space included, must parse back to the same stamp; nullptr means no
    // message is wanted.
    for (const DateStamp d :
         {DateStamp{1, 1, 2000}, DateStamp{29, 2, 2024}, DateStamp{31, 10, 1987}})
        EXPECT_EQ(ParseDate(FormatDate(d), nullptr), d);
}

TEST(DateOf, GivesTheLocalCalendarFieldsOfAMoment) {
    std::tm fields{};
    fields.tm_year = 2024 - 1900;
    fields.tm_mon = 1;  // February
    fields.tm_mday = 29;
    fields.tm_hour = 23;
    fields.tm_min = 7;
    // A value of -1 lets mktime decide daylight saving, so the moment is 23:07 local time in any
    // zone.
    fields.tm_isdst = -1;
    const std::time_t moment = std::mktime(&fields);
    EXPECT_EQ(DateOf(moment), (DateStamp{29, 2, 2024}));
    EXPECT_EQ(TimeOf(moment), (TimeStamp{23, 7}));
}

}  // namespace
}  // namespace corvalites
