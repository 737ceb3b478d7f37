// Damaged files: every truncation of a valid image, and channel counts
// outside 256-16384, end with a message and a result below 1 (or, where the
// format says so, a warning and a bounded read), never a crash.

#include <limits>
#include <ostream>
#include <string>

#include "minor_format_builders.h"
#include "reader_fixture.h"
#include "spectrum/readers/readers.h"
#include "support/native_file_builder.h"

namespace corvalites {
namespace {

using namespace testing;
using BadInput = ReaderTest;

// For each format: a valid image, its channel count, and `needed`, the prefix length that
// separates refusal from a full read.
struct Valid {
    int format;
    Bytes image;
    int channels;
    std::size_t needed;  // the shortest prefix that can be read
};

std::vector<Valid> ValidImages() {
    auto pca3 = Pca3Image();
    // Six bytes are taken off so that everything but the end tag is required.
    const std::size_t pca3Needed = pca3.size() - 6;  // all but the end tag
    // Each `needed` is the header plus the channel bytes. For example, S100 is a 128-byte header
    // plus 512 channels of 4 bytes (2048), and CHN adds a 28-byte trailer after its channels.
    return {
        {kFormatSpectran, SpectranImage(), 512, 296 + 1032 + 4 + 1024},
        {kFormatS100, S100Image(), 512, 128 + 2048},
        {kFormatChn, ChnImage(512), 512, 32 + 2048 + 28},
        {kFormatOrtecSpc, SpcImage(), 1024, 11 * 128 + 4096},
        {kFormatGenieCnf, CnfImage(), 1024, 4096 + 512 + 4096},
        {kFormatAptec, AptecImage(), 512, 1024 + 2048},
        {kFormatNucleusPca2, NucleusPca2Image(), 512, 512 + 2048},
        {kFormatQuantum, QuantumImage(), 512, 1548 + 2048},
        {kFormatLabEquipment, LabEquipmentImage(), 512, 1024 + 2048},
        {kFormatPca3, pca3, 512, pca3Needed},
        {kFormatSampo90, Sampo90Image(), 512, 772 + 2048},
        {kFormatAspect, AspectImage(), 512, 512 + 2048},
    };
}

TEST_F(BadInput, EveryTruncationIsRefusedOrReadWhole) {
    for (const Valid& v : ValidImages()) {
        ASSERT_EQ(Read(v.format, v.image), v.channels) << FormatName(v.format);
        // Every prefix up to 1600 bytes is tried, then every 37th. Below `needed` the read must
        // fail, and from `needed` on it must return the full channel count.
        for (std::size_t size = 0; size < v.image.size(); size += size < 1600 ? 1 : 37) {
            const Bytes cut(v.image.begin(), v.image.begin() + static_cast<std::ptrdiff_t>(size));
            const int result = Read(v.format, cut);
            if (size < v.needed)
                ASSERT_LT(result, 1) << FormatName(v.format) << " cut to " << size;
            else
                ASSERT_EQ(result, v.channels) << FormatName(v.format) << " cut to " << size;
        }
    }
}

// Names a format's image, the offset of its 16-bit channel count field, and whether that format
// warns about an unusual count and reads on.
struct CountField {
    int format;
    Bytes image;
    std::size_t at;
    bool readsOn;  // "Number of channels is %d" and read on
};

// Test output names the parameter by its format instead of dumping the image bytes.
void PrintTo(const CountField& f, std::ostream* out) {
    *out << FormatName(f.format);
}

class ChannelCounts : public BadInput, public ::testing::WithParamInterface<CountField> {};

TEST_P(ChannelCounts, OutsideTheUsualRange) {
    const CountField& f = GetParam();
    // A readsOn format accepts 100 with a warning. It still refuses 16640, but warns about it
    // first. Every other format must refuse all four values and say why.
    for (const int declared : {100, 16640, 0, -1}) {
        Bytes image = f.image;
        ByteWriter(image).i16(f.at, static_cast<std::int16_t>(declared));
        const int result = Read(f.format, image);
        if (f.readsOn && declared == 100) {
            EXPECT_EQ(result, 100);
            EXPECT_TRUE(Told("Number of channels is 100"));
        } else {
            EXPECT_LT(result, 1) << declared;
            EXPECT_FALSE(NothingTold()) << declared;
        }
        if (f.readsOn && declared == 16640) {
            EXPECT_TRUE(Told("Number of channels is 16640"));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, ChannelCounts,
                         ::testing::Values(CountField{kFormatChn, ChnImage(512), 30, false},
                                           CountField{kFormatS100, S100Image(), 126, false},
                                           CountField{kFormatOrtecSpc, SpcImage(), 64, false},
                                           CountField{kFormatSampo90, Sampo90Image(), 100, false},
                                           CountField{kFormatAspect, AspectImage(), 40, false},
                                           CountField{kFormatAptec, AptecImage(), 790, true},
                                           CountField{kFormatNucleusPca2, NucleusPca2Image(), 266,
                                                      true},
                                           CountField{kFormatQuantum, QuantumImage(), 254, true}));

// An IEC 1455 file of 256 channels whose channel count field reads `count`.
std::string IecWithChannelCount(const std::string& count) {
    // Each line starts with "A004" and ends in CRLF. The second line holds two times and then the
    // channel count under test.
    const auto line = [](const std::string& body) { return "A004" + body + "\r\n"; };
    std::string file = line("Test HPGE 0") + line("      600.00      610.00 " + count) +
                       line("12/03/24 10:30:00") + line(" 0.1 0.5 0.0");
    // Each data line starts with its first channel number and holds five counts.
    for (int c = 0; c < 256; c += 5) file += line(std::to_string(c) + " 1 2 3 4 5");
    return file;
}

// Channel counts stored as floating-point numbers that no integer holds (a
// cast of them is undefined): refused with a message naming the number.
TEST_F(BadInput, FloatChannelCountsBeyondEveryInteger) {
    // Both images are checked unmodified first, so a refusal below can only come from the damaged
    // count.
    ASSERT_EQ(Read(kFormatIec1455, IecWithChannelCount("256")), 256);
    Bytes spectran = SpectranImage();
    ASSERT_EQ(Read(kFormatSpectran, spectran), 512);

    const struct {
        const char* text;
        double value;
    } cases[] = {{"3.3e29", 3.3e29}, {"-3.3e29", -3.3e29},        {"1e19", 1e19},
                 {"-1e19", -1e19},   {"9.3e18", 9.3e18},          {"4294967552", 4294967552.0},
                 {"1e300", 1e300},   {"2147483904", 2147483904.0}};
    for (const auto& c : cases) {
        EXPECT_LT(Read(kFormatIec1455, IecWithChannelCount(c.text)), 1) << c.text;
        EXPECT_TRUE(Told("channels; a spectrum must have 256 to 16384 channels")) << FirstTold();

        // Offset 16 holds Spectran's float channel count. The same image is reused, and each case
        // overwrites only this field.
        ByteWriter(spectran).f32(16, static_cast<float>(c.value));  // 1e300 becomes infinity
        EXPECT_LT(Read(kFormatSpectran, spectran), 1) << c.text;
        EXPECT_TRUE(Told("channels; a spectrum must have 256 to 16384 channels")) << FirstTold();
    }
    // NaN fits no range check, so the message names it directly.
    ByteWriter(spectran).f32(16, std::numeric_limits<float>::quiet_NaN());
    EXPECT_LT(Read(kFormatSpectran, spectran), 1);
    EXPECT_TRUE(Told("declares nan channels")) << FirstTold();
}

// Header numbers a format stores as floats (detector, geometry, MCA and ADC
// numbers, the date) read as 0 when no 16-bit number holds them.
TEST_F(BadInput, FloatHeaderNumbersBeyondTheirFieldReadAsZero) {
    for (const float value :
         {3.3e29f, -3.3e29f, 40000.0f, -40000.0f, std::numeric_limits<float>::infinity(),
          std::numeric_limits<float>::quiet_NaN()}) {
        Bytes image = SpectranImage();
        // These offsets hold the float header fields. 40000 is past int16's maximum of 32767, and
        // infinity and NaN fit no integer.
        for (const std::size_t at : {8u, 12u, 24u, 28u, 32u, 40u, 44u})
            ByteWriter(image).f32(at, value);
        ASSERT_EQ(Read(kFormatSpectran, image), 512) << value;
        EXPECT_EQ(info().DetNum, 0);
        EXPECT_EQ(info().GeomNum, 0);
        EXPECT_EQ(info().McaNum, 0);
        EXPECT_EQ(info().AdcNum, 0);
        EXPECT_EQ(info().CollectDate, DateStamp{});
    }
}

TEST_F(BadInput, GarbageNeverReadsPastTheFile) {
    // Random-looking bytes of several sizes for every binary reader: each
    // read ends with a result and no crash (the fuzz target goes further).
    std::uint32_t state = 12345;
    for (const int format : {1, 2, 3, 4, 6, 7, 8, 9, 10, 13, 14, 16}) {
        for (const std::size_t size : {0u, 7u, 200u, 1100u, 5000u}) {
            Bytes bytes(size);
            for (auto& b : bytes)
                b = static_cast<std::uint8_t>((state = state * 1103515245u + 12345u) >> 24);
            const int result = Read(format, bytes);
            // Only the upper bound is checked: whatever the bytes, no read may claim more than
            // 16384 channels.
            EXPECT_LE(result, 16384) << FormatName(format);
        }
    }
}

// ProbeChannelCount reports a format's declared count from the image. 0 means the image is not of
// that format.
TEST(ChannelProbe, EachFormatDeclaresItsCount) {
    NativeFileBuilder native;
    EXPECT_EQ(ProbeChannelCount(kFormatNative, native.Build()), 1024);
    native.info.DataType = 3;  // counts only with DataType 2 or 4
    // A native file with DataType other than 2 or 4 probes as 0.
    EXPECT_EQ(ProbeChannelCount(kFormatNative, native.Build()), 0);

    EXPECT_EQ(ProbeChannelCount(kFormatSpectran, SpectranImage()), 512);
    EXPECT_EQ(ProbeChannelCount(kFormatS100, S100Image()), 512);
    EXPECT_EQ(ProbeChannelCount(kFormatChn, ChnImage(2048)), 2048);
    EXPECT_EQ(ProbeChannelCount(kFormatOrtecSpc, SpcImage()), 4096);  // always, for SPC
    EXPECT_EQ(ProbeChannelCount(kFormatGenieCnf, CnfImage()), 1024);
    EXPECT_EQ(ProbeChannelCount(kFormatAptec, AptecImage()), 512);
    EXPECT_EQ(ProbeChannelCount(kFormatNucleusPca2, NucleusPca2Image()), 512);
    EXPECT_EQ(ProbeChannelCount(kFormatQuantum, QuantumImage()), 512);
    EXPECT_EQ(ProbeChannelCount(kFormatLabEquipment, LabEquipmentImage()), 512);
    // These formats return 1024 whatever the bytes, even for 100 zero bytes.
    for (const int other : {kFormatText, kFormatFieldspec, kFormatExploranium, kFormatPca3,
                            kFormatSampo90, kFormatIec1455, kFormatAspect})
        EXPECT_EQ(ProbeChannelCount(other, Bytes(100)), 1024);

    auto notChn = ChnImage(512);
    ByteWriter(notChn).i16(0, 5);
    EXPECT_EQ(ProbeChannelCount(kFormatChn, notChn), 0);
    auto notSpc = SpcImage();
    ByteWriter(notSpc).u16(2, 2);
    EXPECT_EQ(ProbeChannelCount(kFormatOrtecSpc, notSpc), 1);  // the first word
    // Images too short to hold the field probe as 0.
    EXPECT_EQ(ProbeChannelCount(kFormatGenieCnf, Bytes(150)), 0);
    EXPECT_EQ(ProbeChannelCount(kFormatAptec, Bytes(10)), 0);
}

}  // namespace
}  // namespace corvalites
