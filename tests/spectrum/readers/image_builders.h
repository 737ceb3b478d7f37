/*
 * Builds in-memory byte images of the CHN, CNF and SPC formats field by field, writing at fixed
 * offsets with a ByteWriter so a test can read the image back and compare each value. Every image
 * fills its channels with PatternCount, whose values repeat every 37 channels, so a read that is
 * shifted or cut short gives different numbers. Each builder sizes its vector first, and PutText
 * grows it further if a text runs past the end. Option arguments choose the variants: the CHN
 * trailer marker and width term, which CNF blocks exist and how many channels, and how SPC stores
 * counts and geometry.
 */
#pragma once
// File images of the foreign formats, written by our own code from the
// layouts the readers document, so that each reader can be checked field by
// field and every truncation of a valid file can be tried.

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/byte_cursor.h"

namespace corvalites::testing {

using Bytes = std::vector<std::uint8_t>;

inline void PutText(Bytes& b, std::size_t at, const std::string& text) {
    // Grows the image when the text runs past its end. No terminator is written, so bytes after a
    // shorter text keep their old values.
    if (b.size() < at + text.size()) b.resize(at + text.size());
    std::copy(text.begin(), text.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
}

// Counts 100 + channel % 37, so that a shifted or truncated read shows.
inline double PatternCount(int channel) {
    // Example: channel 1023 gives 100 + 1023 % 37 = 100 + 24 = 124.
    return 100.0 + channel % 37;
}

// Ortec CHN with the given trailer marker (-102, -101, or 0 for none).
inline Bytes ChnImage(int n, int marker = -102, float f0 = 2.0f) {
    // A 32-byte header, 4 bytes per channel, and a 512-byte trailer when a marker is given; 1024
    // channels make 4640 bytes.
    Bytes b(32 + 4 * static_cast<std::size_t>(n) + (marker ? 512 : 0));
    ByteWriter w(b);
    // A CHN image carries -1 in its first word; the invalid-file test overwrites it.
    w.i16(0, -1);
    w.i16(2, 7);
    w.i16(4, 2);
    // The times are stored as 50 times their value in seconds, which the reader turns back into
    // 3650 s and 3600 s.
    w.i32(8, 3650 * 50);
    w.i32(12, 3600 * 50);
    PutText(b, 16, "12MAR241");
    PutText(b, 24, "1030");
    w.i16(30, static_cast<std::int16_t>(n));
    for (int c = 0; c < n; ++c)
        w.i32(32 + 4 * static_cast<std::size_t>(c), static_cast<int>(PatternCount(c)));
    if (marker) {
        const std::size_t t = 32 + 4 * static_cast<std::size_t>(n);
        w.i16(t, static_cast<std::int16_t>(marker));
        // Three energy coefficients come first, then the width terms f0, f1 and f2, which the
        // reader turns into sigma in channels.
        w.f32(t + 4, 1.5f);
        w.f32(t + 8, 0.5f);
        w.f32(t + 12, 1e-6f);
        w.f32(t + 16, f0);
        w.f32(t + 20, 0.002f);
        w.f32(t + 24, 1e-7f);
        // Each text is a length byte followed by its characters.
        w.u8(t + 256, 11);
        PutText(b, t + 257, "HPGe 40% #3");
        w.u8(t + 320, 60);  // longer than the 47 characters a title takes
        PutText(b, t + 321, std::string(60, 'S'));
    }
    return b;
}

// DEC single precision, as Genie files store floats.
inline std::uint32_t DecBits(float value) {
    // Zero returns 0 directly, because raising the exponent of zero would give a nonzero pattern.
    if (value == 0.0f) return 0;
    // Adding 2 << 23 raises the exponent field by 2, then the two 16-bit halves swap. For 1.0f,
    // 0x3F800000 becomes 0x40800000 and then 0x00004080.
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value) + (2u << 23);
    return (bits >> 16) | (bits << 16);
}

inline std::uint64_t GenieStamp(double unixSeconds) {
    // Adds a fixed offset to the seconds, then scales them to units of 1e-7 s; the cast truncates
    // any fraction.
    return static_cast<std::uint64_t>((unixSeconds + 3506716800.0) * 1e7);
}

inline void PutU64(ByteWriter& w, std::size_t at, std::uint64_t v) {
    // Low 32 bits first, then the high 32 bits.
    w.u32(at, static_cast<std::uint32_t>(v));
    w.u32(at + 4, static_cast<std::uint32_t>(v >> 32));
}

struct CnfOptions {
    float a = -1.0f, b = 0.5f, c = 0.0f;
    bool efficiency = true;
    bool sample = true;
    int channelBlocks = 4;  // channels / 256
};

// A Canberra CNF image: acquisition at 1024, sample at 2048, efficiency at
// 3072, channel data at 4096.
inline Bytes CnfImage(const CnfOptions& o = {}) {
    const int n = 256 * o.channelBlocks;
    Bytes b(4096 + 512 + 4 * static_cast<std::size_t>(n));
    ByteWriter w(b);
    // Writes directory entry k at 112 + 48k with a type byte, two fixed bytes and the block
    // offset, and repeats the three bytes at the start of the block. k counts only the blocks
    // present, so the entries stay contiguous.
    auto entry = [&](int k, int type, std::size_t block) {
        const std::size_t e = 112 + 48 * static_cast<std::size_t>(k);
        w.u8(e, static_cast<std::uint8_t>(type));
        w.u8(e + 1, 0x20);
        w.u8(e + 2, 1);
        w.u32(e + 10, static_cast<std::uint32_t>(block));
        w.u8(block, static_cast<std::uint8_t>(type));
        w.u8(block + 1, 0x20);
        w.u8(block + 2, 1);
    };
    int k = 0;
    entry(k++, 0, 1024);
    if (o.sample) entry(k++, 1, 2048);
    if (o.efficiency) entry(k++, 2, 3072);
    entry(k++, 5, 4096);
    auto dec = [&](std::size_t at, float v) { w.u32(at, DecBits(v)); };
    // Acquisition and calibration parameters at 1024 + 48 + 600.
    w.u16(1024 + 34, 600);
    w.u16(1024 + 36, 400);
    PutText(b, 1024 + 176, "PHA ");
    // The channel count, in units of 256.
    w.i16(1024 + 186, static_cast<std::int16_t>(o.channelBlocks));
    const std::size_t times = 1024 + 48 + 400 + 1;
    PutU64(w, times, GenieStamp(1710239400.0));  // 12 Mar 2024 10:30
    // Durations are stored complemented: ~(seconds * 1e7).
    PutU64(w, times + 8, ~static_cast<std::uint64_t>(3650.0 * 1e7));
    PutU64(w, times + 16, ~static_cast<std::uint64_t>(3600.0 * 1e7));
    const std::size_t p = 1024 + 48 + 600;
    // The detector name, padded to 16 characters; the reader takes the detector number 12 from it.
    PutText(b, p + 1, "DET12           ");
    PutU64(w, p + 32, GenieStamp(1709251200.0));  // 1 Mar 2024 00:00
    dec(p + 68, o.a);
    dec(p + 72, o.b);
    dec(p + 76, o.c);
    dec(p + 220, 0.8f);
    dec(p + 224, 0.03f);
    // 1.0 and 0.001 are the low-tail terms that the reader divides by the gain.
    dec(p + 228, 1.0f);
    dec(p + 232, 0.001f);
    if (o.sample) {
        PutText(b, 2048 + 48, "Soil core 7");
        PutText(b, 2048 + 96, "S-7");
        PutText(b, 2048 + 112, "SOIL");
        dec(2048 + 192, 0.25f);
        PutText(b, 2048 + 196, "kilogram        ");
        PutText(b, 2048 + 212, "MARINELLI");
        PutU64(w, 2048 + 228, GenieStamp(1709900000.0));
        PutText(b, 2048 + 382, "Field 4");
        PutText(b, 2048 + 726, "A. Analyst");
    }
    if (o.efficiency) {
        // Offsets 34, 40 and 42 hold 32, 300 and 33. These match where the builder puts the date
        // section and the point table, and the 33-byte stride between table entries.
        w.u16(3072 + 34, 32);
        w.u16(3072 + 40, 300);
        w.u16(3072 + 42, 33);
        const std::size_t q = 3072 + 48 + 32;
        PutU64(w, q + 1, GenieStamp(1709251200.0));
        PutText(b, q + 174, "DUAL    ");
        const std::size_t table = 3072 + 48 + 300 + 32;
        const float points[3][3] = {{1332.5f, 0.01f, 0.0005f}, {122.0f, 0.05f, 0.001f}, {0, 0, 0}};
        for (int i = 0; i < 3; ++i) {
            const std::size_t e = table + 33 * static_cast<std::size_t>(i);
            // Each entry starts with a flag byte, which is 1 for a point with positive efficiency
            // and 0 for the empty row. Energy, efficiency and uncertainty follow as DEC floats.
            w.u8(e, points[i][1] > 0 ? 1 : 0);
            dec(e + 1, points[i][0]);
            dec(e + 5, points[i][1]);
            dec(e + 9, points[i][2]);
        }
    }
    // The counts start 512 bytes into the channel block at 4096.
    for (int c = 0; c < n; ++c)
        w.i32(4096 + 512 + 4 * static_cast<std::size_t>(c), static_cast<int>(PatternCount(c)));
    return b;
}

struct SpcOptions {
    bool floats = false;
    int channels = 1024;
    std::vector<std::pair<float, float>> pairs = {
        {121.7f, 0.10f}, {122.2f, 0.20f}, {344.3f, 0.05f}};
    bool geometryRecords = false;  // factors carried in the file
    std::string geometryFile;      // or named, read from CalibrationDir
};

// An Ortec SPC image: record 1 header, 2 acquisition, 3 sample, 4 detector,
// 5 analysis, 6 geometry file name, 7 calibration, 8 calibration dates,
// 9 efficiency pairs, 10 and 11 geometry correction, 12 on the counts.
inline Bytes SpcImage(const SpcOptions& o = {}) {
    // Records are 128 bytes long and numbered from 1.
    auto at = [](int record) { return static_cast<std::size_t>(record - 1) * 128; };
    Bytes b(at(12) + 4 * static_cast<std::size_t>(o.channels));
    ByteWriter w(b);
    w.u16(0, 1);
    // The word at offset 2 is 5 when counts are floats and 1 when they are integers.
    w.u16(2, o.floats ? 5 : 1);
    // Header offsets that hold record numbers; for example offset 38 points to record 9 (the
    // efficiency pairs) and offset 60 to record 12 (the counts).
    const std::pair<std::size_t, int> pointers[] = {{8, 2},  {10, 3}, {12, 4}, {16, 5}, {18, 6},
                                                    {34, 7}, {36, 8}, {38, 9}, {60, 12}};
    for (const auto& [offset, record] : pointers) w.i16(offset, static_cast<std::int16_t>(record));
    // Record 10 is linked when geometry factors or a geometry file name are wanted; record 11 is
    // linked only for factors carried in the file.
    if (o.geometryRecords || !o.geometryFile.empty()) w.i16(28, 10);
    if (o.geometryRecords) w.i16(30, 11);
    w.i16(64, static_cast<std::int16_t>(o.channels));
    PutText(b, 82, "04");
    w.f32(90, 1210.5f);
    w.f32(94, 1200.0f);
    PutText(b, at(2) + 16, "12-MAR-241  10:30:15");
    PutText(b, at(3), "Water sample");
    PutText(b, at(3) + 64, "J. Doe");
    PutText(b, at(4), "GEM-40 coaxial");
    w.f32(at(5) + 74, 1000.0f);
    w.f32(at(5) + 78, 2500.0f);
    PutText(b, at(5) + 94, "Litre         ");
    PutText(b, at(5) + 108, "01-MAR-24 09:15:");
    PutText(b, at(6) + 64, o.geometryFile);
    const std::size_t c = at(7);
    w.i16(c + 2, 3);
    // The number of efficiency pairs, taken from the options.
    w.i16(c + 4, static_cast<std::int16_t>(o.pairs.size()));
    w.f32(c + 8, 200.0f);
    w.f32(c + 20, 0.2f);
    w.f32(c + 24, 0.25f);
    w.f32(c + 28, 2e-8f);
    w.f32(c + 32, 3.0f);
    w.f32(c + 36, 0.001f);
    w.f32(c + 44, -4.0f);
    w.f32(c + 56, -5.0f);
    w.f32(c + 68, 3.5f);
    PutText(b, at(8) + 32, "20-FEB-24 08:00:00");
    for (std::size_t i = 0; i < o.pairs.size(); ++i) {
        w.f32(at(9) + 8 * i, o.pairs[i].first);
        w.f32(at(9) + 8 * i + 4, o.pairs[i].second);
    }
    w.i16(at(10), 3);
    PutText(b, at(10) + 56, "Petri dish on endcap");
    for (int i = 0; i < 3; ++i) {
        w.f32(at(11) + 4 * static_cast<std::size_t>(i), 100.0f * (i + 1));
        w.f32(at(11) + 64 + 4 * static_cast<std::size_t>(i), 1.0f + 0.1f * i);
    }
    for (int ch = 0; ch < o.channels; ++ch) {
        const std::size_t p = at(12) + 4 * static_cast<std::size_t>(ch);
        if (o.floats)
            w.f32(p, static_cast<float>(PatternCount(ch)) + 0.5f);
        else
            w.i32(p, static_cast<int>(PatternCount(ch)));
    }
    return b;
}

}  // namespace corvalites::testing
