// The native spectral data file: layout, count formats, and every short or
// damaged block.

#include <gtest/gtest.h>

#include <limits>

#include "platform/byte_cursor.h"
#include "spectrum/spectrum_file.h"
#include "spectrum_fixture.h"

namespace corvalites {
namespace {

using testing::FillSpectrum;

constexpr std::size_t kChannelsAt = 1024;

struct NativeFile : ::testing::Test {
    NativeFile() { options.backgroundTrailer = true; }
    // Returns NumChannels, or -1 when the read failed.
    int Read(std::span<const std::uint8_t> image) {
        read = ReadNativeSpectrum(image, options);
        return read.ok ? read.info.NumChannels : -1;
    }
    // The spectrum a complete read makes, for writing it again.
    SpectrumRecord ReadSpectrum() const {
        SpectrumRecord s;
        s.info = read.info;
        s.calibration = read.calibration;
        s.efficiencyPoints = read.efficiencyPoints;
        s.counts = read.counts;
        s.background = read.trailer->record.value_or(BackgroundRecord{});
        return s;
    }

    SpectrumReadOptions options;
    SpectrumRead read;
};

std::vector<std::uint8_t> ImageOf(int n, bool trailer, void (*edit)(SpectrumRecord&) = nullptr) {
    SpectrumRecord s;
    FillSpectrum(s, n);
    if (edit) edit(s);
    return EncodeNativeSpectrum(s, trailer);
}

TEST_F(NativeFile, WriteReadWriteIsByteExact) {
    for (const bool floats : {false, true}) {
        SpectrumRecord source;
        FillSpectrum(source, 1024);
        if (floats) source.counts[100] = 12.5;
        const auto first = EncodeNativeSpectrum(source, true);

        ASSERT_EQ(Read(first), 1024);
        EXPECT_EQ(read.info.reserved142, source.info.reserved142);
        EXPECT_EQ(read.calibration.reserved182, source.calibration.reserved182);
        EXPECT_EQ(read.calibration.reserved482, source.calibration.reserved482);
        EXPECT_TRUE(read.trailer->whole);
        EXPECT_EQ(read.efficiencyPoints.count, 3);
        EXPECT_EQ(EncodeNativeSpectrum(ReadSpectrum(), true), first) << "floats " << floats;
    }
}

TEST_F(NativeFile, HeaderBlocksAndChannelsAtTheirOffsets) {
    SpectrumRecord s;
    FillSpectrum(s, 512);
    s.info.DetectorFile = 3;  // the file always says: own calibration
    s.counts[2] = 0x1234;
    s.counts[511] = 65534;
    const auto image = EncodeNativeSpectrum(s, true);
    ASSERT_EQ(image.size(), kChannelsAt + 2 * 512 + 2 + 2480);

    ByteReader r(image);
    EXPECT_EQ(r.i16(124), 512);
    EXPECT_EQ(r.i16(146), 0);
    EXPECT_EQ(r.i16(148), kCountsUInt16);
    EXPECT_EQ(r.f32(150), 3600.0f);
    EXPECT_EQ(r.f32(256 + 8), 0.25f);  // calibration gain
    EXPECT_EQ(image[768], 0xFF);
    EXPECT_EQ(image[769], 0x00);
    EXPECT_EQ(r.i16(770), 3);
    EXPECT_EQ(r.f32(772), 122.0f);       // first energy
    EXPECT_EQ(r.f32(772 + 84), 0.05f);   // first efficiency
    EXPECT_EQ(r.f32(772 + 168), 0.03f);  // first uncertainty
    EXPECT_EQ(r.u16(kChannelsAt + 4), 0x1234);
    EXPECT_EQ(r.u16(kChannelsAt + 2 * 511), 65534);
    EXPECT_EQ(image[kChannelsAt + 1024], 0xFF);
    EXPECT_EQ(image[kChannelsAt + 1025], 0x00);
    EXPECT_EQ(r.i16(kChannelsAt + 1026), 2);  // background peak count
}

TEST_F(NativeFile, CountFormatFollowsTheLargestAndTheKindOfCount) {
    struct Case {
        double count;
        std::int16_t type;
    };
    const Case cases[] = {{65534.0, kCountsUInt16}, {65535.0, kCountsFloat}, {1e7, kCountsFloat},
                          {-1.0, kCountsFloat},     {2.5, kCountsFloat},     {0.0, kCountsUInt16}};
    for (const auto& c : cases) {
        SpectrumRecord s;
        FillSpectrum(s, 256);
        s.counts[0] = 1e9;  // channels 0 and 1 are not considered
        s.counts[1] = -5.0;
        s.counts[255] = c.count;
        EXPECT_EQ(CountFormatFor(s), c.type) << c.count;
        const auto image = EncodeNativeSpectrum(s, false);
        ByteReader r(image);
        EXPECT_EQ(r.i16(148), c.type);
        if (c.type == kCountsUInt16) {
            EXPECT_EQ(image.size(), kChannelsAt + 512);
            EXPECT_EQ(r.u16(kChannelsAt), 0);
            EXPECT_EQ(r.u16(kChannelsAt + 2), 0);
            EXPECT_EQ(r.u16(kChannelsAt + 510), c.count);
        } else {
            EXPECT_EQ(image.size(), kChannelsAt + 1024);
            EXPECT_EQ(r.f32(kChannelsAt), 1e9f);
            EXPECT_EQ(r.f32(kChannelsAt + 4), -5.0f);
            EXPECT_EQ(r.f32(kChannelsAt + 1020), static_cast<float>(c.count));
        }
    }
}

TEST_F(NativeFile, FloatFileTakesMissingTimesFromChannelsZeroAndOne) {
    auto image = ImageOf(256, false, [](SpectrumRecord& s) {
        s.counts[0] = 1800.0;
        s.counts[1] = 1900.0;
        s.counts[7] = 0.5;  // forces floats
        s.info.LiveTime = 0.0f;
        s.info.TrueTime = 0.0f;
    });
    ASSERT_EQ(Read(image), 256);
    EXPECT_EQ(read.info.LiveTime, 1800.0f);
    EXPECT_EQ(read.info.TrueTime, 1900.0f);

    // Any DataType other than 2 is read as floats and becomes 4.
    ByteWriter(image).i16(148, 7);
    ASSERT_EQ(Read(image), 256);
    EXPECT_EQ(read.info.DataType, kCountsFloat);
    EXPECT_EQ(read.counts[7], 0.5);
}

// Counts that are no number (a damaged float file) read as 0: nothing that
// follows the read has to expect a NaN or an infinity.
TEST_F(NativeFile, CountsThatAreNoNumberReadAsZero) {
    const auto forceFloats = [](SpectrumRecord& s) { s.counts[7] = 0.5; };
    auto image = ImageOf(256, false, forceFloats);
    const float damaged[] = {std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity()};
    for (int i = 0; i < 3; ++i) ByteWriter(image).f32(kChannelsAt + 4 * (10 + i), damaged[i]);
    ASSERT_EQ(Read(image), 256);
    for (int c = 10; c < 13; ++c) EXPECT_EQ(read.counts[c], 0.0) << c;

    SpectrumRecord written;
    FillSpectrum(written, 256);
    forceFloats(written);
    for (const int c : {7, 9, 13}) EXPECT_EQ(read.counts[c], written.counts[c]) << c;
}

// The reader cannot ask: it reads on and leaves the question to the opening
// step (read_spectrum_test.cpp), which asks before anything is taken.
TEST_F(NativeFile, MissingCollectionDateLeavesTheQuestion) {
    auto image = ImageOf(256, false, [](SpectrumRecord& s) { s.info.CollectDate.day = 0; });
    EXPECT_EQ(Read(image), 256);
    EXPECT_EQ(read.question, ReadQuestion::MissingCollectionDate);
    EXPECT_EQ(TitleText(read.info), "Soil core 7");

    ByteWriter(image).i16(124, 100);  // asked about first, refused after a Yes
    EXPECT_EQ(Read(image), -1);
    EXPECT_EQ(read.question, ReadQuestion::MissingCollectionDate);
    EXPECT_NE(read.error.find("256 to 16384 channels"), std::string::npos);

    EXPECT_EQ(Read(ImageOf(256, false)), 256);
    EXPECT_EQ(read.question, ReadQuestion::None);
}

TEST_F(NativeFile, EfficiencyBlockWithoutMarkerMeansNoPoints) {
    auto image = ImageOf(256, false);
    ByteWriter(image).u16(768, 254);
    ASSERT_EQ(Read(image), 256);
    EXPECT_EQ(read.efficiencyPoints.count, 0);
    EXPECT_EQ(read.efficiencyEntries, 0);  // the spectrum's point arrays stay as they are
}

TEST_F(NativeFile, EfficiencyPointsAreCappedAndSortedOnRead) {
    auto image = ImageOf(256, false);
    ByteWriter w(image);
    w.i16(770, 300);  // damaged count: the block holds 21 at most
    ASSERT_EQ(Read(image), 256);
    EXPECT_EQ(read.efficiencyPoints.count, kStoredEfficiencyPoints);

    // Points out of order are sorted by energy, each keeping its values.
    image = ImageOf(256, false, [](SpectrumRecord& s) {
        std::swap(s.efficiencyPoints.energy[0], s.efficiencyPoints.energy[2]);
        std::swap(s.efficiencyPoints.efficiency[0], s.efficiencyPoints.efficiency[2]);
        std::swap(s.efficiencyPoints.uncertainty[0], s.efficiencyPoints.uncertainty[2]);
    });
    ASSERT_EQ(Read(image), 256);
    const auto& p = read.efficiencyPoints;
    EXPECT_EQ(p.energy[0], 122.0f);
    EXPECT_EQ(p.efficiency[0], 0.05f);
    EXPECT_EQ(p.uncertainty[2], 0.04f);
    EXPECT_EQ(p.energy[2], 1332.0f);
}

TEST_F(NativeFile, BadChannelCountIsRefusedWithAClearMessage) {
    for (const int n : {0, -256, 100, 257, 16640, 32512}) {
        auto image = ImageOf(256, false);
        ByteWriter(image).i16(124, static_cast<std::int16_t>(n));
        EXPECT_EQ(Read(image), -1) << n;
        EXPECT_NE(read.error.find("256 to 16384 channels"), std::string::npos) << n;
        EXPECT_EQ(read.parts, ReadParts::None) << "nothing taken from the refused header";
    }
}

TEST_F(NativeFile, ShortFileInAnyBlockFailsWithoutReadingPastIt) {
    const auto whole = ImageOf(1024, false);
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{100}, std::size_t{255}, std::size_t{600}, std::size_t{767},
          std::size_t{900}, std::size_t{1023}}) {
        const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + size);
        EXPECT_EQ(Read(cut), -1) << size;
        EXPECT_FALSE(read.ok) << size;
    }

    // How far a short file got: the parts read are kept for a Replace open.
    struct Cut {
        std::size_t size;
        ReadParts parts;
    };
    for (const Cut c : {Cut{255, ReadParts::None}, Cut{767, ReadParts::Header},
                        Cut{1023, ReadParts::HeaderAndCalibration}}) {
        const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + c.size);
        EXPECT_EQ(Read(cut), -1);
        EXPECT_EQ(read.parts, c.parts) << c.size;
    }

    // Short in the channels: the counts read stay, nothing lies beyond.
    const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + kChannelsAt + 2 * 600 + 1);
    EXPECT_EQ(Read(cut), -1);
    EXPECT_EQ(read.parts, ReadParts::All);
    EXPECT_EQ(read.counts[599], (599 * 37) % 1000);
    EXPECT_EQ(read.counts[600], 0.0);
    EXPECT_EQ(read.counts[5000], 0.0);
}

TEST_F(NativeFile, BackgroundTrailerIsTakenOnlyWhenWholeAndWanted) {
    const auto whole = ImageOf(256, true);
    const std::size_t trailerAt = kChannelsAt + 512;

    ASSERT_EQ(Read(whole), 256);
    ASSERT_TRUE(read.trailer && read.trailer->record);
    EXPECT_TRUE(read.trailer->whole);
    EXPECT_EQ(read.trailer->record->peakCount, 2);

    // Cut inside the record, or no trailer at all: the record is cleared.
    for (const std::size_t size : {trailerAt + 2 + 1000, trailerAt + 1, trailerAt}) {
        const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + size);
        EXPECT_EQ(Read(cut), 256) << size;
        ASSERT_TRUE(read.trailer) << size;
        EXPECT_FALSE(read.trailer->whole) << size;
        EXPECT_EQ(read.trailer->record, BackgroundRecord{}) << size;
    }

    // Not wanted: the trailer is left alone, and so is the record in memory.
    options.backgroundTrailer = false;
    ASSERT_EQ(Read(whole), 256);
    ASSERT_TRUE(read.trailer);
    EXPECT_FALSE(read.trailer->whole);
    EXPECT_FALSE(read.trailer->record);
}

// The largest spectrum in its larger form reads back whole and encodes to the
// same bytes (its speed is the open stage of bench/analysis_bench).
TEST_F(NativeFile, LargestSpectrumRoundTrips) {
    SpectrumRecord s;
    FillSpectrum(s, kMaxChannels);
    s.counts[9] = 0.5;  // floats, the larger form
    const auto image = EncodeNativeSpectrum(s, true);
    ASSERT_EQ(Read(image), kMaxChannels);
    EXPECT_EQ(EncodeNativeSpectrum(ReadSpectrum(), true), image);
}

}  // namespace
}  // namespace corvalites
