// Laboratory Equipment ".dat" (the extension of the native file too).
// Little-endian:
//    0 char[24] title
//   32 char[9] date "dd-mmm-yy"   41 char[5] time "hh:mm"
//   54 i16 number of channels
//   64 f32 c, b, a of the energy calibration
// 1024 i32 counts; channels 0 and 1 hold the live and true time.

#include <bit>

#include "platform/byte_cursor.h"
#include "workspace/workspace.h"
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

int ReadLabEquipmentSpectrum(Workspace& ws, std::span<const std::uint8_t> file) {
    BeginForeignRead(ws);
    SpectrumRecord& s = ws.spectrum;
    SampleInfo& info = s.info;
    ByteReader r(file);
    if (file.size() < kCountsAt) {
        Warn(ws, kNotValidSpectrum);
        return 0;
    }
    if (HeaderAllowed(ws)) info.Title.set(FieldText(file, 0, 24));
    const auto date = ParseDate(FieldText(file, 32, 9), nullptr);
    const auto time = ClockFromText(FieldText(file, 41, 5));
    SetCollectionAndSampleDate(info, date.value_or(DateStamp{}), time.value_or(TimeStamp{}));

    const int declared = r.i16(54);
    if (!UsualCount(declared)) {
        const int type = r.i16(kNativeDataTypeAt);
        // A native spectrum shares the ".dat" extension: say so rather than
        // read its header as counts.
        if (type == kCountsUInt16 || type == kCountsFloat) {
            Warn(ws, "This could be a Corvalites file");
            if (declared < 1 || declared > kMaxChannels) return -1;
        } else {
            Warn(ws, ChannelCountText(declared));
        }
    }
    if (declared < 1) return -1;
    const int n = std::min<int>(declared, kMaxChannels);

    if (FileCalibrationAllowed(ws))
        SetEnergyCalibration(s.calibration, 3.0f, r.f32(72), r.f32(68), r.f32(64), info.CollectDate,
                             info.CollectTime);
    if (!ReadCounts(file, kCountsAt, n, CountType::Int32, s.counts)) return -1;
    info.LiveTime = static_cast<float>(s.counts[0]);
    info.TrueTime = static_cast<float>(s.counts[1]);
    return FinishForeignRead(ws, n);
}

}  // namespace corvalites
