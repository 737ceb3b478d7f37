// Aptec ".s0". Little-endian. Dates take 8 bytes: i16 day, month, year, then
// u8 hour and minute.
//    0 (32 bytes not used)
//   32 char[42] title          74 char[32] location       106 char[16] user
//  122 char[16] geometry description                      138 char[16] sample type
//  154 sample date             162 char[16] quantity units 178 f32 sample size
//  182 f32 sample uncertainty
//  256 efficiency date         264 f32[6] efficiency coefficients (logarithmic
//                                  polynomial; order = last non-zero + 1)
//  288 energy date             296 i16 number of coefficients  298 f32 a, b, c
//  310 shape date              318 i16 number of coefficients  320 f32 FWHM f0, f1, f2 (keV)
//  332 i16 number of efficiency points (at most 20)
//  334 f32 energy, efficiency, uncertainty (hundredths) per point
//  768 acquisition header: 768 i32 true time, 772 i32 live time (ms), 790 i16 channels
// 1024 i32 counts

#include <algorithm>

#include "platform/byte_cursor.h"
#include "spectrum/readers/reader_common.h"
#include "spectrum/readers/readers.h"
#include "spectrum/spectrum_file.h"

namespace corvalites {
namespace {

constexpr std::size_t kCountsAt = 1024;
constexpr int kMaxPoints = 20;

void ReadStamp(ByteReader& r, std::size_t at, DateStamp& date, TimeStamp& time) {
    date = DateStamp{r.i16(at), r.i16(at + 2), r.i16(at + 4)};
    time = TimeStamp{r.u8(at + 6), r.u8(at + 7)};
}

void ReadCalibration(SpectrumRead& read, const SpectrumReadOptions& options, ByteReader& r) {
    DetectorCalibration& cal = read.calibration;
    const float b = Finite(r.f32(302));
    if (EnergyCalibrationAllowed(options)) {
        ReadStamp(r, 288, cal.energyDate, cal.energyTime);
        if (!cal.energyDate.isSet()) {
            cal.energyDate = read.info.CollectDate;
            cal.energyTime = read.info.CollectTime;
        }
        const float terms = static_cast<float>(std::clamp<int>(r.i16(296), 0, 3));
        SetEnergyCalibration(cal, terms, r.f32(298), b, r.f32(306), cal.energyDate, cal.energyTime);
    }
    if (!FileCalibrationAllowed(options)) return;
    const int shapeTerms = std::clamp<int>(r.i16(318), 0, 3);
    SetShapeFromFwhm(cal, static_cast<float>(shapeTerms), r.f32(320), r.f32(324), r.f32(328), b);
    ReadStamp(r, 310, cal.shapeDate, cal.shapeTime);
    ReadStamp(r, 256, cal.efficiencyDate, cal.efficiencyTime);
    int order = 0;
    for (int i = 0; i < 6; ++i) {
        cal.highCoeff[i] = Finite(r.f32(264 + 4 * static_cast<std::size_t>(i)));
        if (cal.highCoeff[i] != 0.0f) order = i + 1;
    }
    cal.highOrder = static_cast<float>(order);
    EfficiencyPoints& points = read.efficiencyPoints;
    const int n = std::clamp<int>(r.i16(332), 0, kMaxPoints);
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        const std::size_t at = 334 + 12 * static_cast<std::size_t>(i);
        const float efficiency = Finite(r.f32(at + 4));
        if (efficiency <= 0.0f) continue;
        points.energy[kept] = Finite(r.f32(at));
        points.efficiency[kept] = efficiency;
        points.uncertainty[kept] = Finite(r.f32(at + 8)) / 100.0f;
        ++kept;
    }
    points.count = kept;
    SortEfficiencyPoints(points);
}

}  // namespace

int ProbeAptecChannels(std::span<const std::uint8_t> file) {
    ByteReader r(file);
    return file.size() < 792 ? 0 : r.i16(790);
}

SpectrumRead ReadAptecSpectrum(std::span<const std::uint8_t> file,
                               const SpectrumReadOptions& options) {
    SpectrumRead read = BeginForeignRead(options);
    if (!LongEnough(file, kCountsAt, read)) return read;
    SampleInfo& info = read.info;
    ByteReader r(file);
    if (HeaderAllowed(options)) {
        info.Title.set(FieldText(file, 32, 42));
        info.SamLocat.set(FieldText(file, 74, 32));
        info.User.set(FieldText(file, 106, 16));
        read.calibration.geometryDescription.set(FieldText(file, 122, 16));
        info.SamType.set(FieldText(file, 138, 16));
        const std::string units = FieldText(file, 162, 16);
        info.QuantityUnits.set(units);
        info.SizeUnits.setUnterminated(units.substr(0, 4));
        info.SampleSize = Finite(r.f32(178));
        info.SampleUncert = Finite(r.f32(182));
    }
    ReadStamp(r, 154, info.SampleDate, info.SampleTime);
    info.CollectDate = info.SampleDate;
    info.CollectTime = info.SampleTime;
    // Milliseconds, kept as whole seconds.
    info.TrueTime = static_cast<float>(r.i32(768) / 1000);
    info.LiveTime = static_cast<float>(r.i32(772) / 1000);
    ReadCalibration(read, options, r);

    const int n = AcceptChannelCount(read, r.i16(790), CountCheck::WarnAndReadOn);
    if (n < 1) return read;
    if (!ReadCounts(file, kCountsAt, n, CountType::Int32, read.counts)) return read;
    return Finished(std::move(read), n);
}

}  // namespace corvalites
