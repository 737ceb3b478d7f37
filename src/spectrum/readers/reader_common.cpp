/*
 * Helpers shared by the foreign spectrum readers. A read starts with BeginForeignRead, refuses
 * short files with LongEnough, converts header values through the Finite, ToFloat and Set helpers,
 * checks the channel count with AcceptChannelCount and fills counts with ReadCounts. It then ends
 * with Finished, or returns with its error set. Dates go between civil dates and seconds since
 * 1970 through DaysFromCivil and CivilFromDays, with no time zone. Every field and count read is
 * bounded by the file size.
 */
#include "spectrum/readers/reader_common.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>

#include "numeric/whole_number.h"
#include "platform/byte_cursor.h"
#include "platform/text_trim.h"
#include "workspace/spectrum_record.h"

namespace corvalites {
namespace {

// The ratio of FWHM to sigma for a Gaussian (2 sqrt(2 ln 2)); SetShapeFromFwhm divides by it.
constexpr float kFwhmToSigma = 2.355f;
constexpr double kSecondsPerDay = 86400.0;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Days since 1 January 1970 of a civil date (proleptic Gregorian).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
    // The year is counted from March, so January and February belong to the previous year and any
    // leap day falls at the end of the year.
    y -= m <= 2;
    // Eras of 400 years; subtracting 399 for negative years makes the division round down instead
    // of toward zero.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year: 1 March gives (0 + 2) / 5 + 0 = 0, and 1 January (month index
    // 10) gives 1532 / 5 = 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The offset makes 1 January 1970 give 0: that date gives era 4 and day of era 135080, and 4 *
    // 146097 + 135080 = 719468.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, long long& y, unsigned& m, unsigned& d) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Year of era from day of era, correcting for the leap days lost at the 4-, 100- and 400-year
    // boundaries.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    // mp counts months from March, so mp 10 and 11 are January and February, and the next line
    // moves them into the following year.
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

// Leading digits of text (at most maxDigits), or -1 when there are none.
int LeadingNumber(std::string_view& text, std::size_t maxDigits) {
    // The view is passed by reference and advanced past the digits taken, so the caller can parse
    // what follows. With maxDigits 2, "123" gives 12 and leaves "3".
    std::size_t i = 0;
    int value = 0;
    while (i < text.size() && i < maxDigits && IsDigit(text[i]))
        value = value * 10 + (text[i++] - '0');
    // With no leading digit the text is left untouched.
    if (i == 0) return -1;
    text.remove_prefix(i);
    return value;
}

}  // namespace

SpectrumRead BeginForeignRead(const SpectrumReadOptions& options) {
    SpectrumRead read;
    read.parts = ReadParts::All;
    read.info.DetectorFile = static_cast<std::int16_t>(options.detectorFile);
    read.info.SaveDate = options.saveDate;
    read.info.SaveTime = options.saveTime;
    read.info.CorrFactor = 1.0f;
    // Counts are sized to kMaxChannels and zeroed. ReadCounts clamps its channel count to this
    // size.
    read.counts.assign(kMaxChannels, 0.0);
    return read;
}

bool LongEnough(FileBytes file, std::size_t headerSize, SpectrumRead& read) {
    // A file exactly headerSize bytes long is accepted.
    if (file.size() >= headerSize) return true;
    read.error = kNotValidSpectrum;
    return false;
}

SpectrumRead Failed(SpectrumRead read, std::string error) {
    read.ok = false;
    read.error = std::move(error);
    return read;
}

SpectrumRead Finished(SpectrumRead read, int numChannels) {
    read.info.NumChannels = static_cast<std::int16_t>(numChannels);
    read.ok = true;
    return read;
}

bool HeaderAllowed(const SpectrumReadOptions& options) {
    return !options.ignoreHeader;
}

bool EnergyCalibrationAllowed(const SpectrumReadOptions& options) {
    return options.detectorFile == 0 || options.useSpectrumEnergyCalibration;
}

bool FileCalibrationAllowed(const SpectrumReadOptions& options) {
    return options.detectorFile == 0;
}

void Warn(SpectrumRead& read, std::string text) {
    read.warnings.push_back(std::move(text));
}

std::string ChannelCountText(long count) {
    return "Number of channels is " + std::to_string(count);
}

int AcceptChannelCount(SpectrumRead& read, long declared, CountCheck check) {
    // A count in the usual range is taken unchanged under either check.
    const bool usual = declared >= kChannelsPerBlock && declared <= kMaxChannels;
    if (usual) return static_cast<int>(declared);
    // Under WarnAndReadOn, 20000 declared gives the warning "Number of channels is 20000" and
    // kMaxChannels channels read. A count of 0 or below still falls through to the error.
    if (check == CountCheck::WarnAndReadOn && declared >= 1) {
        Warn(read, ChannelCountText(declared));
        return static_cast<int>(std::min<long>(declared, kMaxChannels));
    }
    read.error = "The spectrum file declares " + std::to_string(declared) +
                 " channels; a spectrum must have 256 to 16384 channels";
    return 0;
}

int AcceptFloatChannelCount(SpectrumRead& read, double declared, CountCheck check) {
    if (const auto whole = WholeNumber<long>(declared))
        return AcceptChannelCount(read, *whole, check);
    // When WholeNumber gives no value, the count is shown with %g in the error instead of being
    // cast to an integer.
    char text[32];
    std::snprintf(text, sizeof text, "%g", declared);
    read.error = std::string("The spectrum file declares ") + text +
                 " channels; a spectrum must have 256 to 16384 channels";
    return 0;
}

void SetEnergyCalibration(DetectorCalibration& cal, float terms, float a, float b, float c,
                          DateStamp date, TimeStamp time) {
    cal.energyTerms = terms;
    cal.energyCoeff = {Finite(a), Finite(b), Finite(c)};
    cal.energyDate = date;
    cal.energyTime = time;
}

void SetShapeFromFwhm(DetectorCalibration& cal, float widthType, float f0, float f1, float f2,
                      float gain) {
    gain = Finite(gain);
    // A gain of 0 or below, or one that is not finite, leaves the coefficients in their stored
    // unit. With gain 0.5, f1 = 0.1 becomes 0.2 and f2 = 0.01 becomes 0.04, both before the
    // division by 2.355.
    if (gain > 0.0f) {
        f1 /= gain;
        f2 /= gain * gain;
    }
    cal.widthType = widthType;
    // Finite after the division turns any NaN or infinity from the stored coefficients into 0.
    cal.widthCoeff = {Finite(f0 / kFwhmToSigma), Finite(f1 / kFwhmToSigma),
                      Finite(f2 / kFwhmToSigma)};
}

void SetCollectionAndSampleDate(SampleInfo& info, DateStamp date, TimeStamp time) {
    info.CollectDate = date;
    info.CollectTime = time;
    info.SampleDate = date;
    info.SampleTime = time;
}

float Finite(float value) {
    return std::isfinite(value) ? value : 0.0f;
}

double Finite(double value) {
    return std::isfinite(value) ? value : 0.0;
}

double CountValue(double value) {
    constexpr double kLargest = std::numeric_limits<float>::max();
    // Clamping keeps the count inside the float range, so a later conversion to float cannot
    // overflow.
    return std::isfinite(value) ? std::clamp(value, -kLargest, kLargest) : 0.0;
}

float ToFloat(double value) {
    constexpr double kLargest = std::numeric_limits<float>::max();
    if (!std::isfinite(value)) return 0.0f;
    return static_cast<float>(std::clamp(value, -kLargest, kLargest));
}

std::string FieldText(FileBytes file, std::size_t at, std::size_t width) {
    std::string text;
    // Reading stops at the width, the first NUL or the end of the file, whichever comes first.
    // Only trailing blanks are trimmed.
    for (std::size_t i = 0; i < width && at + i < file.size(); ++i) {
        const char c = static_cast<char>(file[at + i]);
        if (c == '\0') break;
        text.push_back(c);
    }
    return std::string(TrimEnd(text));
}

bool BlankField(FileBytes file, std::size_t at, std::size_t width) {
    // A field that lies wholly past the end of the file, or has width 0, counts as blank.
    for (std::size_t i = 0; i < width && at + i < file.size(); ++i)
        if (file[at + i] != ' ' && file[at + i] != '\0') return false;
    return true;
}

std::optional<DateStamp> DateFromCompactText(std::string_view text) {
    text = TrimText(text);
    const int day = LeadingNumber(text, 2);
    // The day must be 1 or more and be followed by at least three month characters. The month text
    // is not checked here; ParseDate decides.
    if (day <= 0 || text.size() < 3) return std::nullopt;
    const std::string month(text.substr(0, 3));
    text.remove_prefix(3);
    const int year = LeadingNumber(text, 2);
    if (year < 0) return std::nullopt;
    // Rewritten "%2d-%s-%02d" for the shared parser.
    char numbers[2][16];
    // "05JAN99" gives day 5, month "JAN" and year 99, rewritten as " 5-JAN-99".
    std::snprintf(numbers[0], sizeof numbers[0], "%2d", day);
    std::snprintf(numbers[1], sizeof numbers[1], "%02d", year);
    return ParseDate(std::string(numbers[0]) + "-" + month + "-" + numbers[1], nullptr);
}

std::optional<TimeStamp> ClockFromText(std::string_view text) {
    text = TrimText(text);
    const int hour = LeadingNumber(text, 2);
    // Only hours and minutes are taken: "7:05:30" gives 7:05, and anything after the minutes is
    // ignored.
    if (hour < 0 || text.empty() || text.front() != ':') return std::nullopt;
    text.remove_prefix(1);
    const int minute = LeadingNumber(text, 2);
    if (hour > 23 || minute < 0 || minute > 59) return std::nullopt;
    return TimeStamp{static_cast<std::int16_t>(hour), static_cast<std::int16_t>(minute)};
}

std::optional<TimeStamp> ClockFromDigits(std::string_view text) {
    if (text.size() < 4) return std::nullopt;
    // Each two-character half is trimmed on its own, so " 930" gives 9:30.
    std::string_view hh = TrimText(text.substr(0, 2));
    std::string_view mm = TrimText(text.substr(2, 2));
    const int hour = LeadingNumber(hh, 2);
    const int minute = LeadingNumber(mm, 2);
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59) return std::nullopt;
    return TimeStamp{static_cast<std::int16_t>(hour), static_cast<std::int16_t>(minute)};
}

void StampFromEpochSeconds(double seconds, DateStamp& date, TimeStamp& time) {
    // Years 1 to 9999 only: anything else is a damaged field, not a date.
    if (!std::isfinite(seconds) || seconds < -62135596800.0 || seconds > 253402300799.0) {
        // A seconds value that is out of range or not finite clears both stamps rather than
        // leaving them unchanged.
        date = DateStamp{};
        time = TimeStamp{};
        return;
    }
    const auto whole = static_cast<long long>(std::floor(seconds));
    long long days = whole / 86400;
    long long rest = whole % 86400;
    // Integer division truncates toward zero, so a negative remainder borrows a day: -1 s gives
    // day -1 and 86399 s, which is 31 December 1969, 23:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    long long y = 0;
    unsigned m = 0, d = 0;
    CivilFromDays(days, y, m, d);
    date = DateStamp{static_cast<std::int16_t>(d), static_cast<std::int16_t>(m),
                     static_cast<std::int16_t>(y)};
    // Seconds within the minute are dropped, not rounded.
    time = TimeStamp{static_cast<std::int16_t>(rest / 3600),
                     static_cast<std::int16_t>((rest % 3600) / 60)};
}

double EpochSecondsOf(const DateStamp& date, const TimeStamp& time) {
    const long long days = DaysFromCivil(date.year, static_cast<unsigned>(date.month),
                                         static_cast<unsigned>(date.day));
    // The date fields are taken as they stand; this function does not range-check them.
    return static_cast<double>(days) * kSecondsPerDay + time.hour * 3600.0 + time.minute * 60.0;
}

void SampleDateFromDecayTime(SampleInfo& info, double decaySeconds) {
    // The month and day are range-checked before the civil-date arithmetic. A collection date of 2
    // January 1970 00:00 with 86400 s of decay gives a sample date of 1 January 1970.
    if (!info.CollectDate.isSet() || !std::isfinite(decaySeconds)) return;
    if (info.CollectDate.month < 1 || info.CollectDate.month > 12 || info.CollectDate.day < 1 ||
        info.CollectDate.day > 31)
        return;
    StampFromEpochSeconds(EpochSecondsOf(info.CollectDate, info.CollectTime) - decaySeconds,
                          info.SampleDate, info.SampleTime);
}

void StampNow(DateStamp& date, TimeStamp& time) {
    const std::time_t now = std::time(nullptr);
    date = DateOf(now);
    time = TimeOf(now);
}

bool ReadCounts(FileBytes file, std::size_t at, int n, CountType type,
                std::vector<double>& counts) {
    n = std::clamp(n, 0, static_cast<int>(counts.size()));
    // A start past the end of the file gives no channels. Trailing bytes shorter than a 4-byte
    // word are ignored.
    const std::size_t available = at <= file.size() ? (file.size() - at) / 4 : 0;
    const int present =
        static_cast<int>(std::min<std::size_t>(available, static_cast<std::size_t>(n)));
    ByteReader r(file);
    for (int i = 0; i < present; ++i) {
        const std::size_t p = at + 4 * static_cast<std::size_t>(i);
        switch (type) {
            case CountType::Int32:
                counts[i] = r.i32(p);
                break;
            case CountType::Float32:
                counts[i] = Finite(r.f32(p));
                break;
            case CountType::Int24:
                // Only the low three bytes of each 4-byte word are kept.
                counts[i] = r.u32(p) & 0xFFFFFFu;
                break;
        }
    }
    // Channels from `present` onward are zeroed, including any that the file was too short to
    // supply.
    std::fill(counts.begin() + present, counts.end(), 0.0);
    return present == n;
}

std::vector<std::string_view> SplitLines(FileBytes file) {
    std::vector<std::string_view> lines;
    // The lines are views into the file bytes and are valid only while those bytes are.
    const auto* text = reinterpret_cast<const char*>(file.data());
    std::size_t start = 0;
    for (std::size_t i = 0; i < file.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.emplace_back(text + start, i - start);
        // CR LF ends one line, while CR CR gives an empty line between.
        if (text[i] == '\r' && i + 1 < file.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    // A last line with no terminator is kept; a terminator at the very end adds no empty line.
    if (start < file.size()) lines.emplace_back(text + start, file.size() - start);
    return lines;
}

std::string_view TrimText(std::string_view text) {
    return Trim(text, kBlanksAndLineEnds);
}

}  // namespace corvalites
