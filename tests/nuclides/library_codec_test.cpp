/*
 * Tests the nuclide library file format. LibraryVersionOf reads the eight-byte marker, and
 * DecodeNuclideRecord reads one record from an offset, reporting where the next begins or why
 * reading stopped. testing::Bytes and EncodeLibraryFile write the current version. The checks
 * cover an exact byte layout, round trips, two older versions read with default values, and
 * damaged or cut records.
 */
#include "workspace/library_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library_fixture.h"

namespace corvalites {
namespace {

using testing::OldLibraryBytes;
using testing::OldRecord;

// Walks the records from just after the marker until any status other than Delivered, so a file
// with an unknown marker yields nothing.
std::vector<DecodedNuclide> DecodeAll(const std::vector<std::uint8_t>& bytes,
                                      RecordRead* last = nullptr) {
    const auto version = LibraryVersionOf(bytes);
    std::vector<DecodedNuclide> out;
    if (!version) return out;
    std::size_t at = kLibraryMarkerSize;
    for (;;) {
        DecodedNuclide d;
        const RecordResult r = DecodeNuclideRecord(bytes, at, *version, d);
        // The status is stored before the break, so the caller sees the one that stopped the walk.
        if (last) *last = r.status;
        if (r.status != RecordRead::Delivered) break;
        out.push_back(std::move(d));
        at = r.next;
    }
    return out;
}

// The current version byte for byte: a one-nuclide library with simple
// float values whose bit patterns are written out here.
TEST(LibraryCodec, CurrentVersionGoldenLayout) {
    NuclideLibrary lib;
    NuclideRecord rec = testing::Nuclide("K-40", 2.0f, 'Y');
    rec.description.set("Potassium");
    rec.dataSource.set("DDEP");
    rec.principalEnergy = 0.5f;
    rec.halfLifeUncert = 1.0f;
    rec.hasParent = 1;
    rec.parentName.set("Ar-40");
    rec.parentHalfLife = 2.0f;
    rec.categories = kNaturallyOccurring;
    rec.reserved[5] = 0x77;
    testing::Add(lib, rec, {{1.0f, 0.5f, 0.25f}});

    std::vector<std::uint8_t> golden = {'F', 'F', 'F', 'F', 'F', 'F', 'F', 'D'};
    // A record is a 158-byte fixed part followed by 12 bytes per line (energy, emission and
    // uncertainty as little-endian floats). The untouched bytes stay zero.
    std::vector<std::uint8_t> record(158 + 12, 0);
    auto put = [&](std::size_t at, std::vector<std::uint8_t> bytes) {
        std::copy(bytes.begin(), bytes.end(), record.begin() + static_cast<long>(at));
    };
    put(0, {'K', '-', '4', '0', ' ', ' ', ' ', ' '});
    put(8, {'P', 'o', 't', 'a', 's', 's', 'i', 'u', 'm'});
    put(56, {'D', 'D', 'E', 'P'});
    put(86, {0x00, 0x00, 0x00, 0x40});  // 2.0
    put(90, {0x01, 0x00});
    put(92, {'Y', 'Y'});
    put(94, {0x00, 0x00, 0x00, 0x3F});   // 0.5
    put(102, {0x00, 0x00, 0x80, 0x3F});  // 1.0
    put(106, {0x01, 0x00, 0x00, 0x00});
    put(110, {'A', 'r', '-', '4', '0'});
    put(118, {0x00, 0x00, 0x00, 0x40});
    put(122, {0x04, 0x00, 0x00, 0x00});
    put(126 + 5, {0x77});
    put(158, {0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x80, 0x3E});
    golden.insert(golden.end(), record.begin(), record.end());
    // After the last record come three bytes and the marker again. The no-trailer case shows
    // reading does not need the final marker.
    golden.insert(golden.end(), {0x09, 0x09, 0x00, 'F', 'F', 'F', 'F', 'D'});

    EXPECT_EQ(testing::Bytes(lib), golden);
}

TEST(LibraryCodec, CurrentVersionRoundTripsEveryField) {
    const NuclideLibrary lib = testing::TwoNuclideLibrary();
    const auto decoded = DecodeAll(testing::Bytes(lib));
    ASSERT_EQ(decoded.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        // Every field, padding and reserved bytes included, must compare equal after encoding and
        // decoding.
        EXPECT_EQ(decoded[i].record, lib.records[i]);
        const auto lines = LinesOf(lib, i);
        ASSERT_EQ(decoded[i].lines.size(), lines.size());
        for (std::size_t k = 0; k < lines.size(); ++k)
            EXPECT_EQ(decoded[i].lines[k],
                      (StagedLine{lines[k].energy, lines[k].emission, lines[k].uncertainty}));
    }
}

TEST(LibraryCodec, OlderVersionsReadWithDefaultsForMissingFields) {
    const std::vector<OldRecord> records = {
        {"CS-137", "Caesium", "NNDC", 30.17f, 'Y', 661.66f, {{661.66f, 0.851f, 0.002f}}},
        {"I-131",
         "Iodine",
         "NNDC",
         8.02f,
         'D',
         0.0f,
         {{364.49f, 0.815f, 0.008f}, {636.99f, 0.0716f, 0.001f}}},
    };
    for (const auto version : {LibraryVersion::Older, LibraryVersion::Oldest}) {
        SCOPED_TRACE(version == LibraryVersion::Older ? "FFFFFFFE" : "FFFFFFFF");
        const auto decoded = DecodeAll(OldLibraryBytes(version, records));
        ASSERT_EQ(decoded.size(), 2u);
        const NuclideRecord& cs = decoded[0].record;
        // Names come back blank-padded to eight characters.
        EXPECT_EQ(cs.name.str(), "CS-137  ");
        EXPECT_EQ(cs.description.str(), "Caesium");
        EXPECT_FLOAT_EQ(cs.halfLife, 30.17f);
        EXPECT_EQ(cs.halfLifeUnit, 'Y');
        EXPECT_FLOAT_EQ(cs.principalEnergy, 661.66f);
        // The name in the principal energy field means "no principal energy".
        EXPECT_EQ(decoded[1].record.principalEnergy, 0.0f);
        EXPECT_EQ(cs.halfLifeUncert, 0.0f);
        EXPECT_EQ(cs.hasParent, 0);
        EXPECT_TRUE(cs.parentName.empty());
        EXPECT_EQ(cs.categories, 0u);
        EXPECT_EQ(cs.reserved, (std::array<std::uint8_t, 32>{}));
        ASSERT_EQ(decoded[1].lines.size(), 2u);
        EXPECT_FLOAT_EQ(decoded[1].lines[1].energy, 636.99f);
        EXPECT_FLOAT_EQ(decoded[1].lines[1].emission, 0.0716f);
        // The Oldest layout has no data source, read as 30 blanks, and no line uncertainties, read
        // as 0. Both old layouts leave the later fields zero.
        if (version == LibraryVersion::Older) {
            EXPECT_EQ(cs.dataSource.str(), "NNDC");
            EXPECT_FLOAT_EQ(decoded[1].lines[1].uncertainty, 0.001f);
        } else {
            EXPECT_EQ(cs.dataSource.str(), std::string(30, ' '));
            EXPECT_EQ(decoded[1].lines[1].uncertainty, 0.0f);
        }
    }
}

// An old file saved again loads back with the same names, half-lives and
// lines, in the current version.
TEST(LibraryCodec, OldestVersionSavedAgainKeepsItsNuclides) {
    const auto old = DecodeAll(OldLibraryBytes(
        LibraryVersion::Oldest, {{"NA-22", "", "", 2.6f, 'Y', 1274.5f, {{1274.5f, 0.9994f, 0}}},
                                 {"BE-7", "", "", 53.2f, 'D', 0.0f, {{477.6f, 0.1044f, 0}}}}));
    NuclideLibrary lib;
    for (const auto& d : old) AppendNuclide(lib, d.record, d.lines);
    const auto bytes = testing::Bytes(lib);
    // Re-encoding writes the current marker, whatever version the records came from.
    EXPECT_EQ(LibraryVersionOf(bytes), LibraryVersion::Current);
    const auto again = DecodeAll(bytes);
    ASSERT_EQ(again.size(), old.size());
    for (std::size_t i = 0; i < old.size(); ++i) {
        EXPECT_EQ(again[i].record, old[i].record);
        EXPECT_EQ(again[i].lines, old[i].lines);
    }
}

TEST(LibraryCodec, NamesAreWrittenBlankPaddedWithoutTerminator) {
    NuclideLibrary lib;
    NuclideRecord rec;
    rec.name.set("Co-58");  // held without padding, as a caller might
    testing::Add(lib, rec, {});
    const auto bytes = testing::Bytes(lib);
    // A name held unpadded is written blank-padded to eight bytes with no NUL, and it reads back
    // padded.
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "Co-58   ");
    EXPECT_EQ(DecodeAll(bytes).at(0).record.name.str(), "Co-58   ");
}

// Text fields that fill their width have no NUL in the file; they read back
// whole and write back unchanged.
TEST(LibraryCodec, FullWidthTextFieldsRoundTrip) {
    NuclideLibrary lib;
    NuclideRecord rec = testing::Nuclide("Ag-110m", 249.8f, 'D');
    rec.description.set(std::string(48, 'd'));
    rec.dataSource.set(std::string(30, 's'));
    rec.hasParent = 1;
    rec.parentName.setUnterminated("ParentXY");
    testing::Add(lib, rec, {{657.76f, 0.9438f, 0.0008f}});
    const auto bytes = testing::Bytes(lib);
    // These are the last bytes of the 48-byte description and the 30-byte data source, proving
    // both fields fill their width.
    EXPECT_EQ(bytes[8 + 8 + 47], 'd');
    EXPECT_EQ(bytes[8 + 56 + 29], 's');
    const auto decoded = DecodeAll(bytes);
    ASSERT_EQ(decoded.size(), 1u);
    EXPECT_EQ(decoded[0].record.description.str(), std::string(48, 'd'));
    EXPECT_EQ(decoded[0].record.dataSource.str(), std::string(30, 's'));
    EXPECT_EQ(decoded[0].record.parentName.str(), "ParentXY");
    NuclideLibrary again;
    AppendNuclide(again, decoded[0].record, decoded[0].lines);
    EXPECT_EQ(testing::Bytes(again), bytes);
}

TEST(LibraryCodec, UnknownMarkersAreRecognised) {
    for (const std::string marker : {"FFFFFFFC", "FFFFFFF", "ffffffff", "", "MZ\x90\x00xxxx"}) {
        SCOPED_TRACE(marker);
        const std::vector<std::uint8_t> bytes(marker.begin(), marker.end());
        EXPECT_FALSE(LibraryVersionOf(bytes).has_value());
    }
}

TEST(LibraryCodec, DamagedRecordsAreReportedNotRead) {
    const auto good = testing::Bytes(testing::TwoNuclideLibrary());
    // The second record starts after the 8-byte marker, the first record's 158-byte fixed part and
    // its two 12-byte lines.
    const std::size_t second = 8 + 158 + 24;  // offset of the second record

    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::size_t delivered;
        RecordRead last;
    };
    auto withCount = [&](std::int16_t n) {
        auto b = good;
        // The line count is a little-endian 16-bit integer at offset 90 of a record.
        b[second + 90] = static_cast<std::uint8_t>(n & 0xFF);
        b[second + 91] = static_cast<std::uint8_t>((n >> 8) & 0xFF);
        return b;
    };
    auto cut = [&](std::size_t size) { return std::vector(good.begin(), good.begin() + size); };
    // More than 200 lines or a negative count is BadLineCount, while 200 with too few bytes is
    // Truncated. A remainder shorter than a name and description (40 < 56 bytes) reads as a plain
    // End. In every damaged case the first record is still delivered.
    const std::vector<Case> cases = {
        {"whole file", good, 2, RecordRead::End},
        {"no trailer", cut(good.size() - 8), 2, RecordRead::End},
        {"201 lines declared", withCount(201), 1, RecordRead::BadLineCount},
        {"negative line count", withCount(-3), 1, RecordRead::BadLineCount},
        {"200 lines declared, file too short", withCount(200), 1, RecordRead::Truncated},
        {"fixed part cut short", cut(second + 100), 1, RecordRead::Truncated},
        {"lines cut short", cut(second + 158 + 6), 1, RecordRead::Truncated},
        {"less than a name and description", cut(second + 40), 1, RecordRead::End},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordRead last = RecordRead::Delivered;
        EXPECT_EQ(DecodeAll(c.bytes, &last).size(), c.delivered);
        EXPECT_EQ(last, c.last);
    }
}

TEST(LibraryCodec, MoreThan200LinesCannotBeWritten) {
    NuclideLibrary lib = testing::TwoNuclideLibrary();
    std::vector<StagedLine> many(201, StagedLine{100.0f, 0.01f, 0.0f});
    AppendNuclide(lib, testing::Nuclide("Big", 1.0f, 'D'), many);
    int bad = -1;
    EXPECT_FALSE(EncodeLibraryFile(lib, &bad).has_value());
    // bad receives the 0-based index of the record that has too many lines: the third, after the
    // two of TwoNuclideLibrary.
    EXPECT_EQ(bad, 2);
}

}  // namespace
}  // namespace corvalites
