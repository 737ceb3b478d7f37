// Aspect ".spc". Little-endian:
//    0 i16 ADC number
//    2 u8 sample day, month, two-digit year, hour, minute
//    8 char[16] sample size "%f" followed by its units, "kg." or "ltr"
//   24 u8 collection day, month, two-digit year, hour, minute
//   32 i32 live time, 36 i32 true time (ms, kept as whole seconds)
//   40 i16 number of channels
//  256 char[48] title
//  512 i32 counts
// Two-digit years below 50 are 2000-2049, the others 1950-1999, for both
// dates. A sample day of 0 means the collection date.

#include <cstdlib>
#include <string>

#include "platform/byte_cursor.h"
#include "spectrum/readers/reader_common.h"
#include "spectrum/readers/readers.h"

namespace corvalites {
namespace {

constexpr std::size_t kCountsAt = 512;

void ReadStamp(ByteReader& r, std::size_t at, DateStamp& date, TimeStamp& time) {
    const int year = r.u8(at + 2);
    date = DateStamp{r.u8(at), r.u8(at + 1),
                     static_cast<std::int16_t>(year + (year < 50 ? 2000 : 1900))};
    time = TimeStamp{r.u8(at + 3), r.u8(at + 4)};
    if (date.day == 0) date = DateStamp{};
}

void ReadSize(SampleInfo& info, FileBytes file) {
    const std::string text = FieldText(file, 8, 16);
    char* end = nullptr;
    const float size = std::strtof(text.c_str(), &end);
    if (end == text.c_str()) return;
    info.SampleSize = Finite(size);
    for (const char* units : {"kg.", "ltr"}) {
        if (text.find(units) != std::string::npos) {
            info.SizeUnits.setUnterminated(units);
            info.QuantityUnits.set(units);
        }
    }
}

}  // namespace

SpectrumRead ReadAspectSpectrum(std::span<const std::uint8_t> file,
                                const SpectrumReadOptions& options) {
    SpectrumRead read = BeginForeignRead(options);
    if (!LongEnough(file, kCountsAt, read)) return read;
    SampleInfo& info = read.info;
    ByteReader r(file);
    info.AdcNum = r.i16(0);
    ReadStamp(r, 24, info.CollectDate, info.CollectTime);
    ReadStamp(r, 2, info.SampleDate, info.SampleTime);
    if (!info.SampleDate.isSet()) {
        info.SampleDate = info.CollectDate;
        info.SampleTime = info.CollectTime;
    }
    if (HeaderAllowed(options)) {
        ReadSize(info, file);
        info.Title.set(FieldText(file, 256, 48));
    }
    info.LiveTime = static_cast<float>(r.i32(32) / 1000);
    info.TrueTime = static_cast<float>(r.i32(36) / 1000);

    const int declared = r.i16(40);
    if (declared > kMaxChannels) return Failed(std::move(read), kChannelDataError);
    const int n = AcceptChannelCount(read, declared, CountCheck::Refuse);
    if (n < 1) return read;
    if (!ReadCounts(file, kCountsAt, n, CountType::Int32, read.counts)) return read;
    return Finished(std::move(read), n);
}

}  // namespace corvalites
