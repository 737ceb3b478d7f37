#pragma once
// Dates and times as every file of the system stores them, and the shared
// text forms used by dialogues and reports.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace corvalites {

// Day 0 or month 0 means that no date is set.
struct DateStamp {
    std::int16_t day = 0;
    std::int16_t month = 0;
    std::int16_t year = 0;
    bool isSet() const { return day != 0 && month != 0; }
    friend bool operator==(const DateStamp&, const DateStamp&) = default;
};

struct TimeStamp {
    std::int16_t hour = 0;
    std::int16_t minute = 0;
    friend bool operator==(const TimeStamp&, const TimeStamp&) = default;
};

inline constexpr const char* kDateFormatMessage = "The Date should be in the format dd-mmm-yy";
inline constexpr const char* kDateInvalidMessage = "This Date is invalid";
inline constexpr const char* kTimeFormatMessage = "The Time should be in the format hh:mm";

// Parses "dd-mmm-yy" or numeric "dd-mm-yy" / "dd/mm/yyyy" forms; two-digit
// years below 50 are 2000-2049, the others 1950-1999. On failure returns
// nullopt and sets message to one of the messages above.
std::optional<DateStamp> ParseDate(std::string_view text, std::string* message);
// Parses "hh:mm".
std::optional<TimeStamp> ParseTime(std::string_view text, std::string* message);

// "%2d-%s-%4d" with the three-letter English month ("12-Mar-2014").
std::string FormatDate(const DateStamp& date);
// "%2d:%02d".
std::string FormatTime(const TimeStamp& time);

// Local date and time of a moment (file times, "now").
DateStamp DateOf(std::time_t moment);
TimeStamp TimeOf(std::time_t moment);

}  // namespace corvalites
