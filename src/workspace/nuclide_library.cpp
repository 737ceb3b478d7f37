/*
 * Holds the library as a records vector and one lines vector, in which each record's lines form a
 * consecutive run tagged with the record's index. AppendNuclide builds those runs, LinesOf finds
 * one by its index, and SortLinesByEnergy reorders within runs only, so the runs stay contiguous.
 */
#include "workspace/nuclide_library.h"

#include <algorithm>

#include "platform/text_trim.h"

namespace corvalites {

std::string PaddedName(std::string_view name) {
    // Example: "Co60" gains four blanks; a 10-character name keeps its first 8.
    std::string padded(name.substr(0, std::min(name.size(), kNuclideNameSize)));
    padded.resize(kNuclideNameSize, ' ');
    return padded;
}

void SetNuclideName(NuclideRecord& record, std::string_view name) {
    record.name.set(PaddedName(name));
}

std::string DisplayName(const NuclideRecord& record) {
    return std::string(TrimEnd(record.name.str(), " "));
}

void ClearLibrary(NuclideLibrary& library) {
    // The name, modified flag and staging record stay as they were.
    library.records.clear();
    library.lines.clear();
}

namespace {

template <typename Lines>
auto RunOf(Lines& lines, int index) {
    // With no line for the index, both iterators are the end and the span is empty.
    const auto first = std::find_if(lines.begin(), lines.end(),
                                    [index](const GammaLine& l) { return l.nuclide == index; });
    const auto last = std::find_if(first, lines.end(),
                                   [index](const GammaLine& l) { return l.nuclide != index; });
    return std::span(first, last);
}

}  // namespace

std::span<GammaLine> LinesOf(NuclideLibrary& library, int index) {
    return RunOf(library.lines, index);
}

std::span<const GammaLine> LinesOf(const NuclideLibrary& library, int index) {
    return RunOf(library.lines, index);
}

void AppendNuclide(NuclideLibrary& library, const NuclideRecord& record,
                   std::span<const StagedLine> lines) {
    // Taken before the push, so it is the new record's index.
    const auto index = static_cast<std::int32_t>(library.records.size());
    library.records.push_back(record);
    for (const StagedLine& line : lines)
        library.lines.push_back({line.energy, line.emission, line.uncertainty, index});
}

int FindNuclide(const NuclideLibrary& library, std::string_view name) {
    const std::string wanted = PaddedName(name);
    // Both sides are padded and cut to 8, so "Cs137" finds "Cs137   "; the eighth character is
    // compared too.
    for (std::size_t i = 0; i < library.records.size(); ++i)
        if (PaddedName(library.records[i].name.str()) == wanted) return static_cast<int>(i);
    return -1;
}

void SortLinesByEnergy(NuclideLibrary& library) {
    for (int i = 0; i < library.nuclideCount(); ++i) {
        // A run's bounds do not move when it is sorted, so the runs stay contiguous.
        auto run = LinesOf(library, i);
        std::stable_sort(run.begin(), run.end(), [](const GammaLine& a, const GammaLine& b) {
            return a.energy < b.energy;
        });
    }
}

}  // namespace corvalites
