#pragma once
// The background record: peaks of the environmental background with their
// count rates. Stored in ".bkg" files and as the trailer of a spectral data
// file, in both cases behind a 16-bit marker 255.

#include <array>
#include <cstdint>
#include <span>

#include "platform/fixed_text.h"
#include "workspace/date_time.h"

namespace corvalites {

inline constexpr std::size_t kBackgroundRecordSize = 2480;
inline constexpr int kMaxBackgroundPeaks = 200;
inline constexpr std::uint16_t kBlockMarker = 255;  // bytes FF 00

struct BackgroundRecord {
    std::int16_t peakCount = 0;  // 0 = no background
    DateStamp collectDate;
    TimeStamp collectTime;
    FixedText<16> fileName;
    FixedText<48> title;
    float liveTime = 0.0f;
    std::array<float, kMaxBackgroundPeaks> energy{};
    std::array<float, kMaxBackgroundPeaks> rate{};
    std::array<float, kMaxBackgroundPeaks> rateUncert{};

    friend bool operator==(const BackgroundRecord&, const BackgroundRecord&) = default;
};

BackgroundRecord DecodeBackground(std::span<const std::uint8_t, kBackgroundRecordSize> bytes);
std::array<std::uint8_t, kBackgroundRecordSize> EncodeBackground(const BackgroundRecord& bkg);

}  // namespace corvalites
