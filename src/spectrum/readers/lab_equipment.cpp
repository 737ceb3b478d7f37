// Laboratory Equipment ".dat" (the extension of the native file too).
// Little-endian:
//    0 char[24] title
//   32 char[9] date "dd-mmm-yy"   41 char[5] time "hh:mm"
//   54 i16 number of channels
//   64 f32 c, b, a of the energy calibration
// 1024 i32 counts; channels 0 and 1 hold the live and true time.

#include <bit>

#include "platform/byte_cursor.h"
#include "spectrum/readers/reader_common.h"
#include "spectrum/readers/readers.h"
#include "workspace/sample_info.h"

namespace corvalites {
namespace {

constexpr std::size_t kCountsAt = 1024;
constexpr std::size_t kNativeDataTypeAt = 148;  // DataType of a native header

bool UsualCount(int n) {
    return n >= 512 && n <= 16384 && std::has_single_bit(static_cast<unsigned>(n));
}

}  // namespace

int ProbeLabEquipmentChannels(std::span<const std::uint8_t> file) {
    ByteReader r(file);
    return file.size() < 56 ? 0 : r.i16(54);
}

SpectrumRead ReadLabEquipmentSpectrum(std::span<const std::uint8_t> file,
                                      const SpectrumReadOptions& options) {
    SpectrumRead read = BeginForeignRead(options);
    if (!LongEnough(file, kCountsAt, read)) return read;
    SampleInfo& info = read.info;
    ByteReader r(file);
    if (HeaderAllowed(options)) info.Title.set(FieldText(file, 0, 24));
    const auto date = ParseDate(FieldText(file, 32, 9), nullptr);
    const auto time = ClockFromText(FieldText(file, 41, 5));
    SetCollectionAndSampleDate(info, date.value_or(DateStamp{}), time.value_or(TimeStamp{}));

    const int declared = r.i16(54);
    if (!UsualCount(declared)) {
        const int type = r.i16(kNativeDataTypeAt);
        // A native spectrum shares the ".dat" extension: say so rather than
        // read its header as counts.
        const bool native = type == kCountsUInt16 || type == kCountsFloat;
        std::string text = native ? "This could be a Corvalites file" : ChannelCountText(declared);
        if (declared < 1 || (native && declared > kMaxChannels))
            return Failed(std::move(read), std::move(text));
        Warn(read, std::move(text));
    }
    const int n = std::min<int>(declared, kMaxChannels);

    if (FileCalibrationAllowed(options))
        SetEnergyCalibration(read.calibration, 3.0f, r.f32(72), r.f32(68), r.f32(64),
                             info.CollectDate, info.CollectTime);
    if (!ReadCounts(file, kCountsAt, n, CountType::Int32, read.counts)) return read;
    info.LiveTime = static_cast<float>(read.counts[0]);
    info.TrueTime = static_cast<float>(read.counts[1]);
    return Finished(std::move(read), n);
}

}  // namespace corvalites
