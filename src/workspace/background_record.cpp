#include "workspace/background_record.h"

#include <algorithm>

#include "platform/byte_cursor.h"
#include "workspace/stamp_codec.h"

namespace corvalites {
namespace {

// Offsets of the 2480-byte record.
//    0 peak count i16     2 CollectDate      8 CollectTime     12 file name[16]
//   28 title[48]         76 live time f32   80 energy f32[200]
//  880 rate f32[200]   1680 rate uncertainty f32[200]
constexpr std::size_t kEnergyAt = 80;
constexpr std::size_t kRateAt = 880;
constexpr std::size_t kRateUncertAt = 1680;

}  // namespace

BackgroundRecord DecodeBackground(std::span<const std::uint8_t, kBackgroundRecordSize> bytes) {
    ByteReader r(bytes);
    BackgroundRecord b;
    // A damaged count must never index past the 200 peaks.
    b.peakCount = static_cast<std::int16_t>(std::clamp<int>(r.i16(0), 0, kMaxBackgroundPeaks));
    b.collectDate = ReadDate(r, 2);
    b.collectTime = ReadTime(r, 8);
    b.fileName.bytes = r.chars<16>(12);
    b.title.bytes = r.chars<48>(28);
    b.liveTime = r.f32(76);
    r.floats(kEnergyAt, b.energy);
    r.floats(kRateAt, b.rate);
    r.floats(kRateUncertAt, b.rateUncert);
    return b;
}

std::array<std::uint8_t, kBackgroundRecordSize> EncodeBackground(const BackgroundRecord& b) {
    std::array<std::uint8_t, kBackgroundRecordSize> bytes{};
    ByteWriter w(bytes);
    w.i16(0, b.peakCount);
    WriteDate(w, 2, b.collectDate);
    WriteTime(w, 8, b.collectTime);
    w.chars(12, b.fileName.bytes);
    w.chars(28, b.title.bytes);
    w.f32(76, b.liveTime);
    w.floats(kEnergyAt, b.energy);
    w.floats(kRateAt, b.rate);
    w.floats(kRateUncertAt, b.rateUncert);
    return bytes;
}

}  // namespace corvalites
