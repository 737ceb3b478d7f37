// PGT Quantum ".ans". Little-endian:
//    2 char[48] title
//   80 f64 sample date, 88 f64 collection date: days since 1 January 1900
//      (day 0), the fraction being the time of day
//   96 f64 true time, s       104 f64 live time, s
//  254 i16 number of channels
// 1548 i32 counts

#include <cmath>

#include "platform/byte_cursor.h"
#include "spectrum/readers/reader_common.h"
#include "spectrum/readers/readers.h"

namespace corvalites {
namespace {

constexpr std::size_t kCountsAt = 1548;
constexpr double k1900To1970Days = 25567.0;

void DaysSince1900(ByteReader& r, std::size_t at, DateStamp& date, TimeStamp& time) {
    const double days = Finite(r.f64(at));
    if (days <= 0.0) return;
    // Rounded to the second, so that 10:30 stored as a fraction stays 10:30.
    StampFromEpochSeconds(std::round((days - k1900To1970Days) * 86400.0), date, time);
}

}  // namespace

int ProbeQuantumChannels(std::span<const std::uint8_t> file) {
    ByteReader r(file);
    return file.size() < 256 ? 0 : r.i16(254);
}

SpectrumRead ReadQuantumSpectrum(std::span<const std::uint8_t> file,
                                 const SpectrumReadOptions& options) {
    SpectrumRead read = BeginForeignRead(options);
    if (!LongEnough(file, kCountsAt, read)) return read;
    SampleInfo& info = read.info;
    ByteReader r(file);
    if (HeaderAllowed(options)) info.Title.set(FieldText(file, 2, 48));
    DaysSince1900(r, 80, info.SampleDate, info.SampleTime);
    DaysSince1900(r, 88, info.CollectDate, info.CollectTime);
    info.TrueTime = ToFloat(r.f64(96));
    info.LiveTime = ToFloat(r.f64(104));

    const int n = AcceptChannelCount(read, r.i16(254), CountCheck::WarnAndReadOn);
    if (n < 1) return read;
    if (!ReadCounts(file, kCountsAt, n, CountType::Int32, read.counts)) return read;
    return Finished(std::move(read), n);
}

}  // namespace corvalites
