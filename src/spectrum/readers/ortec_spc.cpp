// Ortec SPC: records of 128 bytes; record r starts at byte (r - 1) * 128.
// First record (little-endian):
//    0 u16 1    2 u16 1 (i32 counts) or 5 (f32 counts)
//    8 i16 acquisition record       10 i16 sample description record
//   12 i16 detector description     16 i16 analysis record (i16 detector number
//                                       at 48; f32 unit divisor at 74, f32 sample
//                                       size at 78, char[14] quantity units at 94,
//                                       char[10] sample date at 108, time at 118)
//   18 i16 record with the geometry correction file name at 64-95 and a
//          detector digit at 96
//   28 i16 geometry correction header   30 i16 geometry correction factors
//   34 i16 calibration record           36 i16 calibration dates record
//   38 i16 efficiency pairs record      60 i16 spectrum record
//   64 i16 number of channels           82 char[2] detector number
//   90 f32 real time                    94 f32 live time
// Acquisition record: 16 char[9] start date "dd-mmm-yy", 25 century flag,
//   26 start time "  hh:mm:ss".
// Sample description record: 0 char[48] title, 64 char[24] user.
// Calibration, dates, efficiency pairs and geometry records: ortec_spc_calibration.cpp.

#include <algorithm>
#include <cstdio>

#include "platform/byte_cursor.h"
#include "spectrum/readers/ortec_spc_records.h"
#include "spectrum/readers/reader_common.h"
#include "spectrum/readers/readers.h"

namespace corvalites {
namespace {

constexpr std::size_t kFirstRecordSize = 128;

bool HasSpcSignature(ByteReader& r) {
    return r.size() >= kFirstRecordSize && r.u16(0) == 1 && (r.u16(2) == 1 || r.u16(2) == 5);
}

// Two characters: a 16-bit number when the first is below '0', else "%2d".
int DetectorNumberAt(FileBytes file, std::size_t at) {
    ByteReader r(file);
    if (r.u8(at) < '0') return r.i16(at);
    int number = 0;
    const std::string text = FieldText(file, at, 2);
    if (std::sscanf(text.c_str(), "%2d", &number) != 1) return 0;
    return number;
}

// A date text of the SPC records: "dd-mmm-yy" through the shared parser, or
// else read as "DDMMMYY".
std::optional<DateStamp> SpcDate(FileBytes file, std::size_t at, std::size_t width) {
    const std::string text = FieldText(file, at, width);
    auto date = ParseDate(text, nullptr);
    if (!date) date = DateFromCompactText(text);
    return date;
}

void ReadAcquisitionRecord(SampleInfo& info, FileBytes file, std::size_t at) {
    const auto date = SpcDate(file, at + 16, 9);
    const auto time = ClockFromText(FieldText(file, at + 26, 10));
    SetCollectionAndSampleDate(info, date.value_or(DateStamp{}), time.value_or(TimeStamp{}));
}

// Step after the counts: detector number, sample size and units, the
// sample's own date.
void ReadAnalysisRecord(SampleInfo& info, const SpectrumReadOptions& options, FileBytes file,
                        std::size_t at) {
    ByteReader r(file);
    const int detector = r.i16(at + 48);
    if (detector > 0) info.DetNum = static_cast<std::int16_t>(detector);
    if (!HeaderAllowed(options)) return;
    const float divisor = Finite(r.f32(at + 74));
    float size = Finite(r.f32(at + 78));
    if (divisor > 0.0f) size /= divisor;
    info.SampleSize = size;
    // Trailing blanks go, but the first five characters stay as written.
    std::string units;
    for (std::size_t i = 0; i < 14 && at + 94 + i < file.size() && file[at + 94 + i] != 0; ++i)
        units.push_back(static_cast<char>(file[at + 94 + i]));
    while (units.size() > 5 && units.back() == ' ') units.pop_back();
    info.QuantityUnits.set(units);
    info.SizeUnits.setUnterminated(" ");
    if (!BlankField(file, at + 108, 10)) {
        if (const auto date = SpcDate(file, at + 108, 10)) info.SampleDate = *date;
        const std::string clock = FieldText(file, at + 118, 6);
        if (auto time = ClockFromText(clock)) {
            info.SampleTime = *time;
        } else if (auto digits = ClockFromDigits(clock)) {
            info.SampleTime = *digits;
        }
    }
}

}  // namespace

int ProbeOrtecSpcChannels(std::span<const std::uint8_t> file) {
    ByteReader r(file);
    if (file.size() < 4) return 0;
    if (r.u16(0) == 1 && (r.u16(2) == 1 || r.u16(2) == 5)) return 4096;
    return r.i16(0);
}

SpectrumRead ReadOrtecSpcSpectrum(std::span<const std::uint8_t> file,
                                  const SpectrumReadOptions& options) {
    SpectrumRead read = BeginForeignRead(options);
    SampleInfo& info = read.info;
    ByteReader r(file);
    if (!HasSpcSignature(r)) return Failed(std::move(read), kNotValidSpectrum);
    const SpcPointers p = ReadSpcPointers(file);
    const bool floats = r.u16(2) == 5;
    info.DetNum = static_cast<std::int16_t>(DetectorNumberAt(file, 82));
    info.TrueTime = Finite(r.f32(90));
    info.LiveTime = Finite(r.f32(94));
    if (p.acquisition) ReadAcquisitionRecord(info, file, *p.acquisition);
    if (HeaderAllowed(options)) {
        if (p.sample) {
            info.Title.set(FieldText(file, *p.sample, 48));
            info.User.set(FieldText(file, *p.sample + 64, 24));
        }
        if (p.detector) read.detectorDescription = FieldText(file, *p.detector, 64);
    }
    if (p.geometryFile) {
        const int digit = r.u8(*p.geometryFile + 96);
        if (digit >= '1' && digit <= '9') info.DetNum = static_cast<std::int16_t>(digit - '0');
    }

    const int n = AcceptChannelCount(read, r.i16(64), CountCheck::Refuse);
    if (n < 1) return read;
    if (!p.spectrum) return Failed(std::move(read), kNotValidSpectrum);
    const CountType type = floats ? CountType::Float32 : CountType::Int32;
    if (!ReadCounts(file, *p.spectrum, n, type, read.counts)) return read;

    if (p.analysis) ReadAnalysisRecord(info, options, file, *p.analysis);
    ReadSpcCalibration(read, options, file, p);
    return Finished(std::move(read), n);
}

}  // namespace corvalites
