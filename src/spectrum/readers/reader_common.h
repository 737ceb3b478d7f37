#pragma once
// Rules every foreign spectrum reader shares: the header and calibration
// gates, the conversion of the energy and peak-shape calibrations, dates and
// times, the channel-count check, bounded text fields and count blocks.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fixed_text.h"
#include "spectrum/spectrum_read.h"
#include "workspace/date_time.h"
#include "workspace/detector_calibration.h"
#include "workspace/sample_info.h"

namespace corvalites {

using FileBytes = std::span<const std::uint8_t>;

inline constexpr const char* kNotValidSpectrum = "This is not a valid Spectrum File.";
inline constexpr const char* kChannelDataError = "Error reading channel data";

// Starts a read the way an open does: sample information, calibration,
// efficiency points and counts start cleared, keeping the calibration file
// choice and the save date of the options. An Add or Overlay read then never
// mixes two spectra's fields.
SpectrumRead BeginForeignRead(const SpectrumReadOptions& options);
// The check a fixed-layout format starts with: a file shorter than its header
// is not of the format. False (the read refused) when the file is shorter.
[[nodiscard]] bool LongEnough(FileBytes file, std::size_t headerSize, SpectrumRead& read);
// Ends a failed read with the reason the user is told.
SpectrumRead Failed(SpectrumRead read, std::string error);
// Ends a successful read: NumChannels is set.
SpectrumRead Finished(SpectrumRead read, int numChannels);

// The gates: texts and dates are taken unless IgnoreHeader is on; the energy
// calibration when no detector file is used or UseSpecEnergyCal is on; the
// shape and efficiency calibration and efficiency points only when no
// detector file is used.
bool HeaderAllowed(const SpectrumReadOptions& options);
bool EnergyCalibrationAllowed(const SpectrumReadOptions& options);
bool FileCalibrationAllowed(const SpectrumReadOptions& options);

// A warning-style message told when the read is applied; reading goes on.
void Warn(SpectrumRead& read, std::string text);

// How a reader treats a channel count outside 256-16384.
enum class CountCheck {
    Refuse,         // a clear message and no spectrum
    WarnAndReadOn,  // "Number of channels is %d", then at most 16384 are read
};
// The number of channels to read, or 0 when the count is refused (the reason
// is the read's error). A count below 1 is always refused: there is nothing
// to read.
int AcceptChannelCount(SpectrumRead& read, long declared, CountCheck check);
// The same for formats that store the count as a floating-point number: one
// that is not finite or lies beyond any count is refused, never cast.
int AcceptFloatChannelCount(SpectrumRead& read, double declared, CountCheck check);
// "Number of channels is %d".
std::string ChannelCountText(long count);

// energy = a + b ch + c ch^2, with its term count and date.
void SetEnergyCalibration(DetectorCalibration& cal, float terms, float a, float b, float c,
                          DateStamp date, TimeStamp time);
// A FWHM polynomial in energy (channels, or keV) becomes the Gaussian sigma
// polynomial of the record: with a gain above 0, f1 is divided by the gain
// and f2 by its square; every coefficient is divided by 2.355.
void SetShapeFromFwhm(DetectorCalibration& cal, float widthType, float f0, float f1, float f2,
                      float gain);

// Sets the collection and the sample date and time at once (formats that
// carry one date).
void SetCollectionAndSampleDate(SampleInfo& info, DateStamp date, TimeStamp time);

// Values read from a file that are not finite become 0, so that no NaN or
// infinity travels into the analysis.
float Finite(float value);
double Finite(double value);
// A double from a text or an f64 field as a float: not finite gives 0, and
// magnitudes beyond the float range are held at its limit.
float ToFloat(double value);
// A count read from a text: not finite gives 0, and it stays within the float
// range that displays and native files use.
double CountValue(double value);

// Text of a fixed field: the bytes up to the first NUL (never beyond the
// file), trailing blanks removed.
std::string FieldText(FileBytes file, std::size_t at, std::size_t width);
// True when the field holds nothing but blanks and NULs.
bool BlankField(FileBytes file, std::size_t at, std::size_t width);

// "DDMMMYY" (read as "%2d%3s%2d" and rewritten "%2d-%s-%02d") through the
// shared date parser; nullopt when the day is 0 or the text is not a date.
std::optional<DateStamp> DateFromCompactText(std::string_view text);
// A clock time "hh:mm" with optional seconds after blanks; nullopt otherwise.
std::optional<TimeStamp> ClockFromText(std::string_view text);
// "HHMM" read as "%2d%2d".
std::optional<TimeStamp> ClockFromDigits(std::string_view text);

// Civil date and time of a count of seconds since 1 January 1970, with no
// time zone applied (the files store local clock time).
void StampFromEpochSeconds(double seconds, DateStamp& date, TimeStamp& time);
// Seconds since 1 January 1970 of a date and time (same convention).
double EpochSecondsOf(const DateStamp& date, const TimeStamp& time);
// Sets the sample date and time to the collection date less a decay time in
// seconds (formats that store the time between sampling and counting).
void SampleDateFromDecayTime(SampleInfo& info, double decaySeconds);
// The date and time of this moment.
void StampNow(DateStamp& date, TimeStamp& time);

// Channel counts as a file stores them.
enum class CountType { Int32, Float32, Int24 };
// Fills counts[0, n) from the file at `at` and clears the rest; false when the
// file ends before channel n (the channels present are still filled).
[[nodiscard]] bool ReadCounts(FileBytes file, std::size_t at, int n, CountType type,
                              std::vector<double>& counts);

// Lines of a text file read as bytes; CR, LF and CR LF all end a line.
std::vector<std::string_view> SplitLines(FileBytes file);
// Removes leading and trailing blanks, tabs, CRs and LFs.
std::string_view TrimText(std::string_view text);

template <std::size_t N>
void SetText(FixedText<N>& field, std::string_view text) {
    field.set(text);
}

}  // namespace corvalites
