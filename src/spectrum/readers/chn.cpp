// Ortec CHN. Little-endian:
//    0 i16 -1 (file type)               2 i16 MCA number -> DetNum
//    4 i16 segment -> AdcNum            6 char[2] start seconds (not used)
//    8 i32 real time, 20 ms ticks      12 i32 live time, 20 ms ticks
//   16 char[8] start date DDMMMYY and a century flag
//   24 char[4] start time HHMM         28 i16 channel offset (not used)
//   30 i16 number of channels N        32 i32[N] counts
// Trailer at T = 32 + 4 N:
//   T+0   i16 -102 (quadratic calibration) or -101 (linear)
//   T+2   i16 not used
//   T+4   f32 energy a, b, c (keV)     T+16 f32 FWHM f0, f1, f2 (channels)
//   T+256 u8 length, char[63] detector description
//   T+320 u8 length, char[63] sample description (at most 47 used)

#include <algorithm>

#include "platform/byte_cursor.h"
#include "spectrum/readers/reader_common.h"
#include "spectrum/readers/readers.h"

namespace corvalites {
namespace {

constexpr std::size_t kHeaderSize = 32;
constexpr std::size_t kCalibrationSize = 28;  // marker, spare, six floats
constexpr std::size_t kDetectorAt = 256;
constexpr std::size_t kSampleAt = 320;
constexpr int kDetectorChars = 63;
constexpr int kTitleChars = 47;
constexpr double kTicksPerSecond = 50.0;

// A length byte and the text after it, never past the file.
std::string CountedText(FileBytes file, std::size_t at, int limit) {
    if (at >= file.size()) return {};
    const int length = std::min<int>(file[at], limit);
    return FieldText(file, at + 1, static_cast<std::size_t>(length));
}

}  // namespace

int ProbeChnChannels(std::span<const std::uint8_t> file) {
    ByteReader r(file);
    if (file.size() < kHeaderSize || r.i16(0) != -1) return 0;
    return r.i16(30);
}

SpectrumRead ReadChnSpectrum(std::span<const std::uint8_t> file,
                             const SpectrumReadOptions& options) {
    SpectrumRead read = BeginForeignRead(options);
    SampleInfo& info = read.info;
    ByteReader r(file);
    if (file.size() < kHeaderSize || r.i16(0) != -1)
        return Failed(std::move(read), kNotValidSpectrum);
    info.DetNum = r.i16(2);
    info.AdcNum = r.i16(4);
    info.TrueTime = static_cast<float>(r.i32(8) / kTicksPerSecond);
    info.LiveTime = static_cast<float>(r.i32(12) / kTicksPerSecond);
    const auto date = DateFromCompactText(FieldText(file, 16, 7));
    const auto time = ClockFromDigits(FieldText(file, 24, 4));
    SetCollectionAndSampleDate(info, date.value_or(DateStamp{}), time.value_or(TimeStamp{}));

    const int n = AcceptChannelCount(read, r.i16(30), CountCheck::Refuse);
    if (n < 1) return read;
    if (!ReadCounts(file, kHeaderSize, n, CountType::Int32, read.counts)) return read;

    const std::size_t t = kHeaderSize + 4 * static_cast<std::size_t>(n);
    const int marker = file.size() >= t + kCalibrationSize ? r.i16(t) : 0;
    if (marker != -102 && marker != -101)
        return Failed(std::move(read),
                      "The calibration trailer of this CHN file is missing or damaged");
    const float terms = marker == -102 ? 3.0f : 2.0f;
    const float a = Finite(r.f32(t + 4));
    const float b = Finite(r.f32(t + 8));
    const float c = Finite(r.f32(t + 12));
    if (EnergyCalibrationAllowed(options))
        SetEnergyCalibration(read.calibration, terms, a, b, c, info.CollectDate, info.CollectTime);
    if (FileCalibrationAllowed(options)) {
        const float f0 = Finite(r.f32(t + 16));
        // An f0 of exactly 1.0 is the placeholder analysers write when no
        // shape calibration was made.
        SetShapeFromFwhm(read.calibration, f0 != 1.0f ? terms : 0.0f, f0, Finite(r.f32(t + 20)),
                         Finite(r.f32(t + 24)), b);
    }
    if (HeaderAllowed(options)) {
        read.detectorDescription = CountedText(file, t + kDetectorAt, kDetectorChars);
        info.Title.set(CountedText(file, t + kSampleAt, kTitleChars));
    }
    return Finished(std::move(read), n);
}

}  // namespace corvalites
