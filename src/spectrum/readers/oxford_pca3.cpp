// Oxford PCA3/Multiport ".spt": tagged blocks, each an i16 tag and an i32
// payload length followed by the payload (little-endian).
//   1023 beginning of file (must come first)
//   1020 i16 number of channels, i16 ADC number, i16 calibration flag
//   1014 counts, 4 bytes each, of which the low 3 bytes hold the count
//   1015 f64 energy a, b, c (taken when the calibration flag is set)
//   1016 char[8] start time "hh:mm:ss", char[12] start date "Mmm dd yyyy"
//   1017 title (at most 48 characters used)
//   1019 i32 true time, i32 live time (s)
//   1022 end of file

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/byte_cursor.h"
#include "spectrum/readers/reader_common.h"
#include "spectrum/readers/readers.h"

namespace corvalites {
namespace {

constexpr std::size_t kTagHeader = 6;
enum Tag : int {
    kCounts = 1014,
    kEnergy = 1015,
    kStart = 1016,
    kTitle = 1017,
    kTimes = 1019,
    kChannels = 1020,
    kEnd = 1022,
    kBegin = 1023,
};

void ReadStart(SampleInfo& info, FileBytes file, std::size_t at, std::size_t length) {
    if (length < 8) return;
    const auto time = ClockFromText(FieldText(file, at, 8));
    const std::string text = FieldText(file, at + 8, std::min<std::size_t>(length - 8, 16));
    char month[8] = {};
    int day = 0, year = 0;
    std::optional<DateStamp> date;
    if (std::sscanf(text.c_str(), "%7s %d %d", month, &day, &year) == 3) {
        char rewritten[32];
        std::snprintf(rewritten, sizeof rewritten, "%d-%s-%d", day, month, year);
        date = ParseDate(rewritten, nullptr);
    }
    SetCollectionAndSampleDate(info, date.value_or(DateStamp{}), time.value_or(TimeStamp{}));
}

}  // namespace

SpectrumRead ReadPca3Spectrum(std::span<const std::uint8_t> file,
                              const SpectrumReadOptions& options) {
    SpectrumRead read = BeginForeignRead(options);
    SampleInfo& info = read.info;
    ByteReader r(file);
    if (file.size() < kTagHeader || r.i16(0) != kBegin)
        return Failed(std::move(read), "Beginning of File was not found");
    int declared = 0;
    bool calibrated = false;
    std::array<float, 3> energy{};
    bool haveEnergy = false;
    int n = 0;
    std::size_t at = 0;
    for (;;) {
        if (at + kTagHeader > file.size()) {
            Warn(read, "End of file reached");
            break;
        }
        const int tag = r.i16(at);
        const std::uint32_t length = r.u32(at + 2);
        const std::size_t payload = at + kTagHeader;
        if (length > file.size() - payload) return Failed(std::move(read), kChannelDataError);
        if (tag == kEnd) break;
        switch (tag) {
            case kChannels:
                declared = r.i16(payload);
                info.AdcNum = r.i16(payload + 2);
                calibrated = length >= 6 && r.i16(payload + 4) != 0;
                break;
            case kCounts:
                n = static_cast<int>(std::min<std::uint32_t>(length / 4, kMaxChannels));
                if (declared > 0) n = std::min(n, declared);
                // The tag's length was checked against the file: nothing falls short.
                (void)ReadCounts(file, payload, n, CountType::Int24, read.counts);
                break;
            case kEnergy:
                for (std::size_t i = 0; i < 3 && 8 * (i + 1) <= length; ++i)
                    energy[i] = ToFloat(r.f64(payload + 8 * i));
                haveEnergy = true;
                break;
            case kStart:
                ReadStart(info, file, payload, length);
                break;
            case kTitle:
                if (HeaderAllowed(options))
                    info.Title.set(FieldText(file, payload, std::min<std::size_t>(length, 48)));
                break;
            case kTimes:
                info.TrueTime = static_cast<float>(std::max(r.i32(payload), 0));
                info.LiveTime = static_cast<float>(std::max(r.i32(payload + 4), 0));
                break;
            default:
                break;
        }
        at = payload + length;
    }
    if (n < kChannelsPerBlock) return Failed(std::move(read), "No channel data read");
    if (calibrated && haveEnergy && EnergyCalibrationAllowed(options))
        SetEnergyCalibration(read.calibration, 3.0f, energy[0], energy[1], energy[2],
                             info.CollectDate, info.CollectTime);
    return Finished(std::move(read), n);
}

}  // namespace corvalites
