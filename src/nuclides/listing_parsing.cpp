#include "nuclides/listing_parsing.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "nuclides/half_life.h"

namespace corvalites {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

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

std::vector<std::string> SplitTextLines(std::string_view text) {
    std::vector<std::string> lines;
    std::string current;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(std::move(current));
            current.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty()) lines.push_back(std::move(current));
    return lines;
}

std::vector<std::string> Tokens(std::string_view line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !IsBlank(line[i])) ++i;
        if (i > start) words.emplace_back(line.substr(start, i - start));
    }
    return words;
}

std::optional<double> NumberAt(std::string_view text, std::size_t at, std::size_t* end) {
    while (at < text.size() && IsBlank(text[at])) ++at;
    if (at < text.size() && text[at] == '+') ++at;
    double value = 0.0;
    const char* first = text.data() + at;
    const char* last = text.data() + text.size();
    if (at >= text.size()) return std::nullopt;
    const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ec != std::errc() || !std::isfinite(value)) return std::nullopt;
    if (end) *end = static_cast<std::size_t>(ptr - text.data());
    return value;
}

std::optional<double> FirstNumber(std::string_view text, std::size_t* end) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool starts =
            IsDigit(text[i]) || (text[i] == '.' && i + 1 < text.size() && IsDigit(text[i + 1]));
        if (starts) return NumberAt(text, i, end);
    }
    return std::nullopt;
}

bool ReadTwoNumbers(std::string_view line, double& first, double& second) {
    std::size_t end = 0;
    const auto a = NumberAt(line, 0, &end);
    if (!a || (end < line.size() && !IsBlank(line[end]))) return false;
    const auto b = NumberAt(line, end);
    if (!b) return false;
    first = *a;
    second = *b;
    return true;
}

std::string NameFrom(std::string_view line, std::size_t at) {
    std::string name;
    for (std::size_t i = at; i < line.size() && name.size() < kNuclideNameSize; ++i) {
        if (IsBlank(line[i])) break;
        name.push_back(line[i]);
    }
    return name;
}

bool StartsDashedNuclide(std::string_view line) {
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
    if (unit == 'S') {
        HalfLifeToMinutes(halfLife, 'S');
        HalfLifeToMinutes(halfLifeUncert, 'S');
        unit = 'M';
    }
    if (HalfLifeUnitWord(unit).empty()) {
        result_.notes.push_back(
            shown + " was left out: its half-life unit is missing or not S, M, H, D or Y");
        return;
    }
    NuclideLibrary& lib = result_.library;
    if (lib.nuclideCount() >= nuclideLimit_) {
        result_.notes.push_back("The import stopped at " + std::to_string(nuclideLimit_) +
                                " nuclides");
        full_ = true;
        return;
    }

    std::vector<StagedLine> lines;
    for (const StagedLine& line : nuclide.lines) {
        if (!(line.energy > 0.0f) || line.emission < 0.0f || line.uncertainty < 0.0f) continue;
        if (static_cast<int>(lines.size()) >= kEditableLineLimit) {
            result_.notes.push_back(shown + ": only the first 199 lines were taken");
            break;
        }
        // Ascending energy; a line equal to one already held goes after it.
        const auto at = std::upper_bound(
            lines.begin(), lines.end(), line,
            [](const StagedLine& a, const StagedLine& b) { return a.energy < b.energy; });
        lines.insert(at, line);
    }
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
