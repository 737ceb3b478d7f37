// The fixed-layout records: every field at its offset, and a byte-exact round
// trip of any image (reserved bytes included).

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/byte_cursor.h"
#include "workspace/background_record.h"
#include "workspace/detector_calibration.h"
#include "workspace/sample_info.h"

namespace corvalites {
namespace {

// Checks the fixed-size byte images of SampleInfo, DetectorCalibration and BackgroundRecord
// through their Encode and Decode functions, reading fields back with ByteReader and TextAt. The
// hand-written tests pin chosen values at their offsets. ExpectEachFieldInItsSlot then sets one
// field at a time, using the Fill overloads and a table of Slot entries built with SLOT. It
// requires that exactly that field's bytes change and that the slots tile the whole record. A
// random-image test requires decode then encode to give back every byte, and the last test shows
// how decoding bounds a damaged peak count.
template <std::size_t N>
std::array<std::uint8_t, N> RandomImage(unsigned seed) {
    // A fixed seed gives the same image on every run, so a failure repeats; each 32-bit draw is
    // cut to its low byte.
    std::mt19937 gen(seed);
    std::array<std::uint8_t, N> bytes{};
    for (auto& b : bytes) b = static_cast<std::uint8_t>(gen());
    return bytes;
}

// Copies n raw bytes with any embedded zeros, so the presence or absence of a terminator can be
// compared.
std::string TextAt(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t n) {
    return std::string(reinterpret_cast<const char*>(bytes.data() + at), n);
}

TEST(SampleInfoRecord, EveryFieldSitsAtItsOffset) {
    SampleInfo s;
    // set ends the text with a zero byte, as the Title and User checks show. setUnterminated, used
    // for the four-byte unit fields, may fill all four bytes with no terminator.
    s.Title.set("Title");
    s.User.set("User");
    s.SampleNum = 0x01020304;
    s.SaveDate = {2, 1, 2024};
    s.SaveTime = {8, 15};
    s.CollectDate = {12, 3, 2024};
    s.CollectTime = {10, 30};
    s.SampleDate = {1, 3, 2023};
    s.SampleTime = {9, 1};
    s.IrradDate = {28, 2, 2022};
    s.IrradTime = {7, 45};
    s.DetNum = 3;
    s.McaNum = 4;
    s.AdcNum = 5;
    s.GeomNum = 6;
    s.NumChannels = 4096;
    s.SampleSize = 1.5f;
    s.SizeUnits.setUnterminated("gram");
    s.CorrFactor = 2.5f;
    s.ActivityUnits.setUnterminated("Bq/g");
    s.reserved142 = {0xA1, 0xA2, 0xA3, 0xA4};
    s.DetectorFile = 7;
    s.DataType = 4;
    s.LiveTime = 3600.0f;
    s.TrueTime = 3700.0f;
    s.SampleWht = 0.75f;
    s.WeightUnits.setUnterminated("kg");
    s.QuantityUnits.set("litres");
    s.SampleUncert = 10.0f;
    s.SamLocat.set("Location");
    s.SamID.set("ID-1");
    s.SamType.set("water");
    s.reserved250 = {0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6};

    const auto bytes = EncodeSampleInfo(s);
    ByteReader r(bytes);
    EXPECT_EQ(TextAt(bytes, 0, 6), std::string("Title\0", 6));
    EXPECT_EQ(TextAt(bytes, 48, 5), std::string("User\0", 5));
    EXPECT_EQ(r.i32(72), 0x01020304);
    // A DateStamp is three 16-bit values, day, month and year, in 6 bytes: SaveDate {2, 1, 2024}
    // puts 2 at 76 and 2024 at 80.
    EXPECT_EQ(r.i16(76), 2);
    EXPECT_EQ(r.i16(80), 2024);
    // A TimeStamp is hour then minute in 4 bytes, so SaveTime 8:15 puts 8 at 82 and 15 at 84.
    EXPECT_EQ(r.i16(82), 8);
    EXPECT_EQ(r.i16(84), 15);
    EXPECT_EQ(r.i16(86), 12);
    // 94 is the minute of CollectTime, two bytes after its hour at 92.
    EXPECT_EQ(r.i16(94), 30);
    // SampleDate starts at 96, so its year sits at 100; SampleTime starts at 102, so 104 holds its
    // minute, 1.
    EXPECT_EQ(r.i16(100), 2023);
    EXPECT_EQ(r.i16(104), 1);
    EXPECT_EQ(r.i16(106), 28);
    EXPECT_EQ(r.i16(114), 45);
    EXPECT_EQ(r.i16(116), 3);
    EXPECT_EQ(r.i16(118), 4);
    EXPECT_EQ(r.i16(120), 5);
    EXPECT_EQ(r.i16(122), 6);
    EXPECT_EQ(r.i16(124), 4096);
    EXPECT_EQ(r.f32(126), 1.5f);
    EXPECT_EQ(TextAt(bytes, 130, 4), "gram");  // all four used, no terminator
    EXPECT_EQ(r.f32(134), 2.5f);
    EXPECT_EQ(TextAt(bytes, 138, 4), "Bq/g");
    // Reserved bytes are carried as they are, so the values written to them come back.
    EXPECT_EQ(bytes[142], 0xA1);
    EXPECT_EQ(bytes[145], 0xA4);
    EXPECT_EQ(r.i16(146), 7);
    EXPECT_EQ(r.i16(148), 4);
    EXPECT_EQ(r.f32(150), 3600.0f);
    EXPECT_EQ(r.f32(154), 3700.0f);
    EXPECT_EQ(r.f32(158), 0.75f);
    // WeightUnits got a two-letter text, so a zero follows kg inside its four bytes.
    EXPECT_EQ(TextAt(bytes, 162, 3), std::string("kg\0", 3));
    EXPECT_EQ(TextAt(bytes, 166, 7), std::string("litres\0", 7));
    EXPECT_EQ(r.f32(182), 10.0f);
    EXPECT_EQ(TextAt(bytes, 186, 9), std::string("Location\0", 9));
    EXPECT_EQ(TextAt(bytes, 218, 5), std::string("ID-1\0", 5));
    EXPECT_EQ(TextAt(bytes, 234, 6), std::string("water\0", 6));
    EXPECT_EQ(bytes[250], 0xB1);
    EXPECT_EQ(bytes[255], 0xB6);
    // Decoding the image gives back a record equal to the one encoded, every field compared.
    EXPECT_EQ(DecodeSampleInfo(bytes), s);
}

TEST(CalibrationRecord, FieldsAtTheirOffsets) {
    DetectorCalibration c;
    c.energyTerms = 3.0f;
    c.energyCoeff = {1.0f, 0.5f, 1e-6f};
    c.widthType = -2.0f;
    c.lowTailTerms = 1.0f;
    c.highTailCoeff[2] = 4.5f;
    c.widthFactorCoeff = {0.25f, 0.125f};
    c.energyPointCount = 2.0f;
    c.energyPoints[24] = 2614.5f;
    c.energyDate = {10, 3, 2024};
    c.reserved182 = {0xAB, 0xCD};
    c.energyTime = {11, 12};
    c.crossoverEnergy = 200.0f;
    c.lowOrder = 3.0f;
    c.lowCoeff[4] = -1.5f;
    c.highOrder = 5.0f;
    c.highCoeff[5] = 0.75f;
    c.lowVariance[8] = 1e-3;
    c.highVariance[0] = 2e-4;
    c.highVariance[10] = 3e-5;
    c.efficiencyDate = {11, 4, 2024};
    c.linearPolyOrder = 4;
    c.efficiencyTime = {13, 14};
    c.geometryDescription.set("Marinelli");
    c.sampleSize = 1000.0f;
    c.sampleSizeUnits.setUnterminated("gram");
    c.defaultBackgroundFile.setUnterminated("BKG0001A.bkg");
    c.shapeDate = {12, 5, 2024};
    c.reserved482 = {0x12, 0x34};
    c.shapeTime = {15, 16};
    c.geometryNumber = 9;
    c.densityCalibrate = 1;
    c.standardWeight = 1.25f;
    c.standardWeightUnits.setUnterminated("kg  ");
    c.curveMaximum = 0.08f;
    c.totalUncertainty = 3.5f;
    c.varianceTermsValid = 1;

    const auto bytes = EncodeCalibration(c);
    ByteReader r(bytes);
    EXPECT_EQ(r.f32(0), 3.0f);
    // energyCoeff starts at 4, so element 1 lies at 8.
    EXPECT_EQ(r.f32(8), 0.5f);
    EXPECT_EQ(r.f32(16), -2.0f);
    EXPECT_EQ(r.f32(32), 1.0f);
    // highTailCoeff starts at 52, and element 2 lies 8 bytes further, at 60.
    EXPECT_EQ(r.f32(60), 4.5f);
    EXPECT_EQ(r.f32(68), 0.125f);
    EXPECT_EQ(r.f32(72), 2.0f);
    // energyPoints starts at 76, so element 24 lies at 76 + 24 * 4 = 172, the last float of its
    // 100 bytes.
    EXPECT_EQ(r.f32(172), 2614.5f);
    EXPECT_EQ(r.i16(176), 10);
    EXPECT_EQ(r.i16(180), 2024);
    EXPECT_EQ(bytes[182], 0xAB);
    EXPECT_EQ(bytes[183], 0xCD);
    EXPECT_EQ(r.i16(184), 11);
    EXPECT_EQ(r.f32(188), 200.0f);
    EXPECT_EQ(r.f32(192), 3.0f);
    // lowCoeff[4] lies at 196 + 16 = 212, and highCoeff[5] below it at 220 + 20 = 240.
    EXPECT_EQ(r.f32(212), -1.5f);
    EXPECT_EQ(r.f32(216), 5.0f);
    EXPECT_EQ(r.f32(240), 0.75f);
    // The variance arrays hold 8-byte doubles. lowVariance[8] lies at 244 + 64 = 308; highVariance
    // starts at 316, with element 10 at 316 + 80 = 396.
    EXPECT_EQ(r.f64(308), 1e-3);
    EXPECT_EQ(r.f64(316), 2e-4);
    EXPECT_EQ(r.f64(396), 3e-5);
    EXPECT_EQ(r.i16(404), 11);
    EXPECT_EQ(r.i16(410), 4);
    EXPECT_EQ(r.i16(412), 13);
    EXPECT_EQ(TextAt(bytes, 416, 10), std::string("Marinelli\0", 10));
    EXPECT_EQ(r.f32(456), 1000.0f);
    EXPECT_EQ(TextAt(bytes, 460, 4), "gram");
    EXPECT_EQ(TextAt(bytes, 464, 12), "BKG0001A.bkg");
    EXPECT_EQ(r.i16(476), 12);
    EXPECT_EQ(bytes[482], 0x12);
    EXPECT_EQ(bytes[483], 0x34);
    EXPECT_EQ(r.i16(486), 16);
    EXPECT_EQ(r.i16(488), 9);
    EXPECT_EQ(r.i16(490), 1);
    EXPECT_EQ(r.f32(492), 1.25f);
    // standardWeightUnits keeps its trailing spaces as written.
    EXPECT_EQ(TextAt(bytes, 496, 4), "kg  ");
    EXPECT_EQ(r.f32(500), 0.08f);
    EXPECT_EQ(r.f32(504), 3.5f);
    // varianceTermsValid is a 32-bit integer and the last field, ending at byte 512.
    EXPECT_EQ(r.i32(508), 1);
    EXPECT_EQ(DecodeCalibration(bytes), c);
}

TEST(BackgroundRecordCodec, FieldsAtTheirOffsets) {
    BackgroundRecord b;
    b.peakCount = 200;
    b.collectDate = {3, 4, 2021};
    b.collectTime = {5, 6};
    b.fileName.set("bkg.dat");
    b.title.set("Background");
    b.liveTime = 86400.0f;
    b.energy[0] = 1460.8f;
    b.rate[0] = 0.5f;
    b.rateUncert[199] = 0.01f;

    const auto bytes = EncodeBackground(b);
    ByteReader r(bytes);
    // The peak count comes first, then the collection date at 2 and the time at 8; 6 holds the
    // year and 10 the minute.
    EXPECT_EQ(r.i16(0), 200);
    EXPECT_EQ(r.i16(2), 3);
    EXPECT_EQ(r.i16(6), 2021);
    EXPECT_EQ(r.i16(10), 6);
    EXPECT_EQ(TextAt(bytes, 12, 8), std::string("bkg.dat\0", 8));
    EXPECT_EQ(TextAt(bytes, 28, 10), "Background");
    EXPECT_EQ(r.f32(76), 86400.0f);
    // energy, rate and rateUncert are float arrays placed 800 bytes apart, at 80, 880 and 1680, so
    // rateUncert[199] lies at 1680 + 796.
    EXPECT_EQ(r.f32(80), 1460.8f);
    EXPECT_EQ(r.f32(880), 0.5f);
    EXPECT_EQ(r.f32(1680 + 4 * 199), 0.01f);
    EXPECT_EQ(DecodeBackground(bytes), b);
}

// Values without a zero byte, so the bytes that change show where a field lies.
// clang-format off
void Fill(std::int16_t& v) { v = 0x0102; }
void Fill(std::int32_t& v) { v = 0x01020304; }
void Fill(float& v) { v = 1.1f; }
void Fill(double& v) { v = 1.1; }
void Fill(std::uint8_t& v) { v = 0x5A; }
// Every part of the stamp gets a value with no zero byte, so each of its bytes changes.
void Fill(DateStamp& d) { d = {0x0102, 0x0304, 0x0506}; }
void Fill(TimeStamp& t) { t = {0x0102, 0x0304}; }
// clang-format on
template <std::size_t N>
void Fill(FixedText<N>& text) {
    // All N bytes become letters with no terminator, so no byte of the field stays zero.
    text.setUnterminated(std::string(N, 'A'));
}
template <class T, std::size_t N>
void Fill(std::array<T, N>& values) {
    // Arrays are filled element by element, so the change spans the whole array's slot.
    for (auto& v : values) Fill(v);
}

// One row of a layout table: the field's name for the trace, the byte range it claims, and a
// function that fills just that field.
template <class Record>
struct Slot {
    const char* name;
    std::size_t offset;
    std::size_t size;
    // A plain function pointer; the SLOT lambda captures nothing, so it converts to one.
    void (*set)(Record&);
};

// clang-format off
#define SLOT(Record, field, at, n) Slot<Record>{#field, at, n, [](Record& r) { Fill(r.field); }}
// clang-format on

// One field at a time: exactly the bytes of its slot change, decoding gives it
// back, and the slots cover the record once, so no field is left out.
template <class Record, std::size_t Size>
void ExpectEachFieldInItsSlot(const std::vector<Slot<Record>>& slots,
                              std::array<std::uint8_t, Size> (*encode)(const Record&),
                              Record (*decode)(std::span<const std::uint8_t, Size>)) {
    // owners counts how many slots claim each byte, and a count of one for every byte means no gap
    // and no overlap. The i < Size guard keeps a slot that runs past the end from writing outside
    // the array.
    std::array<int, Size> owners{};
    for (const auto& slot : slots)
        for (std::size_t i = slot.offset; i < slot.offset + slot.size && i < Size; ++i) ++owners[i];
    for (std::size_t i = 0; i < Size; ++i) EXPECT_EQ(owners[i], 1) << "byte " << i;

    // The encoding of a default record is the baseline that each single-field image is compared
    // with.
    const auto blank = encode(Record{});
    for (const auto& slot : slots) {
        SCOPED_TRACE(slot.name);
        Record record;
        slot.set(record);
        const auto bytes = encode(record);
        for (std::size_t i = 0; i < Size; ++i) {
            // Inside the slot every byte must differ from the baseline, which is why Fill avoids
            // zero bytes; outside it every byte must stay the same.
            const bool inside = i >= slot.offset && i < slot.offset + slot.size;
            EXPECT_EQ(bytes[i] != blank[i], inside) << "byte " << i;
        }
        // Decoding must also give back the filled field.
        EXPECT_EQ(decode(bytes), record);
    }
}

TEST(SampleInfoRecord, EachFieldOwnsItsSlot) {
    using S = SampleInfo;
    // The last slot ends at 250 + 6 = 256, so the coverage check holds only if kSampleInfoSize is
    // 256.
    ExpectEachFieldInItsSlot<S, kSampleInfoSize>(
        {
            SLOT(S, Title, 0, 48),         SLOT(S, User, 48, 24),
            SLOT(S, SampleNum, 72, 4),     SLOT(S, SaveDate, 76, 6),
            SLOT(S, SaveTime, 82, 4),      SLOT(S, CollectDate, 86, 6),
            SLOT(S, CollectTime, 92, 4),   SLOT(S, SampleDate, 96, 6),
            SLOT(S, SampleTime, 102, 4),   SLOT(S, IrradDate, 106, 6),
            SLOT(S, IrradTime, 112, 4),    SLOT(S, DetNum, 116, 2),
            SLOT(S, McaNum, 118, 2),       SLOT(S, AdcNum, 120, 2),
            SLOT(S, GeomNum, 122, 2),      SLOT(S, NumChannels, 124, 2),
            SLOT(S, SampleSize, 126, 4),   SLOT(S, SizeUnits, 130, 4),
            SLOT(S, CorrFactor, 134, 4),   SLOT(S, ActivityUnits, 138, 4),
            SLOT(S, reserved142, 142, 4),  SLOT(S, DetectorFile, 146, 2),
            SLOT(S, DataType, 148, 2),     SLOT(S, LiveTime, 150, 4),
            SLOT(S, TrueTime, 154, 4),     SLOT(S, SampleWht, 158, 4),
            SLOT(S, WeightUnits, 162, 4),  SLOT(S, QuantityUnits, 166, 16),
            SLOT(S, SampleUncert, 182, 4), SLOT(S, SamLocat, 186, 32),
            SLOT(S, SamID, 218, 16),       SLOT(S, SamType, 234, 16),
            SLOT(S, reserved250, 250, 6),
        },
        EncodeSampleInfo, DecodeSampleInfo);
}

TEST(CalibrationRecord, EachFieldOwnsItsSlot) {
    using C = DetectorCalibration;
    // The table ends at 508 + 4 = 512. Array slots are element count times element size, for
    // example 25 floats for energyPoints and 11 doubles for highVariance.
    ExpectEachFieldInItsSlot<C, kCalibrationRecordSize>(
        {
            SLOT(C, energyTerms, 0, 4),
            SLOT(C, energyCoeff, 4, 12),
            SLOT(C, widthType, 16, 4),
            SLOT(C, widthCoeff, 20, 12),
            SLOT(C, lowTailTerms, 32, 4),
            SLOT(C, lowTailCoeff, 36, 12),
            SLOT(C, highTailTerms, 48, 4),
            SLOT(C, highTailCoeff, 52, 12),
            SLOT(C, widthFactorCoeff, 64, 8),
            SLOT(C, energyPointCount, 72, 4),
            SLOT(C, energyPoints, 76, 100),
            SLOT(C, energyDate, 176, 6),
            SLOT(C, reserved182, 182, 2),
            SLOT(C, energyTime, 184, 4),
            SLOT(C, crossoverEnergy, 188, 4),
            SLOT(C, lowOrder, 192, 4),
            SLOT(C, lowCoeff, 196, 20),
            SLOT(C, highOrder, 216, 4),
            SLOT(C, highCoeff, 220, 24),
            SLOT(C, lowVariance, 244, 72),
            SLOT(C, highVariance, 316, 88),
            SLOT(C, efficiencyDate, 404, 6),
            SLOT(C, linearPolyOrder, 410, 2),
            SLOT(C, efficiencyTime, 412, 4),
            SLOT(C, geometryDescription, 416, 40),
            SLOT(C, sampleSize, 456, 4),
            SLOT(C, sampleSizeUnits, 460, 4),
            SLOT(C, defaultBackgroundFile, 464, 12),
            SLOT(C, shapeDate, 476, 6),
            SLOT(C, reserved482, 482, 2),
            SLOT(C, shapeTime, 484, 4),
            SLOT(C, geometryNumber, 488, 2),
            SLOT(C, densityCalibrate, 490, 2),
            SLOT(C, standardWeight, 492, 4),
            SLOT(C, standardWeightUnits, 496, 4),
            SLOT(C, curveMaximum, 500, 4),
            SLOT(C, totalUncertainty, 504, 4),
            SLOT(C, varianceTermsValid, 508, 4),
        },
        EncodeCalibration, DecodeCalibration);
}

TEST(RecordCodecs, AnyImageRoundTripsByteForByte) {
    // Five seeds give five different images of each record.
    for (unsigned seed = 1; seed <= 5; ++seed) {
        const auto info = RandomImage<kSampleInfoSize>(seed);
        EXPECT_EQ(EncodeSampleInfo(DecodeSampleInfo(info)), info);

        const auto cal = RandomImage<kCalibrationRecordSize>(seed);
        EXPECT_EQ(EncodeCalibration(DecodeCalibration(cal)), cal);

        auto bkg = RandomImage<kBackgroundRecordSize>(seed);
        // A count that the decoder caps would not encode back to the same bytes. So the first two
        // bytes are replaced by seed * 30, at most 150, with a zero second byte.
        bkg[0] = static_cast<std::uint8_t>(seed * 30);  // a valid peak count
        bkg[1] = 0;
        EXPECT_EQ(EncodeBackground(DecodeBackground(bkg)), bkg);
    }
}

TEST(BackgroundRecordCodec, DamagedPeakCountIsCappedToTheRecord) {
    std::array<std::uint8_t, kBackgroundRecordSize> bytes{};
    ByteWriter w(bytes);
    // A count above what the record holds decodes as kMaxBackgroundPeaks and a negative one as 0;
    // the rest of the image is zero.
    w.i16(0, 5000);
    EXPECT_EQ(DecodeBackground(bytes).peakCount, kMaxBackgroundPeaks);
    w.i16(0, -3);
    EXPECT_EQ(DecodeBackground(bytes).peakCount, 0);
}

}  // namespace
}  // namespace corvalites
