/*
 * Converts between the stored DateStamp and TimeStamp values and their text forms. ParseDate trims
 * the text and splits it at '-', '/' or '.' into exactly three parts. It reads the day as digits
 * and the month as digits or an English name, widens a two-digit year, and only then checks the
 * day against the month's length, so a badly formed date and an impossible date get different
 * messages. ParseTime needs "hh:mm" within range. FormatDate and FormatTime print fixed-width
 * forms, and DateOf and TimeOf convert a time_t through the local time zone.
 */
#include "workspace/date_time.h"
#include "platform/text_trim.h"

#include <array>
#include <cstdio>
#include <vector>

namespace corvalites {
namespace {

constexpr std::array<const char*, 12> kMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Value of a run of 1 to maxDigits digits, or -1.
int DigitsValue(std::string_view part, std::size_t maxDigits) {
    // Empty and over-long runs are refused, so "" or "123" with maxDigits 2 gives -1; the digit
    // limit also keeps the value far from int overflow.
    if (part.empty() || part.size() > maxDigits) return -1;
    int value = 0;
    for (char c : part) {
        if (!IsDigit(c)) return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// 1-12 for an English month name (three letters or more of the full name's
// start, any letter case), 0 otherwise.
int MonthOfName(std::string_view part) {
    static constexpr std::array<const char*, 12> kFull = {
        "january", "february", "march",     "april",   "may",      "june",
        "july",    "august",   "september", "october", "november", "december"};
    // Fewer than three letters could fit two months ("Ma": March and May), so they are refused;
    // the first full name whose start matches wins, e.g. "SEPT" lowers to "sept" and gives 9.
    if (part.size() < 3) return 0;
    for (char c : part)
        if (!IsLetter(c)) return 0;
    for (int m = 0; m < 12; ++m) {
        const std::string_view full = kFull[m];
        // A part longer than the full name cannot be its start ("Junee" against "june").
        if (part.size() > full.size()) continue;
        bool match = true;
        for (std::size_t i = 0; i < part.size() && match; ++i) match = Lower(part[i]) == full[i];
        if (match) return m + 1;
    }
    return 0;
}

int DaysInMonth(int month, int year) {
    static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian rule: 2000 is a leap year and 1900 is not, so "29-02-1900" fails with
    // kDateInvalidMessage.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The month must already be 1-12 to index the table; ParseDate's range check short-circuits
    // before calling.
    return month == 2 && leap ? 29 : kDays[month - 1];
}

std::optional<DateStamp> DateFailure(std::string* message, const char* text) {
    if (message) *message = text;
    return std::nullopt;
}

}  // namespace

std::optional<DateStamp> ParseDate(std::string_view text, std::string* message) {
    text = Trim(text);
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // The loop runs to text.size() inclusive so that the last part is pushed; an empty text gives
    // one empty part and fails the count, and adjacent separators give an empty part that
    // DigitsValue rejects.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '-' || text[i] == '/' || text[i] == '.') {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    if (parts.size() != 3) return DateFailure(message, kDateFormatMessage);

    const int day = DigitsValue(parts[0], 2);
    // A leading digit makes the month numeric, so "3a" fails as digits rather than being tried as
    // a name.
    const bool numericMonth = !parts[1].empty() && IsDigit(parts[1].front());
    const int month = numericMonth ? DigitsValue(parts[1], 2) : MonthOfName(parts[1]);
    // A zero from MonthOfName means no name matched; a numeric month 0 passes here and reaches the
    // range check, giving the invalid-date message instead of the format one.
    if (day < 0 || month < 0 || (!numericMonth && month == 0))
        return DateFailure(message, kDateFormatMessage);

    int year = -1;
    if (parts[2].size() <= 2) {
        year = DigitsValue(parts[2], 2);
        // "14" becomes 2014 and "87" becomes 1987; a three-digit year leaves year at -1 and is a
        // format error.
        if (year >= 0) year += year < 50 ? 2000 : 1900;
    } else if (parts[2].size() == 4) {
        year = DigitsValue(parts[2], 4);
    }
    if (year < 0) return DateFailure(message, kDateFormatMessage);

    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(month, year))
        return DateFailure(message, kDateInvalidMessage);
    return DateStamp{static_cast<std::int16_t>(day), static_cast<std::int16_t>(month),
                     static_cast<std::int16_t>(year)};
}

std::optional<TimeStamp> ParseTime(std::string_view text, std::string* message) {
    text = Trim(text);
    const auto colon = text.find(':');
    int hour = -1;
    int minute = -1;
    // Without a colon both stay -1 and fail; "7:5" is accepted as 7:05 because one or two digits
    // are allowed on each side.
    if (colon != std::string_view::npos) {
        hour = DigitsValue(text.substr(0, colon), 2);
        minute = DigitsValue(text.substr(colon + 1), 2);
    }
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59) {
        if (message) *message = kTimeFormatMessage;
        return std::nullopt;
    }
    return TimeStamp{static_cast<std::int16_t>(hour), static_cast<std::int16_t>(minute)};
}

std::string FormatDate(const DateStamp& date) {
    // A month outside 1-12 (no date, or a damaged record) prints a marker
    // rather than indexing past the table.
    const char* month = date.month >= 1 && date.month <= 12 ? kMonthNames[date.month - 1] : "???";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%2d-%s-%4d", date.day, month, date.year);
    return buffer;
}

std::string FormatTime(const TimeStamp& time) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%2d:%02d", time.hour, time.minute);
    return buffer;
}

DateStamp DateOf(std::time_t moment) {
    // One user-interface thread: the shared buffer of localtime is copied at once.
    const std::tm* local = std::localtime(&moment);
    // localtime gives null for a moment it cannot represent; the empty DateStamp then reads as not
    // set.
    if (!local) return {};
    return DateStamp{static_cast<std::int16_t>(local->tm_mday),
                     static_cast<std::int16_t>(local->tm_mon + 1),
                     static_cast<std::int16_t>(local->tm_year + 1900)};
}

TimeStamp TimeOf(std::time_t moment) {
    const std::tm* local = std::localtime(&moment);
    if (!local) return {};
    return TimeStamp{static_cast<std::int16_t>(local->tm_hour),
                     static_cast<std::int16_t>(local->tm_min)};
}

}  // namespace corvalites
