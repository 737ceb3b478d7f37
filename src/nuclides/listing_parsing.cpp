/*
 * Supplies the character tests and name scanning used by the listing importers, and the collector
 * that vets each imported nuclide before appending it to the library being built. Add normalises
 * the half-life unit, drops unusable lines, sorts the rest by energy and checks the nuclide and
 * line-table bounds. Once a bound is hit, full_ stays set and every later Add returns at once, so
 * an importer can poll full() to stop reading. Finish moves the result out.
 */
#include "nuclides/listing_parsing.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "nuclides/half_life.h"
#include "numeric/text_numbers.h"

namespace corvalites {
namespace {

// Only space and tab count as blanks, so a name runs up to either of them.
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Plain ASCII ranges, with no dependence on the locale.
bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

bool StartsWithLetter(std::string_view text) {
    return !text.empty() && IsLetter(text[0]);
}

// Stops at the first blank, at the end of the line, or after kNuclideNameSize characters,
// whichever comes first; an `at` past the end gives an empty name.
std::string NameFrom(std::string_view line, std::size_t at) {
    std::string name;
    for (std::size_t i = at; i < line.size() && name.size() < kNuclideNameSize; ++i) {
        if (IsBlank(line[i])) break;
        name.push_back(line[i]);
    }
    return name;
}

bool StartsDashedNuclide(std::string_view line) {
    // The dash may sit at index 2 or 3: " I-131" has it at index 2 and " CO-60" at index 3, and in
    // both the name read from index 1 starts with a letter.
    const bool dash = (line.size() > 2 && line[2] == '-') || (line.size() > 3 && line[3] == '-');
    if (!dash) return false;
    // Names start with the element's symbol; a rule of dashes is no nuclide.
    return StartsWithLetter(NameFrom(line, 1));
}

void ListingCollector::Add(ImportedNuclide nuclide) {
    if (full_) return;
    const std::string shown = nuclide.name;
    if (nuclide.name.empty()) {
        result_.notes.push_back("A nuclide without a name was left out");
        return;
    }
    char unit = Upper(nuclide.unit);
    double halfLife = nuclide.halfLife;
    double halfLifeUncert = nuclide.halfLifeUncert;
    // A value in seconds and its uncertainty are both passed to HalfLifeToMinutes, and the unit
    // becomes 'M', so the record never holds 'S'.
    if (unit == 'S') {
        HalfLifeToMinutes(halfLife, 'S');
        HalfLifeToMinutes(halfLifeUncert, 'S');
        unit = 'M';
    }
    // An empty word marks an unknown unit, including the '\0' an importer leaves when it found
    // none.
    if (HalfLifeUnitWord(unit).empty()) {
        result_.notes.push_back(
            shown + " was left out: its half-life unit is missing or not S, M, H, D or Y");
        return;
    }
    NuclideLibrary& lib = result_.library;
    // The limit is checked before the lines are looked at, so reaching it drops this nuclide and,
    // through full_, every later one.
    if (lib.nuclideCount() >= nuclideLimit_) {
        result_.notes.push_back("The import stopped at " + std::to_string(nuclideLimit_) +
                                " nuclides");
        full_ = true;
        return;
    }

    std::vector<StagedLine> lines;
    for (const StagedLine& line : nuclide.lines) {
        // The negated comparison also rejects a NaN energy; lines with a zero or negative energy,
        // or a negative emission or uncertainty, are skipped without a note.
        if (!(line.energy > 0.0f) || line.emission < 0.0f || line.uncertainty < 0.0f) continue;
        // The cap counts kept lines only, so skipped lines do not use it up.
        if (static_cast<int>(lines.size()) >= kEditableLineLimit) {
            result_.notes.push_back(shown + ": only the first 199 lines were taken");
            break;
        }
        // Ascending energy; a line equal to one already held goes after it.
        const auto at = std::upper_bound(
            lines.begin(), lines.end(), line,
            [](const StagedLine& a, const StagedLine& b) { return a.energy < b.energy; });
        // upper_bound keeps equal energies in listing order: with 100 and 200 held, a second 100
        // goes between them.
        lines.insert(at, line);
    }
    // The whole nuclide is refused when its lines would overflow the load table; no part of it is
    // taken.
    if (lib.lineCount() + static_cast<int>(lines.size()) > kLoadLineLimit) {
        result_.notes.push_back("The Library is full: the import stopped at " + shown);
        full_ = true;
        return;
    }

    NuclideRecord rec;
    SetNuclideName(rec, nuclide.name);
    rec.halfLifeUnit = unit;
    rec.halfLife = static_cast<float>(halfLife);
    rec.halfLifeUncert = static_cast<float>(halfLifeUncert);
    rec.description.set(nuclide.description);
    AppendNuclide(lib, rec, lines);
}

}  // namespace corvalites
