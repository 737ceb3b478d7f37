#pragma once
// The nuclide library file: an 8-byte version marker, nuclide records one
// after the other to the end of the file (no count), and an 8-byte trailer.
//
// Record of the current version "FFFFFFFD" (offsets within the record):
//   0   8  name, blank-padded, no NUL
//   8  48  description
//  56  30  data source
//  86   4  half-life, float, in the record's unit
//  90   2  number of lines n, int16
//  92   1  half-life unit ('M', 'H', 'D', 'Y')
//  93   1  the unit again (ignored on reading)
//  94   4  principal energy, float keV
//  98   4  zero
// 102   4  half-life uncertainty, float, in the record's unit
// 106   4  has parent, int32
// 110   8  parent name
// 118   4  parent half-life, float minutes
// 122   4  category flags, uint32
// 126  32  reserved block
// 158 12n  lines: energy keV, emission probability, its uncertainty (floats)
//
// "FFFFFFFE": name 8, description 48, data source 30, half-life 4, n 2,
// unit 1, unit 1, principal energy field 8, then 12-byte lines.
// "FFFFFFFF": name 8, description 48, half-life 4, n 2, unit 1, ignored 1,
// principal energy field 8, then 8-byte lines (energy, emission).
// The 8-byte principal energy field of the older versions may hold the name
// again, meaning "no principal energy".

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "workspace/nuclide_library.h"

namespace corvalites {

enum class LibraryVersion { Current, Older, Oldest };

inline constexpr std::size_t kLibraryMarkerSize = 8;
inline constexpr std::size_t kCurrentFixedSize = 158;
inline constexpr std::array<std::uint8_t, 8> kLibraryTrailer = {0x09, 0x09, 0x00, 'F',
                                                                'F',  'F',  'F',  'D'};

// The version its marker names; nullopt for an unknown marker or a file
// shorter than the marker.
std::optional<LibraryVersion> LibraryVersionOf(std::span<const std::uint8_t> file);

struct DecodedNuclide {
    NuclideRecord record;
    std::vector<StagedLine> lines;
};

enum class RecordRead {
    Delivered,
    End,           // no room for a name and description: the trailer or nothing
    Truncated,     // a record cut short in its fixed part or its lines
    BadLineCount,  // a line count below 0 or above the staging buffer
};

struct RecordResult {
    RecordRead status = RecordRead::End;
    std::size_t next = 0;   // offset of the following record when delivered
    int declaredLines = 0;  // the count read from the record
};

// Decodes the record starting at `at`. `out` is only changed on delivery.
RecordResult DecodeNuclideRecord(std::span<const std::uint8_t> file, std::size_t at,
                                 LibraryVersion version, DecodedNuclide& out);

// The whole library in the current version, lines written in table order.
// nullopt when a nuclide has more lines than a record may hold; *badNuclide
// then names its index.
std::optional<std::vector<std::uint8_t>> EncodeLibraryFile(const NuclideLibrary& library,
                                                           int* badNuclide = nullptr);

}  // namespace corvalites
