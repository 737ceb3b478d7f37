#pragma once
// The nuclide library in memory: the nuclides the analysis may report, each
// with its half-life and gamma lines, and the staging record through which
// single nuclides are read and edited.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fixed_text.h"

namespace corvalites {

inline constexpr int kLibraryNuclideRoom = 500;
inline constexpr int kLibraryLineRoom = 16384;
// Loading stops short of the room, as the editor needs a little to work in.
inline constexpr int kLoadNuclideLimit = 498;
inline constexpr int kLoadLineLimit = 16382;
// The staging buffer holds one nuclide's lines; the editor and the importers
// stop at one less.
inline constexpr int kStagedLineRoom = 200;
inline constexpr int kEditableLineLimit = 199;
// A name is 8 characters: up to 7 of name and blanks; the eighth carries the
// report flag during an analysis.
inline constexpr std::size_t kNuclideNameSize = 8;

// Category flags of a nuclide.
enum NuclideCategory : std::uint32_t {
    kActivationProduct = 1,
    kFissionProduct = 2,
    kNaturallyOccurring = 4,
};

// One gamma line. Emission probability and its uncertainty are fractions.
struct GammaLine {
    float energy = 0.0f;
    float emission = 0.0f;
    float uncertainty = 0.0f;
    std::int32_t nuclide = 0;  // index of the owning record
    friend bool operator==(const GammaLine&, const GammaLine&) = default;
};

// A line of the staging buffer (no owner: it belongs to the staged nuclide).
struct StagedLine {
    float energy = 0.0f;
    float emission = 0.0f;
    float uncertainty = 0.0f;
    friend bool operator==(const StagedLine&, const StagedLine&) = default;
};

struct NuclideRecord {
    FixedText<kNuclideNameSize + 1> name;  // blank-padded to 8
    char halfLifeUnit = '\0';              // 'M', 'H', 'D' or 'Y'
    FixedText<49> description;
    FixedText<31> dataSource;
    std::array<std::uint8_t, 32> reserved{};  // carried unchanged
    float halfLife = 0.0f;                    // in halfLifeUnit
    float halfLifeUncert = 0.0f;
    float principalEnergy = 0.0f;  // keV, 0 = none
    std::int32_t hasParent = 0;
    FixedText<8> parentName;
    float parentHalfLife = 0.0f;  // minutes
    std::uint32_t categories = 0;
    friend bool operator==(const NuclideRecord&, const NuclideRecord&) = default;
};

struct NuclideLibrary {
    std::vector<NuclideRecord> records;
    // Lines of one nuclide are contiguous, in nuclide order.
    std::vector<GammaLine> lines;
    std::string name;  // file name without directory, ".lib"
    bool modified = false;

    NuclideRecord staging;
    std::vector<StagedLine> stagedLines;

    int nuclideCount() const { return static_cast<int>(records.size()); }
    int lineCount() const { return static_cast<int>(lines.size()); }
};

// The first 8 characters of a name, padded with blanks.
std::string PaddedName(std::string_view name);
void SetNuclideName(NuclideRecord& record, std::string_view name);
// The name without its padding, for messages.
std::string DisplayName(const NuclideRecord& record);

// Zeroes the records, the lines and the counts; the name stays.
void ClearLibrary(NuclideLibrary& library);

// The contiguous run of lines owned by nuclide `index` (empty when none).
std::span<GammaLine> LinesOf(NuclideLibrary& library, int index);
std::span<const GammaLine> LinesOf(const NuclideLibrary& library, int index);

// Appends a nuclide with its lines at the end of the library, without limits:
// callers check the room first.
void AppendNuclide(NuclideLibrary& library, const NuclideRecord& record,
                   std::span<const StagedLine> lines);

// Index of the first nuclide with this name (blank-padded, compared
// exactly), or -1.
int FindNuclide(const NuclideLibrary& library, std::string_view name);

// Puts each nuclide's lines in ascending energy (a stable sort: equal
// energies keep their order). Nuclides keep their order.
void SortLinesByEnergy(NuclideLibrary& library);

}  // namespace corvalites
