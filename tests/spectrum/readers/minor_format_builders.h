/*
 * Builds byte images of the less used binary spectrum formats, one function per format. Each
 * writes its header fields at fixed offsets into a pre-sized Bytes vector through ByteWriter and
 * PutText, and fills the channels with PatternCount. PutCounts writes the channels as 32-bit
 * integers or floats at a chosen stride. PutTag appends length-prefixed tagged records for the
 * tag-based layout, and the stamp helpers each write a date and time in the packing of one format.
 * Some formats keep their times in the first channels, so those builders overwrite the counts
 * there after filling them.
 */
#pragma once
// Images of the less used binary formats, written from the layouts their
// readers document. Each holds 512 channels of PatternCount, a title
// "Minor format" and a user "Analyst" where the format has them, a live time
// of 600 s and a true time of 610 s, and 12 March 2024 10:30.

#include "image_builders.h"

namespace corvalites::testing {

inline constexpr int kMinorChannels = 512;

inline void PutCounts(ByteWriter& w, std::size_t at, int n, int width = 4, bool floats = false) {
    for (int c = 0; c < n; ++c) {
        // width is the stride between channels; each value written is 4 bytes wide either way.
        const std::size_t p = at + static_cast<std::size_t>(width) * static_cast<std::size_t>(c);
        if (floats)
            w.f32(p, static_cast<float>(PatternCount(c)));
        else
            w.i32(p, static_cast<int>(PatternCount(c)));
    }
}

inline Bytes SpectranImage(int n = kMinorChannels) {
    // Counts go into records of 256 channels, rounded up, so 512 channels make 2 records and a
    // 2360-byte image.
    const std::size_t records = static_cast<std::size_t>((n + 255) / 256);
    Bytes b(296 + records * 1032);
    ByteWriter w(b);
    w.i32(0, 288);
    w.f32(8, 3.0f);
    w.f32(12, 2.0f);
    w.f32(16, static_cast<float>(n));
    // The collection time of day in seconds: 10:30 is 37800.
    w.f32(20, 10 * 3600.0f + 30 * 60.0f);
    w.f32(24, 12.0f);
    w.f32(28, 3.0f);
    w.f32(32, 2024.0f);
    w.f32(36, 86400.0f * 2);  // sampled two days before counting
    PutText(b, 48, "Minor format");
    PutText(b, 68, "Analyst");
    w.f32(88, 0.5f);
    PutText(b, 92, "kg  ");
    w.f32(96, 0.9f);
    w.f32(100, 3.0f);
    w.f32(104, 0.1f);
    w.f32(108, 0.5f);
    w.f32(112, 1e-7f);
    w.f32(116, 1.2f);
    w.f32(120, 0.001f);
    w.f32(128, -3.0f);
    w.f32(132, 0.5f);
    PutText(b, 176, "Beaker 1 l");
    w.f32(220, 122.0f);
    w.f32(256, 0.04f);
    for (std::size_t r = 0; r < records; ++r) {
        const std::size_t at = 296 + r * 1032;
        // Each 1032-byte record holds 1024 bytes of floats between two markers of 1024.
        w.i32(at, 1024);
        w.i32(at + 1028, 1024);
        for (int c = 0; c < 256 && static_cast<int>(r) * 256 + c < n; ++c)
            w.f32(at + 4 + 4 * static_cast<std::size_t>(c),
                  static_cast<float>(PatternCount(static_cast<int>(r) * 256 + c)));
    }
    // Channels 0 and 1 hold the times.
    w.f32(296 + 4, 600.0f);
    w.f32(296 + 8, 610.0f);
    return b;
}

inline Bytes S100Image(int n = kMinorChannels) {
    // A 128-byte header followed by 4 bytes per channel.
    Bytes b(128 + 4 * static_cast<std::size_t>(n));
    ByteWriter w(b);
    w.i16(0, 2);
    w.i16(2, 5);
    PutText(b, 10, "Minor format");
    w.u32(38, 1710239400u);  // 12 Mar 2024 10:30 UTC
    // Live and true times of 60000 and 61000, a hundred times the 600 s and 610 s that every image
    // carries.
    w.i32(48, 60000);
    w.i32(52, 61000);
    w.f32(68, 1e-7f);
    w.f32(72, 0.5f);
    w.f32(76, 0.1f);
    w.u8(87, 2);
    w.i16(126, static_cast<std::int16_t>(n));
    PutCounts(w, 128, n);
    return b;
}

inline void PutAptecStamp(ByteWriter& w, std::size_t at) {
    // Day, month and year as 16-bit words, then hour and minute as single bytes.
    w.i16(at, 12);
    w.i16(at + 2, 3);
    w.i16(at + 4, 2024);
    w.u8(at + 6, 10);
    w.u8(at + 7, 30);
}

inline Bytes AptecImage(int n = kMinorChannels) {
    Bytes b(1024 + 4 * static_cast<std::size_t>(n));
    ByteWriter w(b);
    PutText(b, 32, "Minor format");
    PutText(b, 74, "Site 9");
    PutText(b, 106, "Analyst");
    PutText(b, 122, "Filter paper");
    PutText(b, 138, "AIR");
    PutAptecStamp(w, 154);
    PutText(b, 162, "cubic metre");
    w.f32(178, 12.5f);
    w.f32(182, 2.0f);
    PutAptecStamp(w, 256);
    w.f32(264, -2.0f);
    w.f32(268, 0.3f);
    PutAptecStamp(w, 288);
    // A count of 2 is followed by two coefficients. The same pattern repeats at 318, and at 332 a
    // count of 1 is followed by one entry of three floats.
    w.i16(296, 2);
    w.f32(298, 0.1f);
    w.f32(302, 0.5f);
    PutAptecStamp(w, 310);
    w.i16(318, 2);
    w.f32(320, 1.0f);
    w.f32(324, 0.001f);
    w.i16(332, 1);
    w.f32(334, 661.7f);
    w.f32(338, 0.02f);
    w.f32(342, 3.0f);
    w.i32(768, 610000);
    w.i32(772, 600500);
    w.i16(790, static_cast<std::int16_t>(n));
    PutCounts(w, 1024, n);
    return b;
}

inline Bytes NucleusPca2Image(int n = kMinorChannels) {
    Bytes b(512 + 4 * static_cast<std::size_t>(n));
    ByteWriter w(b);
    w.u8(0, 0x00);  // 000600 s in packed BCD
    w.u8(1, 0x06);
    w.u8(2, 0x00);
    w.i16(266, static_cast<std::int16_t>(n));
    PutText(b, 284, "Minor format");
    PutText(b, 332, "Analyst");
    w.i32(358, 610);
    PutText(b, 388, "10:30:00 a");
    PutText(b, 400, "12");
    PutText(b, 404, "Mar");
    PutText(b, 408, "24");
    PutText(b, 422, "g   ");
    w.f32(426, 250.0f);
    w.f32(430, 3600.0f);
    w.f64(440, 0.1);
    w.f64(448, 0.5);
    w.f64(464, 1.2);
    w.f64(472, 0.001);
    // Each count carries 0xAB in its top byte, so PatternCount comes back only if the reader drops
    // that byte.
    for (int c = 0; c < n; ++c)
        w.u32(512 + 4 * static_cast<std::size_t>(c),
              0xAB000000u | static_cast<std::uint32_t>(PatternCount(c)));
    return b;
}

inline Bytes QuantumImage(int n = kMinorChannels) {
    Bytes b(1548 + 4 * static_cast<std::size_t>(n));
    ByteWriter w(b);
    PutText(b, 2, "Minor format");
    const double days = 45361.0 + 10.5 / 24.0;  // 12 Mar 2024 10:30 from 1 Jan 1900 (day 0)
    // The sample time is two days before collection; true time 610 s and live time 600 s follow as
    // doubles.
    w.f64(80, days - 2.0);
    w.f64(88, days);
    w.f64(96, 610.0);
    w.f64(104, 600.0);
    w.i16(254, static_cast<std::int16_t>(n));
    PutCounts(w, 1548, n);
    return b;
}

inline Bytes LabEquipmentImage(int n = kMinorChannels) {
    Bytes b(1024 + 4 * static_cast<std::size_t>(n));
    ByteWriter w(b);
    PutText(b, 0, "Minor format");
    PutText(b, 32, "12-Mar-24");
    PutText(b, 41, "10:30");
    w.i16(54, static_cast<std::int16_t>(n));
    w.f32(64, 1e-7f);
    w.f32(68, 0.5f);
    w.f32(72, 0.1f);
    PutCounts(w, 1024, n);
    // The first two channels are overwritten with the live and true times after the counts are
    // filled.
    w.i32(1024, 600);
    w.i32(1028, 610);
    return b;
}

// Each record is a 16-bit tag, a 32-bit payload length and the payload, appended at the end; an
// empty payload gives a 6-byte record.
inline void PutTag(Bytes& b, int tag, const Bytes& payload) {
    const std::size_t at = b.size();
    b.resize(at + 6 + payload.size());
    ByteWriter w(b);
    w.i16(at, static_cast<std::int16_t>(tag));
    w.u32(at + 2, static_cast<std::uint32_t>(payload.size()));
    std::copy(payload.begin(), payload.end(), b.begin() + static_cast<std::ptrdiff_t>(at + 6));
}

inline Bytes Pca3Image(int n = kMinorChannels, bool calibrated = true) {
    Bytes b;
    // Empty records with tags 1023 and 1022 sit at the start and end. Between them come the
    // channels, start time, title, times, energy terms and counts.
    PutTag(b, 1023, {});
    Bytes channels(6);
    ByteWriter(channels).i16(0, static_cast<std::int16_t>(n));
    ByteWriter(channels).i16(2, 3);
    // The third word is 1 only when the image is built as calibrated.
    ByteWriter(channels).i16(4, calibrated ? 1 : 0);
    PutTag(b, 1020, channels);
    Bytes start;
    PutText(start, 0, "10:30:00Mar 12 2024 ");
    PutTag(b, 1016, start);
    Bytes title;
    PutText(title, 0, "Minor format");
    PutTag(b, 1017, title);
    Bytes times(8);
    ByteWriter(times).i32(0, 610);
    ByteWriter(times).i32(4, 600);
    PutTag(b, 1019, times);
    // The 24 bytes hold three doubles; only the first two are written, so the third stays 0.
    Bytes energy(24);
    ByteWriter(energy).f64(0, 0.1);
    ByteWriter(energy).f64(8, 0.5);
    PutTag(b, 1015, energy);
    Bytes counts(4 * static_cast<std::size_t>(n));
    ByteWriter cw(counts);
    for (int c = 0; c < n; ++c)
        cw.u32(4 * static_cast<std::size_t>(c),
               0x7F000000u | static_cast<std::uint32_t>(PatternCount(c)));
    PutTag(b, 1014, counts);
    PutTag(b, 1022, {});
    return b;
}

inline void PutSampoStamp(ByteWriter& w, std::size_t at, int day) {
    // Year, month, day, hour and minute as 16-bit words; only the day changes between calls.
    w.i16(at, 2024);
    w.i16(at + 2, 3);
    w.i16(at + 4, static_cast<std::int16_t>(day));
    w.i16(at + 6, 10);
    w.i16(at + 8, 30);
}

inline Bytes Sampo90Image(int n = kMinorChannels) {
    Bytes b(772 + 4 * static_cast<std::size_t>(n));
    ByteWriter w(b);
    PutText(b, 0, "Minor format");
    w.i16(100, static_cast<std::int16_t>(n));
    // Four stamps, on days 1, 10, 12 and 13 of March 2024, all at 10:30.
    PutSampoStamp(w, 108, 1);
    PutSampoStamp(w, 118, 10);
    PutSampoStamp(w, 128, 12);
    PutSampoStamp(w, 138, 13);
    w.f32(180, 3.5f);
    w.f32(232, 600.0f);
    w.f32(376, 610.0f);
    PutText(b, 380, "Analyst");
    PutText(b, 432, "gram");
    // Counts are stored as floats here.
    PutCounts(w, 772, n, 4, true);
    return b;
}

inline Bytes AspectImage(int n = kMinorChannels, int sampleDay = 10) {
    Bytes b(512 + 4 * static_cast<std::size_t>(n));
    ByteWriter w(b);
    w.i16(0, 2);
    // Each stamp is five bytes: day, month, two-digit year, hour and minute. The sample stamp
    // defaults to the 10th at 08:00.
    const std::uint8_t sample[5] = {static_cast<std::uint8_t>(sampleDay), 3, 24, 8, 0};
    const std::uint8_t collect[5] = {12, 3, 24, 10, 30};
    for (std::size_t i = 0; i < 5; ++i) {
        w.u8(2 + i, sample[i]);
        w.u8(24 + i, collect[i]);
    }
    // The sample quantity is stored as one text, number and unit together.
    PutText(b, 8, "1.25 kg.");
    w.i32(32, 600400);
    w.i32(36, 610900);
    w.i16(40, static_cast<std::int16_t>(n));
    PutText(b, 256, "Minor format");
    PutCounts(w, 512, n);
    return b;
}

}  // namespace corvalites::testing
