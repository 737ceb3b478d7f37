#include "workspace/background_record.h"

#include <algorithm>

#include "workspace/record_fields.h"

namespace corvalites {
namespace {

// Offsets of the 2480-byte record.
//    0 peak count i16     2 CollectDate      8 CollectTime     12 file name[16]
//   28 title[48]         76 live time f32   80 energy f32[200]
//  880 rate f32[200]   1680 rate uncertainty f32[200]
constexpr std::size_t kEnergyAt = 80;
constexpr std::size_t kRateAt = 880;
constexpr std::size_t kRateUncertAt = 1680;

// Every field of the layout above, once: decoding runs this with a FieldReader
// over the record, encoding with a FieldWriter over a const record.
template <class Fields, class Record>
void VisitBackgroundFields(Fields& f, Record& b) {
    f.i16(0, b.peakCount);
    f.date(2, b.collectDate);
    f.time(8, b.collectTime);
    f.text(12, b.fileName);
    f.text(28, b.title);
    f.f32(76, b.liveTime);
    f.f32s(kEnergyAt, b.energy);
    f.f32s(kRateAt, b.rate);
    f.f32s(kRateUncertAt, b.rateUncert);
}

}  // namespace

BackgroundRecord DecodeBackground(std::span<const std::uint8_t, kBackgroundRecordSize> bytes) {
    BackgroundRecord b;
    FieldReader reader(bytes);
    VisitBackgroundFields(reader, b);
    // Only on read: a damaged count must never index past the 200 peaks.
    b.peakCount = static_cast<std::int16_t>(std::clamp<int>(b.peakCount, 0, kMaxBackgroundPeaks));
    return b;
}

std::array<std::uint8_t, kBackgroundRecordSize> EncodeBackground(const BackgroundRecord& b) {
    std::array<std::uint8_t, kBackgroundRecordSize> bytes{};
    FieldWriter writer(bytes);
    VisitBackgroundFields(writer, b);
    return bytes;
}

}  // namespace corvalites
