// Canberra S100 ".mca". Little-endian:
//    0 i16 2 (file type)          2 i16 detector number
//   10 char[24] title
//   38 i32 start, seconds since 1 Jan 1970 (UTC)
//   42 i16 time-zone offset, minutes west of UTC   44 i16 daylight saving flag
//   48 i32 live time, 1/100 s    52 i32 true time, 1/100 s
//   68 f32 c, 72 f32 b, 76 f32 a (the energy coefficients in reverse order)
//   87 u8 calibration order (number of coefficients - 1)
//  126 i16 number of channels   128 i32 counts

#include <algorithm>
#include <cstdlib>

#include "platform/byte_cursor.h"
#include "spectrum/readers/reader_common.h"
#include "spectrum/readers/readers.h"

namespace corvalites {
namespace {

constexpr std::size_t kCountsAt = 128;
constexpr int kMaxZoneMinutes = 14 * 60;

}  // namespace

int ProbeS100Channels(std::span<const std::uint8_t> file) {
    ByteReader r(file);
    return file.size() < kCountsAt ? 0 : r.i16(126);
}

SpectrumRead ReadS100Spectrum(std::span<const std::uint8_t> file,
                              const SpectrumReadOptions& options) {
    SpectrumRead read = BeginForeignRead(options);
    ByteReader r(file);
    if (file.size() < kCountsAt || r.i16(0) != 2) return Failed(std::move(read), kNotValidSpectrum);
    SampleInfo& info = read.info;
    info.DetNum = r.i16(2);
    if (HeaderAllowed(options)) info.Title.set(FieldText(file, 10, 24));

    // Some converters leave the zone fields blank: only plausible values count.
    int zone = r.i16(42);
    if (std::abs(zone) > kMaxZoneMinutes) zone = 0;
    if (r.i16(44) == 1) zone -= 60;
    DateStamp date;
    TimeStamp time;
    StampFromEpochSeconds(static_cast<double>(r.u32(38)) - 60.0 * zone, date, time);
    SetCollectionAndSampleDate(info, date, time);
    info.LiveTime = static_cast<float>(r.i32(48) / 100.0);
    info.TrueTime = static_cast<float>(r.i32(52) / 100.0);

    if (EnergyCalibrationAllowed(options)) {
        const float terms = static_cast<float>(std::clamp<int>(r.u8(87) + 1, 1, 3));
        SetEnergyCalibration(read.calibration, terms, r.f32(76), r.f32(72), r.f32(68),
                             info.CollectDate, info.CollectTime);
    }

    const int n = AcceptChannelCount(read, r.i16(126), CountCheck::Refuse);
    if (n < 1) return read;
    if (!ReadCounts(file, kCountsAt, n, CountType::Int32, read.counts)) return read;
    return Finished(std::move(read), n);
}

}  // namespace corvalites
