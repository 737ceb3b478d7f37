/*
 * Converts between the bytes of a nuclide library file and in-memory records, in the three layouts
 * the header describes. LibraryVersionOf reads the marker. DecodeNuclideRecord is then called
 * repeatedly, first just past the marker and then at the offset it returned last, until it stops
 * delivering. Each call checks the sizes and the line count before it reads any field.
 * EncodeLibraryFile always writes the current layout and ends with the trailer, which decoding
 * finds too short to be a record.
 */
#include "workspace/library_codec.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/byte_cursor.h"

namespace corvalites {
namespace {

// Every layout starts with name (8) and description (48); fewer bytes than this left means the
// records have ended.
constexpr std::size_t kNameAndDescription = 56;
// Older fixed part: 56 + data source 30 + half-life 4 + count 2 + two unit bytes + principal
// energy field 8 = 102.
constexpr std::size_t kOlderFixedSize = 102;
// Oldest fixed part: 56 + half-life 4 + count 2 + unit 1 + ignored 1 + principal energy field 8 =
// 72.
constexpr std::size_t kOldestFixedSize = 72;

std::size_t FixedSize(LibraryVersion v) {
    switch (v) {
        case LibraryVersion::Current:
            return kCurrentFixedSize;
        case LibraryVersion::Older:
            return kOlderFixedSize;
        case LibraryVersion::Oldest:
            return kOldestFixedSize;
    }
    return kCurrentFixedSize;
}

std::size_t LineSize(LibraryVersion v) {
    // Oldest lines carry energy and emission only, 2 floats.
    return v == LibraryVersion::Oldest ? 8 : 12;
}

template <std::size_t N>
void ReadText(ByteReader& r, std::size_t at, std::size_t width, FixedText<N>& out) {
    out.clear();
    for (std::size_t i = 0; i < width && i < N; ++i) out.bytes[i] = static_cast<char>(r.u8(at + i));
}

template <std::size_t N>
void WriteText(ByteWriter& w, std::size_t at, std::size_t width, const FixedText<N>& text) {
    // Always writes exactly `width` bytes, zero-filled past the buffer, so later fields keep their
    // offsets.
    for (std::size_t i = 0; i < width; ++i)
        w.u8(at + i, i < N ? static_cast<std::uint8_t>(text.bytes[i]) : 0);
}

// Text up to the first NUL within `width` bytes.
std::string TextAt(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t width) {
    std::string text;
    for (std::size_t i = 0; i < width && bytes[at + i] != 0; ++i)
        text.push_back(static_cast<char>(bytes[at + i]));
    return text;
}

}  // namespace

std::optional<LibraryVersion> LibraryVersionOf(std::span<const std::uint8_t> file) {
    if (file.size() < kLibraryMarkerSize) return std::nullopt;
    const std::string marker(file.begin(), file.begin() + kLibraryMarkerSize);
    if (marker == "FFFFFFFD") return LibraryVersion::Current;
    if (marker == "FFFFFFFE") return LibraryVersion::Older;
    if (marker == "FFFFFFFF") return LibraryVersion::Oldest;
    return std::nullopt;
}

RecordResult DecodeNuclideRecord(std::span<const std::uint8_t> file, std::size_t at,
                                 LibraryVersion version, DecodedNuclide& out) {
    RecordResult result;
    // This also keeps `file.size() - at` from wrapping when `at` is past the end; failing it
    // leaves status End, which stops the walk at the trailer.
    if (at > file.size() || file.size() - at < kNameAndDescription) return result;
    const std::size_t fixed = FixedSize(version);
    // There is room for the name and description but not for the whole fixed part, so this is a
    // cut record, not the end.
    if (file.size() - at < fixed) {
        result.status = RecordRead::Truncated;
        return result;
    }
    const auto record = file.subspan(at);
    ByteReader r(record);
    // The count follows the half-life: 56 + 4 = 60 in the oldest layout, 56 + 30 + 4 = 90
    // otherwise.
    const std::size_t countAt = version == LibraryVersion::Oldest ? 60 : 90;
    result.declaredLines = r.i16(countAt);
    // Checked before any sizing, so a damaged count never drives the resize below.
    if (result.declaredLines < 0 || result.declaredLines > kStagedLineRoom) {
        result.status = RecordRead::BadLineCount;
        return result;
    }
    const auto n = static_cast<std::size_t>(result.declaredLines);
    const std::size_t lineSize = LineSize(version);
    // Example: a current record with n = 3 needs 158 + 36 = 194 bytes from `at`, and `next`
    // becomes `at` + 194.
    if (record.size() - fixed < n * lineSize) {
        result.status = RecordRead::Truncated;
        return result;
    }

    // A fresh value, so fields an older layout lacks keep their defaults and `out` is untouched on
    // failure.
    DecodedNuclide d;
    NuclideRecord& rec = d.record;
    ReadText(r, 0, 8, rec.name);
    ReadText(r, 8, 48, rec.description);
    if (version == LibraryVersion::Current) {
        ReadText(r, 56, 30, rec.dataSource);
        rec.halfLife = r.f32(86);
        rec.halfLifeUnit = static_cast<char>(r.u8(92));
        rec.principalEnergy = r.f32(94);
        // Read from 102; bytes 98 to 101 are skipped.
        rec.halfLifeUncert = r.f32(102);
        rec.hasParent = r.i32(106);
        ReadText(r, 110, 8, rec.parentName);
        rec.parentHalfLife = r.f32(118);
        rec.categories = r.u32(122);
        for (std::size_t i = 0; i < rec.reserved.size(); ++i) rec.reserved[i] = r.u8(126 + i);
    } else {
        std::size_t principalAt = 0;
        if (version == LibraryVersion::Older) {
            ReadText(r, 56, 30, rec.dataSource);
            rec.halfLife = r.f32(86);
            rec.halfLifeUnit = static_cast<char>(r.u8(92));
            principalAt = 94;
        } else {
            rec.dataSource.set(std::string(30, ' '));
            rec.halfLife = r.f32(56);
            rec.halfLifeUnit = static_cast<char>(r.u8(62));
            principalAt = 64;
        }
        // Old editors wrote the name into the principal energy field when
        // there was none.
        const bool holdsName = TextAt(record, principalAt, 8) == TextAt(record, 0, 8);
        rec.principalEnergy = holdsName ? 0.0f : r.f32(principalAt);
    }
    d.lines.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t p = fixed + i * lineSize;
        d.lines[i].energy = r.f32(p);
        d.lines[i].emission = r.f32(p + 4);
        d.lines[i].uncertainty = version == LibraryVersion::Oldest ? 0.0f : r.f32(p + 8);
    }
    // Any read the reader could not satisfy makes the whole record count as cut.
    if (!r.ok()) {
        result.status = RecordRead::Truncated;
        return result;
    }
    out = std::move(d);
    result.status = RecordRead::Delivered;
    result.next = at + fixed + n * lineSize;
    return result;
}

std::optional<std::vector<std::uint8_t>> EncodeLibraryFile(const NuclideLibrary& library,
                                                           int* badNuclide) {
    std::vector<std::uint8_t> out = {'F', 'F', 'F', 'F', 'F', 'F', 'F', 'D'};
    for (int i = 0; i < library.nuclideCount(); ++i) {
        const auto lines = LinesOf(library, i);
        // Matches the decoder's limit, so every record written reads back, and keeps the count
        // within the int16 at 90.
        if (lines.size() > static_cast<std::size_t>(kStagedLineRoom)) {
            if (badNuclide) *badNuclide = i;
            return std::nullopt;
        }
        const NuclideRecord& rec = library.records[static_cast<std::size_t>(i)];
        // Zero-filled, so the unwritten bytes 98 to 101 come out zero.
        std::vector<std::uint8_t> bytes(kCurrentFixedSize + 12 * lines.size(), 0);
        ByteWriter w(bytes);
        // Exactly 8 bytes, blank-padded with no NUL.
        const std::string name = PaddedName(rec.name.str());
        for (std::size_t k = 0; k < kNuclideNameSize; ++k)
            w.u8(k, static_cast<std::uint8_t>(name[k]));
        WriteText(w, 8, 48, rec.description);
        WriteText(w, 56, 30, rec.dataSource);
        w.f32(86, rec.halfLife);
        w.i16(90, static_cast<std::int16_t>(lines.size()));
        w.u8(92, static_cast<std::uint8_t>(rec.halfLifeUnit));
        w.u8(93, static_cast<std::uint8_t>(rec.halfLifeUnit));
        w.f32(94, rec.principalEnergy);
        w.f32(102, rec.halfLifeUncert);
        w.i32(106, rec.hasParent);
        WriteText(w, 110, 8, rec.parentName);
        w.f32(118, rec.parentHalfLife);
        w.u32(122, rec.categories);
        for (std::size_t k = 0; k < rec.reserved.size(); ++k) w.u8(126 + k, rec.reserved[k]);
        for (std::size_t k = 0; k < lines.size(); ++k) {
            const std::size_t p = kCurrentFixedSize + 12 * k;
            w.f32(p, lines[k].energy);
            w.f32(p + 4, lines[k].emission);
            w.f32(p + 8, lines[k].uncertainty);
        }
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    // An empty library yields marker and trailer only, 16 bytes.
    out.insert(out.end(), kLibraryTrailer.begin(), kLibraryTrailer.end());
    return out;
}

}  // namespace corvalites
