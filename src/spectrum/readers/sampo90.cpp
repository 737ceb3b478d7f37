// Sampo 90 ".spe". Little-endian:
//    0 char[48] title
//  100 i16 number of channels
//  108 irradiation, 118 sample, 128 collection, 138 save date and time, each
//      i16 year, month, day, hour, minute
//  180 f32 sample size
//  232 f32 live time, s       376 f32 true time, s
//  380 char[8] user           432 char[4] size units
//  772 f32 counts

#include "platform/byte_cursor.h"
#include "spectrum/readers/reader_common.h"
#include "spectrum/readers/readers.h"

namespace corvalites {
namespace {

constexpr std::size_t kCountsAt = 772;

void ReadStamp(ByteReader& r, std::size_t at, DateStamp& date, TimeStamp& time) {
    date = DateStamp{r.i16(at + 4), r.i16(at + 2), r.i16(at)};
    time = TimeStamp{r.i16(at + 6), r.i16(at + 8)};
}

}  // namespace

SpectrumRead ReadSampo90Spectrum(std::span<const std::uint8_t> file,
                                 const SpectrumReadOptions& options) {
    SpectrumRead read = BeginForeignRead(options);
    if (!LongEnough(file, kCountsAt, read)) return read;
    SampleInfo& info = read.info;
    ByteReader r(file);
    if (HeaderAllowed(options)) {
        info.Title.set(FieldText(file, 0, 48));
        info.User.set(FieldText(file, 380, 8));
        info.SizeUnits.setUnterminated(FieldText(file, 432, 4));
        info.SampleSize = Finite(r.f32(180));
    }
    ReadStamp(r, 108, info.IrradDate, info.IrradTime);
    ReadStamp(r, 118, info.SampleDate, info.SampleTime);
    ReadStamp(r, 128, info.CollectDate, info.CollectTime);
    DateStamp saved;
    TimeStamp savedTime;
    ReadStamp(r, 138, saved, savedTime);
    if (saved.isSet()) {
        info.SaveDate = saved;
        info.SaveTime = savedTime;
    }
    info.LiveTime = Finite(r.f32(232));
    info.TrueTime = Finite(r.f32(376));

    const int n = AcceptChannelCount(read, r.i16(100), CountCheck::Refuse);
    if (n < 1) return read;
    if (!ReadCounts(file, kCountsAt, n, CountType::Float32, read.counts))
        return Failed(std::move(read), kChannelDataError);
    return Finished(std::move(read), n);
}

}  // namespace corvalites
