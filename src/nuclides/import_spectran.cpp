// Spectran library listings ("*.WRI"):
//
//    CS-137                   a line with '-' as third or fourth character;
//    30.08 Y                  the name follows the first character
//    Energy   Yield           the half-life line, then one line passed over
//    661.657  0.8510          energy keV and emission probability (a fraction)
//                             a line shorter than 3 characters ends the nuclide
//
// The half-life unit is the first letter after the number (S, M, H, D or Y,
// or a word starting with one); without one the half-life is in days.

#include "nuclides/listing_import.h"

namespace corvalites {
namespace {

constexpr int kSpectranNuclideLimit = 398;

char UnitAfter(const std::string& line, std::size_t end) {
    for (std::size_t i = end; i < line.size(); ++i) {
        const char c = line[i];
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return c;
    }
    return 'D';
}

}  // namespace

ImportedListing ParseSpectranListing(std::string_view text) {
    const std::vector<std::string> lines = SplitTextLines(text);
    ListingCollector collector(kSpectranNuclideLimit);
    std::size_t i = 0;
    while (i < lines.size() && !collector.full()) {
        if (!StartsDashedNuclide(lines[i])) {
            ++i;
            continue;
        }
        ImportedNuclide nuclide;
        nuclide.name = NameFrom(lines[i], 1);
        if (i + 1 >= lines.size()) break;
        std::size_t end = 0;
        const auto halfLife = FirstNumber(lines[i + 1], &end);
        nuclide.halfLife = halfLife.value_or(0.0);
        nuclide.unit = halfLife ? UnitAfter(lines[i + 1], end) : 'D';
        i += 3;
        for (; i < lines.size() && lines[i].size() >= 3; ++i) {
            if (StartsDashedNuclide(lines[i])) break;
            double energy = 0.0;
            double emission = 0.0;
            if (ReadTwoNumbers(lines[i], energy, emission))
                nuclide.lines.push_back(
                    {static_cast<float>(energy), static_cast<float>(emission), 0.0f});
        }
        collector.Add(std::move(nuclide));
    }
    return collector.Finish();
}

}  // namespace corvalites
