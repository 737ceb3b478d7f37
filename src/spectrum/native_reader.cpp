// Reading the native spectral data file (".dat"). Layout, little-endian:
//      0   256  SampleInfo
//    256   512  detector calibration record
//    768   256  efficiency points: u16 marker 255, u16 count (1-21), f32 energy[21],
//               f32 efficiency[21], f32 relative uncertainty[21]; any other marker
//               means that there are no points
//   1024        NumChannels/256 blocks of 256 channels: u16 counts (DataType 2) or
//               f32 counts (any other DataType)
//   then        optional background trailer: u16 marker 255 + 2480-byte record

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/byte_cursor.h"
#include "spectrum/spectrum_file.h"

namespace corvalites {
namespace {

constexpr std::size_t kCalibrationAt = kSampleInfoSize;
constexpr std::size_t kEfficiencyAt = kCalibrationAt + kCalibrationRecordSize;
constexpr std::size_t kEfficiencyBlockSize = 256;
constexpr std::size_t kChannelsAt = kEfficiencyAt + kEfficiencyBlockSize;
constexpr std::size_t kEfficiencyEnergyAt = 4;
constexpr std::size_t kEfficiencyValueAt = kEfficiencyEnergyAt + 4 * kStoredEfficiencyPoints;
constexpr std::size_t kEfficiencyUncertAt = kEfficiencyValueAt + 4 * kStoredEfficiencyPoints;

// Returns the number of point entries the block supplied.
int ReadEfficiencyBlock(std::span<const std::uint8_t> block, EfficiencyPoints& points) {
    ByteReader r(block);
    points.count = 0;
    if (r.u16(0) != kBlockMarker) return 0;
    for (int i = 0; i < kStoredEfficiencyPoints; ++i) {
        points.energy[i] = r.f32(kEfficiencyEnergyAt + 4 * i);
        points.efficiency[i] = r.f32(kEfficiencyValueAt + 4 * i);
        points.uncertainty[i] = r.f32(kEfficiencyUncertAt + 4 * i);
    }
    // The block has room for 21 points whatever its count says.
    points.count = std::clamp<int>(r.i16(2), 0, kStoredEfficiencyPoints);
    SortEfficiencyPoints(points);
    return kStoredEfficiencyPoints;
}

// Reads the channel blocks that are present; returns the number of channels read.
int ReadChannels(std::span<const std::uint8_t> data, int numChannels, bool words,
                 std::vector<double>& counts) {
    const std::size_t width = words ? 2 : 4;
    const int available =
        static_cast<int>(std::min<std::size_t>(data.size() / width, kMaxChannels));
    const int n = std::min(numChannels, available);
    ByteReader r(data);
    if (words) {
        for (int i = 0; i < n; ++i) counts[i] = r.u16(2 * static_cast<std::size_t>(i));
    } else {
        // No NaN or infinity travels into the analysis: such a count reads as 0.
        for (int i = 0; i < n; ++i) {
            const float count = r.f32(4 * static_cast<std::size_t>(i));
            counts[i] = std::isfinite(count) ? count : 0.0;
        }
    }
    return n;
}

void ReadBackgroundTrailer(std::span<const std::uint8_t> trailer, BackgroundTrailer& read) {
    ByteReader r(trailer);
    const bool marked = trailer.size() >= 2 && r.u16(0) == kBlockMarker;
    if (marked && trailer.size() >= 2 + kBackgroundRecordSize) {
        read.record = DecodeBackground(trailer.subspan<2, kBackgroundRecordSize>());
        read.whole = true;
    } else {
        read.record = BackgroundRecord{};
    }
}

}  // namespace

bool IsValidChannelCount(int numChannels) {
    return numChannels >= kChannelsPerBlock && numChannels <= kMaxChannels &&
           numChannels % kChannelsPerBlock == 0;
}

SpectrumRead ReadNativeSpectrum(std::span<const std::uint8_t> file,
                                const SpectrumReadOptions& options) {
    SpectrumRead read;
    if (file.size() < kSampleInfoSize) return read;
    const SampleInfo info = DecodeSampleInfo(file.first<kSampleInfoSize>());

    if (!info.CollectDate.isSet()) read.question = ReadQuestion::MissingCollectionDate;
    if (!IsValidChannelCount(info.NumChannels)) {
        read.error = "The spectrum file declares " + std::to_string(info.NumChannels) +
                     " channels; a spectrum must have 256 to 16384 channels in steps of 256";
        return read;
    }
    read.info = info;
    read.parts = ReadParts::Header;

    if (file.size() < kEfficiencyAt) return read;
    read.calibration = DecodeCalibration(file.subspan<kCalibrationAt, kCalibrationRecordSize>());
    read.parts = ReadParts::HeaderAndCalibration;

    if (file.size() < kChannelsAt) return read;
    read.parts = ReadParts::All;
    read.efficiencyEntries = ReadEfficiencyBlock(file.subspan(kEfficiencyAt, kEfficiencyBlockSize),
                                                 read.efficiencyPoints);

    const int n = read.info.NumChannels;
    const bool words = read.info.DataType == kCountsUInt16;
    if (!words) read.info.DataType = kCountsFloat;
    const auto data = file.subspan(kChannelsAt);
    read.counts.assign(kMaxChannels, 0.0);
    const bool channelsWhole = ReadChannels(data, n, words, read.counts) == n;

    // Float files may keep the counting times in channels 0 and 1.
    if (!words) {
        if (read.info.LiveTime == 0.0f) read.info.LiveTime = static_cast<float>(read.counts[0]);
        if (read.info.TrueTime == 0.0f) read.info.TrueTime = static_cast<float>(read.counts[1]);
    }

    BackgroundTrailer& trailer = read.trailer.emplace();
    if (options.backgroundTrailer && channelsWhole) {
        const std::size_t channelBytes = static_cast<std::size_t>(n) * (words ? 2 : 4);
        ReadBackgroundTrailer(data.subspan(channelBytes), trailer);
    }

    read.ok = channelsWhole;
    return read;
}

}  // namespace corvalites
