// Canberra Spectran: sequential records, each framed by its i32 length before
// and after it. Header record (offsets from the file start):
//    0 i32 record length       4 (not used)
//    8 f32 detector number    12 f32 geometry number   16 f32 number of channels N
//   20 f32 collection time, seconds of the day
//   24 f32 collection day, 28 month, 32 year           36 f32 decay time, s
//   40 f32 MCA number         44 f32 ADC number
//   48 char[20] title         68 char[20] user
//   88 f32 sample size        92 char[4] size units    96 f32 correction factor
//  100 f32 energy term count, a, b, c (16 bytes)
//  116 f32 FWHM f0, f1, f2 (keV)
//  128 f32[6] efficiency coefficients (logarithmic polynomial)
//  152 f32 energy calibration day, month, year
//  164 f32 efficiency calibration day, month, year
//  176 char[40] geometry description
//  216 f32 calibration uncertainty (%)
//  220 f32[9] efficiency pair energies, 256 f32[9] efficiencies
//  292 i32 record length
//  296 channel records of 256 f32 counts, each framed: i32 1024, counts, i32 1024
// Channels 0 and 1 hold the live and true time.

#include <algorithm>
#include <cmath>

#include "numeric/whole_number.h"
#include "platform/byte_cursor.h"
#include "spectrum/readers/reader_common.h"
#include "spectrum/readers/readers.h"
#include "spectrum/spectrum_file.h"

namespace corvalites {
namespace {

constexpr std::size_t kHeaderEnd = 296;
constexpr std::size_t kRecordFrame = 4;
constexpr std::size_t kRecordBytes = 4 * kChannelsPerBlock + 2 * kRecordFrame;
constexpr int kPairs = 9;

// A number stored as a float; 0 when it is no 16-bit number.
std::int16_t Whole(float value) {
    return WholeNumber<std::int16_t>(value).value_or(0);
}

DateStamp FloatDate(ByteReader& r, std::size_t at) {
    return DateStamp{Whole(r.f32(at)), Whole(r.f32(at + 4)), Whole(r.f32(at + 8))};
}

void ReadCalibration(SpectrumRead& read, const SpectrumReadOptions& options, ByteReader& r,
                     FileBytes file) {
    DetectorCalibration& cal = read.calibration;
    const SampleInfo& info = read.info;
    const float b = Finite(r.f32(108));
    if (EnergyCalibrationAllowed(options)) {
        DateStamp date = FloatDate(r, 152);
        TimeStamp time;
        if (!date.isSet()) {
            date = info.CollectDate;
            time = info.CollectTime;
        }
        const float terms = std::clamp(Finite(r.f32(100)), 0.0f, 3.0f);
        SetEnergyCalibration(cal, terms, r.f32(104), b, r.f32(112), date, time);
    }
    if (!FileCalibrationAllowed(options)) return;
    const float f0 = Finite(r.f32(116));
    if (f0 > 0.0f) SetShapeFromFwhm(cal, 3.0f, f0, r.f32(120), r.f32(124), b);
    int order = 0;
    for (int i = 0; i < 6; ++i) {
        cal.highCoeff[i] = Finite(r.f32(128 + 4 * static_cast<std::size_t>(i)));
        if (cal.highCoeff[i] != 0.0f) order = i + 1;
    }
    cal.highOrder = static_cast<float>(order);
    cal.efficiencyDate = FloatDate(r, 164);
    cal.geometryDescription.set(FieldText(file, 176, 40));
    cal.totalUncertainty = Finite(r.f32(216));
    EfficiencyPoints& points = read.efficiencyPoints;
    int n = 0;
    for (int i = 0; i < kPairs; ++i) {
        const float energy = Finite(r.f32(220 + 4 * static_cast<std::size_t>(i)));
        const float efficiency = Finite(r.f32(256 + 4 * static_cast<std::size_t>(i)));
        if (energy <= 0.0f || efficiency <= 0.0f) continue;
        points.energy[n] = energy;
        points.efficiency[n] = efficiency;
        points.uncertainty[n] = 0.0f;
        ++n;
    }
    points.count = n;
    SortEfficiencyPoints(points);
}

}  // namespace

int ProbeSpectranChannels(std::span<const std::uint8_t> file) {
    ByteReader r(file);
    if (file.size() < 20) return 0;
    return std::max(WholeNumber<int>(r.f32(16)).value_or(0), 0);
}

SpectrumRead ReadSpectranSpectrum(std::span<const std::uint8_t> file,
                                  const SpectrumReadOptions& options) {
    SpectrumRead read = BeginForeignRead(options);
    if (!LongEnough(file, kHeaderEnd, read)) return read;
    SampleInfo& info = read.info;
    ByteReader r(file);
    info.DetNum = Whole(r.f32(8));
    info.GeomNum = Whole(r.f32(12));
    const float seconds = std::clamp(Finite(r.f32(20)), 0.0f, 86399.0f);
    const DateStamp date = FloatDate(r, 24);
    const TimeStamp time{static_cast<std::int16_t>(seconds / 3600.0f),
                         static_cast<std::int16_t>(std::fmod(seconds, 3600.0f) / 60.0f)};
    SetCollectionAndSampleDate(info, date, time);
    info.McaNum = Whole(r.f32(40));
    info.AdcNum = Whole(r.f32(44));
    if (HeaderAllowed(options)) {
        SampleDateFromDecayTime(info, Finite(r.f32(36)));
        info.Title.set(FieldText(file, 48, 20));
        info.User.set(FieldText(file, 68, 20));
    }
    info.SampleSize = Finite(r.f32(88));
    info.SizeUnits.setUnterminated(FieldText(file, 92, 4));
    const float correction = Finite(r.f32(96));
    if (correction > 0.0f) info.CorrFactor = correction;
    ReadCalibration(read, options, r, file);

    const int n = AcceptFloatChannelCount(read, std::round(r.f32(16)), CountCheck::Refuse);
    if (n < 1) return read;
    std::vector<double> block(kChannelsPerBlock);
    for (int first = 0; first < n; first += kChannelsPerBlock) {
        const std::size_t at = kHeaderEnd +
                               kRecordBytes * static_cast<std::size_t>(first / kChannelsPerBlock) +
                               kRecordFrame;
        const int count = std::min(kChannelsPerBlock, n - first);
        if (!ReadCounts(file, at, count, CountType::Float32, block)) return read;
        std::copy_n(block.begin(), count, read.counts.begin() + first);
    }
    info.LiveTime = static_cast<float>(read.counts[0]);
    info.TrueTime = static_cast<float>(read.counts[1]);
    return Finished(std::move(read), n);
}

}  // namespace corvalites
