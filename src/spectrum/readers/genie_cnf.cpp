// Canberra Genie_PC CNF. Little-endian; floats in the DEC 32-bit form.
//  112 + 48 k  directory entries: u8 block type, u8 0x20, ..., i32 at 10 =
//              the block's file offset. Types: 0 acquisition (the second type-0
//              block, or the first, holds the calibration), 1 sample,
//              2 efficiency, 5 channel data.
// Every block starts with a 48-byte header: u8 type, u8 0x20, u16 at 34 and
// 36 = offsets (after the header) of the parameters and of the times, u16 at
// 40 and 42 = offset of the efficiency table and its entry size.
// Acquisition block: "PHA" at 176, i16 at 186 = channels / 256; at 48 +
// u16(36) + 1: u64 start (100 ns since 17 Nov 1858), u64 real time, u64 live
// time (one's complement of 100 ns counts).
// Calibration (parameters P = block + 48 + u16(34)): P+1 char[16] detector
// name, P+32 u64 energy calibration date, P+68/72/76 energy a, b, c,
// P+220/224 FWHM = f0 + f1 sqrt(E) (keV), P+228/232 low tail coefficients.
// Sample block: 48 char[48] title, 96 char[16] identification, 112 char[16]
// type, 192 quantity, 196 char[16] units, 212 char[16] geometry, 228 u64
// sample date, 382 char[32] location, 726 char[24] user.
// Efficiency block (Q = block + 48 + u16(34)): Q+1 u64 date, Q+10 char[16]
// geometry, Q+174 char[8] model name; table at block + 48 + u16(40) + 32:
// u8 flag, energy, efficiency, absolute uncertainty, ...
// Channel block: i32 counts from 512.

#include <bit>
#include <cmath>
#include <cstdio>

#include "platform/byte_cursor.h"
#include "spectrum/readers/reader_common.h"
#include "spectrum/readers/readers.h"
#include "spectrum/spectrum_file.h"

namespace corvalites {
namespace {

constexpr std::size_t kDirectoryAt = 112;
constexpr std::size_t kEntrySize = 48;
constexpr std::size_t kBlockHeader = 48;
constexpr int kMaxEntries = 256;
constexpr double kEpochOffset = 3506716800.0;  // 17 Nov 1858 to 1 Jan 1970, s
constexpr double kTicksPerSecond = 1e7;

struct Blocks {
    std::optional<std::size_t> acquisition, calibration, sample, efficiency, channels;
};

bool BlockStarts(FileBytes file, std::size_t at, int type) {
    return at + kBlockHeader <= file.size() && file[at] == type && file[at + 1] == 0x20;
}

Blocks FindBlocks(FileBytes file) {
    Blocks blocks;
    ByteReader r(file);
    int acquisitionBlocks = 0;
    for (int k = 0; k < kMaxEntries; ++k) {
        const std::size_t entry = kDirectoryAt + kEntrySize * static_cast<std::size_t>(k);
        if (entry + kEntrySize > file.size() || file[entry + 1] != 0x20) break;
        const int type = file[entry];
        const auto offset = static_cast<std::size_t>(r.u32(entry + 10));
        if (!BlockStarts(file, offset, type)) continue;
        if (type == 0) {
            ++acquisitionBlocks;
            if (acquisitionBlocks == 1) blocks.acquisition = offset;
            if (acquisitionBlocks <= 2) blocks.calibration = offset;
        } else if (type == 1 && !blocks.sample) {
            blocks.sample = offset;
        } else if (type == 2 && !blocks.efficiency) {
            blocks.efficiency = offset;
        } else if (type == 5 && !blocks.channels) {
            blocks.channels = offset;
        }
    }
    return blocks;
}

std::size_t ParametersOf(ByteReader& r, std::size_t block) {
    return block + kBlockHeader + r.u16(block + 34);
}

// DEC single precision: the 16-bit halves swapped and the exponent two higher
// than IEEE's.
float DecFloat(ByteReader& r, std::size_t at) {
    const std::uint32_t raw = r.u32(at);
    const std::uint32_t bits = (raw >> 16) | (raw << 16);
    const std::uint32_t exponent = (bits >> 23) & 0xFFu;
    if (exponent <= 2) return 0.0f;
    return Finite(std::bit_cast<float>(bits - (2u << 23)));
}

std::uint64_t U64(ByteReader& r, std::size_t at) {
    return static_cast<std::uint64_t>(r.u32(at)) | static_cast<std::uint64_t>(r.u32(at + 4)) << 32;
}

bool Stamp(ByteReader& r, std::size_t at, DateStamp& date, TimeStamp& time) {
    const std::uint64_t count = U64(r, at);
    if (count == 0) return false;
    StampFromEpochSeconds(static_cast<double>(count) / kTicksPerSecond - kEpochOffset, date, time);
    return date.isSet();
}

float Duration(ByteReader& r, std::size_t at) {
    return static_cast<float>(static_cast<double>(~U64(r, at)) / kTicksPerSecond);
}

void ReadCalibration(SpectrumRead& read, const SpectrumReadOptions& options, ByteReader& r,
                     FileBytes file, std::size_t block) {
    DetectorCalibration& cal = read.calibration;
    const std::size_t p = ParametersOf(r, block);
    const std::string name = FieldText(file, p + 1, 16);
    read.detectorDescription = name;
    char d = 0, e = 0, t = 0;
    int number = 0;
    if (name.rfind("DET", 0) == 0 &&
        std::sscanf(name.c_str(), "%c%c%c%d", &d, &e, &t, &number) == 4)
        read.info.DetNum = static_cast<std::int16_t>(number);
    if (!EnergyCalibrationAllowed(options)) return;

    DateStamp date = read.info.CollectDate;
    TimeStamp time = read.info.CollectTime;
    Stamp(r, p + 32, date, time);
    const float a = DecFloat(r, p + 68);
    const float b = DecFloat(r, p + 72);
    const float c = DecFloat(r, p + 76);
    if (b == 0.0f) {
        Warn(read, "Warning, Energy Calibration not found");
        return;
    }
    // Genie numbers channels from 1: the intercept refers to channel 0 here.
    SetEnergyCalibration(cal, 3.0f, a + b + c, b, c, date, time);
    if (!FileCalibrationAllowed(options)) return;
    cal.widthType = -2.0f;
    cal.widthCoeff = {DecFloat(r, p + 220), DecFloat(r, p + 224), 0.0f};
    const float tail0 = DecFloat(r, p + 228) / b;
    const float tail1 = DecFloat(r, p + 232) / b;
    cal.lowTailCoeff = {tail0, tail1, 0.0f};
    if (tail0 > 0.0f && tail1 != 0.0f) cal.lowTailTerms = 2.0f;
}

void ReadSample(SpectrumRead& read, ByteReader& r, FileBytes file, std::size_t block) {
    SampleInfo& info = read.info;
    info.Title.set(FieldText(file, block + 48, 48));
    info.SamID.set(FieldText(file, block + 96, 16));
    info.SamType.set(FieldText(file, block + 112, 16));
    info.SampleSize = DecFloat(r, block + 192);
    const std::string units = FieldText(file, block + 196, 16);
    info.QuantityUnits.set(units);
    info.SizeUnits.setUnterminated(units.substr(0, 4));
    const std::string geometry = FieldText(file, block + 212, 16);
    if (!geometry.empty()) read.calibration.geometryDescription.set(geometry);
    Stamp(r, block + 228, info.SampleDate, info.SampleTime);
    info.SamLocat.set(FieldText(file, block + 382, 32));
    info.User.set(FieldText(file, block + 726, 24));
}

void ReadEfficiency(SpectrumRead& read, ByteReader& r, FileBytes file, std::size_t block) {
    DetectorCalibration& cal = read.calibration;
    const std::size_t q = ParametersOf(r, block);
    Stamp(r, q + 1, cal.efficiencyDate, cal.efficiencyTime);
    const std::string geometry = FieldText(file, q + 10, 16);
    if (!geometry.empty()) cal.geometryDescription.set(geometry);

    const std::string model = FieldText(file, q + 174, 4);
    const bool longEntries = model == "DUAL" || model == "EMPI" || model == "SPLI";
    std::size_t entrySize = r.u16(block + 42);
    if (entrySize < 13 || entrySize > 256) entrySize = longEntries ? 17 : 13;
    const std::size_t table = block + kBlockHeader + r.u16(block + 40) + 32;
    EfficiencyPoints& points = read.efficiencyPoints;
    int n = 0;
    for (; n < kMaxEfficiencyPoints; ++n) {
        const std::size_t e = table + entrySize * static_cast<std::size_t>(n);
        if (e + 13 > file.size()) break;
        const float efficiency = DecFloat(r, e + 5);
        if (efficiency <= 0.0f) break;
        points.energy[n] = DecFloat(r, e + 1);
        points.efficiency[n] = efficiency;
        points.uncertainty[n] = DecFloat(r, e + 9) / efficiency;
    }
    points.count = n;
    SortEfficiencyPoints(points);
}

}  // namespace

int ProbeGenieCnfChannels(std::span<const std::uint8_t> file) {
    ByteReader r(file);
    for (int k = 0; k < kMaxEntries; ++k) {
        const std::size_t entry = kDirectoryAt + kEntrySize * static_cast<std::size_t>(k);
        if (entry + kEntrySize > file.size() || file[entry + 1] != 0x20) return 0;
        if (file[entry] != 0) continue;
        const auto block = static_cast<std::size_t>(r.u32(entry + 10));
        if (block + 188 > file.size() || file[block + 1] != 0x20 || file[block + 2] != 1) return 0;
        return r.i16(block + 186) * 256;
    }
    return 0;
}

SpectrumRead ReadGenieCnfSpectrum(std::span<const std::uint8_t> file,
                                  const SpectrumReadOptions& options) {
    SpectrumRead read = BeginForeignRead(options);
    SampleInfo& info = read.info;
    ByteReader r(file);
    const Blocks blocks = FindBlocks(file);
    if (!blocks.acquisition) return Failed(std::move(read), "Error finding Acquisition data");
    const std::size_t a = *blocks.acquisition;
    if (FieldText(file, a + 176, 3) != "PHA") Warn(read, "Warning, Did not find PHA keyword");
    const int declared = r.i16(a + 186) * 256;
    if (declared < kChannelsPerBlock || declared > kMaxChannels)
        return Failed(std::move(read), ChannelCountText(declared));
    const std::size_t times = a + kBlockHeader + r.u16(a + 36) + 1;
    DateStamp start;
    TimeStamp startTime;
    Stamp(r, times, start, startTime);
    SetCollectionAndSampleDate(info, start, startTime);
    info.TrueTime = Duration(r, times + 8);
    info.LiveTime = Duration(r, times + 16);

    ReadCalibration(read, options, r, file, *blocks.calibration);
    if (HeaderAllowed(options)) {
        if (!blocks.sample) return Failed(std::move(read), "Error finding Sample data");
        ReadSample(read, r, file, *blocks.sample);
    }
    if (FileCalibrationAllowed(options)) {
        if (blocks.efficiency)
            ReadEfficiency(read, r, file, *blocks.efficiency);
        else
            Warn(read, "Error finding Efficiency data");
    }
    if (!blocks.channels) return Failed(std::move(read), "Error finding Channel data");
    if (!ReadCounts(file, *blocks.channels + 512, declared, CountType::Int32, read.counts))
        return read;
    if (info.TrueTime < info.LiveTime) info.TrueTime = info.LiveTime;
    // Reported as the number of channels, like every reader: the Add and
    // Overlay reads compare and copy that many channels.
    return Finished(std::move(read), declared);
}

}  // namespace corvalites
