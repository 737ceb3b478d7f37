// Omnigam library listings ("*.LIS"):
//
//  CO-60      T1/2 = 5.2711 Y      '-' as third or fourth character; the name
//                                  from the second character; the half-life
//                                  after '=', its unit the first character
//                                  after the blank that follows the number
//    Energy      Intensity        a line containing "energy" starts the lines
//    1173.228    99.85            energy keV, emission in %, each line
//    1332.492    99.9826          shorter than 35 characters
//
// The lines end at a line of 35 characters or more or at the next nuclide.

#include "nuclides/listing_import.h"
#include "platform/file_io.h"

namespace corvalites {
namespace {

constexpr int kOmnigamNuclideLimit = 398;
constexpr std::size_t kLineWidthLimit = 35;

// The half-life and unit after '=' in the line; false when there is none.
bool ReadHalfLife(const std::string& line, ImportedNuclide& nuclide) {
    const auto equals = line.find('=');
    if (equals == std::string::npos) return false;
    std::size_t end = 0;
    const auto value = NumberAt(line, equals + 1, &end);
    if (!value) return false;
    nuclide.halfLife = *value;
    std::size_t blank = line.find(' ', end);
    while (blank != std::string::npos && blank < line.size() && line[blank] == ' ') ++blank;
    nuclide.unit = blank != std::string::npos && blank < line.size() ? line[blank] : '\0';
    return true;
}

}  // namespace

ImportedListing ParseOmnigamListing(std::string_view text) {
    const std::vector<std::string> lines = SplitTextLines(text);
    ListingCollector collector(kOmnigamNuclideLimit);
    std::size_t i = 0;
    while (i < lines.size() && !collector.full()) {
        if (!StartsDashedNuclide(lines[i])) {
            ++i;
            continue;
        }
        ImportedNuclide nuclide;
        nuclide.name = NameFrom(lines[i], 1);
        bool haveHalfLife = false;
        bool inLines = false;
        const std::size_t start = i;
        for (; i < lines.size(); ++i) {
            const std::string& line = lines[i];
            if (i != start && StartsDashedNuclide(line)) break;
            if (!inLines) {
                if (!haveHalfLife) haveHalfLife = ReadHalfLife(line, nuclide);
                if (ToLowerAscii(line).find("energy") != std::string::npos) inLines = true;
                continue;
            }
            if (line.size() >= kLineWidthLimit) break;
            double energy = 0.0;
            double percent = 0.0;
            if (ReadTwoNumbers(line, energy, percent))
                nuclide.lines.push_back(
                    {static_cast<float>(energy), static_cast<float>(0.01 * percent), 0.0f});
        }
        collector.Add(std::move(nuclide));
    }
    return collector.Finish();
}

}  // namespace corvalites
