// Oxford-Nucleus PCA-II ".spm". Little-endian:
//    0 u8[3] live time, seconds, packed BCD (most significant digits first)
//  266 i16 number of channels
//  284 char[48] title          332 char[24] user
//  358 i32 true time, s
//  388 char[12] start time "%d:%d:%d %c" ('p' adds 12 hours)
//  400 char[4] day, 404 char[4] month, 408 char[4] year: "%s-%s-%s"
//  422 char[4] size units      426 f32 sample size        430 f32 decay time, s
//  440 f64 energy a, b, c (number of terms = last non-zero + 1)
//  464 f64 FWHM f0, f1, f2 (keV)
//  512 counts, 4 bytes each, of which the low 3 bytes hold the count

#include <algorithm>
#include <cstdio>

#include "platform/byte_cursor.h"
#include "spectrum/readers/reader_common.h"
#include "spectrum/readers/readers.h"

namespace corvalites {
namespace {

constexpr std::size_t kCountsAt = 512;

long PackedBcd(ByteReader& r, std::size_t at, int bytes) {
    long value = 0;
    for (int i = 0; i < bytes; ++i) {
        const int b = r.u8(at + static_cast<std::size_t>(i));
        value = value * 100 + ((b >> 4) & 0xF) % 10 * 10 + (b & 0xF) % 10;
    }
    return value;
}

void ReadStart(SampleInfo& info, FileBytes file) {
    const std::string clock = FieldText(file, 388, 12);
    int hour = 0, minute = 0, second = 0;
    char half = ' ';
    const int got = std::sscanf(clock.c_str(), "%d:%d:%d %c", &hour, &minute, &second, &half);
    if (got >= 2 && hour >= 0 && hour < 24 && minute >= 0 && minute < 60) {
        if (got == 4 && (half == 'p' || half == 'P') && hour < 12) hour += 12;
        info.CollectTime =
            TimeStamp{static_cast<std::int16_t>(hour), static_cast<std::int16_t>(minute)};
    }
    const std::string text =
        FieldText(file, 400, 4) + "-" + FieldText(file, 404, 4) + "-" + FieldText(file, 408, 4);
    if (const auto date = ParseDate(text, nullptr)) info.CollectDate = *date;
    info.SampleDate = info.CollectDate;
    info.SampleTime = info.CollectTime;
}

void ReadCalibration(SpectrumRead& read, const SpectrumReadOptions& options, ByteReader& r) {
    DetectorCalibration& cal = read.calibration;
    std::array<float, 3> energy{}, fwhm{};
    int terms = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        energy[i] = ToFloat(r.f64(440 + 8 * i));
        fwhm[i] = ToFloat(r.f64(464 + 8 * i));
        if (energy[i] != 0.0f) terms = static_cast<int>(i) + 1;
    }
    if (EnergyCalibrationAllowed(options) && terms > 0)
        SetEnergyCalibration(cal, static_cast<float>(terms), energy[0], energy[1], energy[2],
                             read.info.CollectDate, read.info.CollectTime);
    if (!FileCalibrationAllowed(options)) return;
    int shapeTerms = 0;
    for (int i = 0; i < 3; ++i)
        if (fwhm[i] != 0.0f) shapeTerms = i + 1;
    if (shapeTerms > 0)
        SetShapeFromFwhm(cal, static_cast<float>(shapeTerms), fwhm[0], fwhm[1], fwhm[2], energy[1]);
}

}  // namespace

int ProbeNucleusPca2Channels(std::span<const std::uint8_t> file) {
    ByteReader r(file);
    return file.size() < 268 ? 0 : r.i16(266);
}

SpectrumRead ReadNucleusPca2Spectrum(std::span<const std::uint8_t> file,
                                     const SpectrumReadOptions& options) {
    SpectrumRead read = BeginForeignRead(options);
    if (!LongEnough(file, kCountsAt, read)) return read;
    SampleInfo& info = read.info;
    ByteReader r(file);
    info.LiveTime = static_cast<float>(PackedBcd(r, 0, 3));
    info.TrueTime = static_cast<float>(std::max(r.i32(358), 0));
    ReadStart(info, file);
    if (HeaderAllowed(options)) {
        info.Title.set(FieldText(file, 284, 48));
        info.User.set(FieldText(file, 332, 24));
        info.SizeUnits.setUnterminated(FieldText(file, 422, 4));
        info.SampleSize = Finite(r.f32(426));
        SampleDateFromDecayTime(info, Finite(r.f32(430)));
    }
    ReadCalibration(read, options, r);

    const int n = AcceptChannelCount(read, r.i16(266), CountCheck::WarnAndReadOn);
    if (n < 1) return read;
    if (!ReadCounts(file, kCountsAt, n, CountType::Int24, read.counts)) return read;
    return Finished(std::move(read), n);
}

}  // namespace corvalites
