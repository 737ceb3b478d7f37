/*
 * Builds test libraries in memory and as file bytes. Nuclide and Add assemble records through the
 * workspace's own AppendNuclide, TwoNuclideLibrary gives a two-record library with every current
 * field filled, and Bytes encodes any library in the current file version. OldLibraryBytes lays
 * out the two older versions by hand at fixed offsets, so loaders can be checked against files the
 * program no longer writes. PutLibrary drops any byte vector into a fixture's LIBRARIES folder,
 * which is where the load and save tests look.
 */
#pragma once
// Small libraries built in the tests, and writers of the two older file
// versions (the program itself only writes the current one).

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/byte_cursor.h"
#include "support/shell_fixture.h"
#include "support/temp_dir.h"
#include "workspace/library_codec.h"
#include "workspace/nuclide_library.h"

namespace corvalites::testing {

// Only the name, the half-life and its unit are set; every other field keeps what a
// default-constructed NuclideRecord holds, so tests fill the rest themselves.
inline NuclideRecord Nuclide(const std::string& name, float halfLife, char unit) {
    NuclideRecord rec;
    SetNuclideName(rec, name);
    rec.halfLife = halfLife;
    rec.halfLifeUnit = unit;
    return rec;
}

// The braced list is copied into a vector because AppendNuclide takes one. Each StagedLine reads
// as {energy, emission, uncertainty}, which the writer below and the listing test both show.
inline void Add(NuclideLibrary& lib, const NuclideRecord& rec,
                std::initializer_list<StagedLine> lines) {
    AppendNuclide(lib, rec, std::vector<StagedLine>(lines));
}

// Co-60 and Cs-137 with every field of the current version filled.
inline NuclideLibrary TwoNuclideLibrary() {
    NuclideLibrary lib;
    lib.name = "two.lib";
    NuclideRecord co = Nuclide("Co-60", 5.2711f, 'Y');
    co.description.set("Cobalt-60");
    co.dataSource.set("DDEP 2006");
    co.halfLifeUncert = 0.0008f;
    co.principalEnergy = 1332.492f;
    co.categories = kActivationProduct;
    // Both ends of the reserved area are non-zero, so byte-for-byte comparisons of saved files
    // also cover the reserved bytes.
    co.reserved[0] = 0xAB;
    co.reserved[31] = 0xCD;
    Add(lib, co, {{1173.228f, 0.9985f, 0.0003f}, {1332.492f, 0.999826f, 0.000006f}});
    // The variable is named cs but holds Ba-137m; Cs-137 appears only as its parent.
    NuclideRecord cs = Nuclide("Ba-137m", 2.552f, 'M');
    cs.description.set("Barium-137m");
    cs.hasParent = 1;
    cs.parentName.set("Cs-137");
    cs.parentHalfLife = 15868213.0f;
    cs.categories = kFissionProduct;
    Add(lib, cs, {{661.657f, 0.8999f, 0.002f}});
    return lib;
}

inline std::vector<std::uint8_t> Bytes(const NuclideLibrary& lib) {
    return EncodeLibraryFile(lib).value();
}

// One record of an older version. `principal` of 0 writes the name into the
// principal energy field, as old editors did.
struct OldRecord {
    std::string name;
    std::string description;
    std::string dataSource;
    float halfLife = 0.0f;
    char unit = 'D';
    float principal = 0.0f;
    std::vector<StagedLine> lines;
};

inline std::vector<std::uint8_t> OldLibraryBytes(LibraryVersion version,
                                                 const std::vector<OldRecord>& records) {
    // Oldest records have 72 fixed bytes: 8 of name and 48 of description, then from offset 56 the
    // half-life, the line count, two unit bytes and an 8-byte principal field. Their lines are 8
    // bytes of energy and emission. The other version inserts 30 bytes of data source, which moves
    // that block to 86 for 102 fixed bytes, and adds an uncertainty to make 12-byte lines.
    const bool oldest = version == LibraryVersion::Oldest;
    std::vector<std::uint8_t> out;
    // The two versions differ in this leading 8-character marker and in the record layout below.
    const std::string marker = oldest ? "FFFFFFFF" : "FFFFFFFE";
    out.insert(out.end(), marker.begin(), marker.end());
    for (const OldRecord& r : records) {
        const std::size_t fixed = oldest ? 72 : 102;
        const std::size_t lineSize = oldest ? 8 : 12;
        // The record is zero-filled, so text shorter than its field and every untouched byte read
        // as 0. The description is cut at 48 bytes and the data source at 30.
        std::vector<std::uint8_t> rec(fixed + lineSize * r.lines.size(), 0);
        ByteWriter w(rec);
        const std::string name = PaddedName(r.name);
        // All 8 characters of PaddedName's result are read, so it must give at least 8, and
        // anything past the eighth is dropped.
        for (std::size_t i = 0; i < 8; ++i) w.u8(i, static_cast<std::uint8_t>(name[i]));
        for (std::size_t i = 0; i < r.description.size() && i < 48; ++i)
            w.u8(8 + i, static_cast<std::uint8_t>(r.description[i]));
        std::size_t at = 56;
        if (!oldest) {
            for (std::size_t i = 0; i < r.dataSource.size() && i < 30; ++i)
                w.u8(56 + i, static_cast<std::uint8_t>(r.dataSource[i]));
            at = 86;
        }
        w.f32(at, r.halfLife);
        // The line count is a 16-bit field, and the same unit byte is written at both at+6 and
        // at+7.
        w.i16(at + 4, static_cast<std::int16_t>(r.lines.size()));
        w.u8(at + 6, static_cast<std::uint8_t>(r.unit));
        w.u8(at + 7, static_cast<std::uint8_t>(r.unit));
        // With principal 0, the 8 name bytes fill the whole principal field. In the oldest layout
        // that is offsets 64 to 71, e.g. "CO-60" padded.
        if (r.principal == 0.0f) {
            for (std::size_t i = 0; i < 8; ++i)
                w.u8(at + 8 + i, static_cast<std::uint8_t>(name[i]));
        } else {
            w.f32(at + 8, r.principal);
            w.f32(at + 12, 123.0f);  // the rest of the field is not read
        }
        for (std::size_t k = 0; k < r.lines.size(); ++k) {
            // Lines follow the fixed part back to back. In the oldest layout line k starts at 72 +
            // 8k, in the other at 102 + 12k.
            const std::size_t p = fixed + k * lineSize;
            w.f32(p, r.lines[k].energy);
            w.f32(p + 4, r.lines[k].emission);
            if (!oldest) w.f32(p + 8, r.lines[k].uncertainty);
        }
        out.insert(out.end(), rec.begin(), rec.end());
    }
    // kLibraryTrailer closes the file after the last record, and is still written when records is
    // empty.
    out.insert(out.end(), kLibraryTrailer.begin(), kLibraryTrailer.end());
    return out;
}

// A library file in the fixture's LIBRARIES folder.
inline void PutLibrary(ShellFixture& f, const std::string& name,
                       const std::vector<std::uint8_t>& bytes) {
    WriteBytes(f.ws.librariesDir() / name, bytes);
}

}  // namespace corvalites::testing
