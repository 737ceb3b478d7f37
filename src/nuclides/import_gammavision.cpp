// Gammavision library listings ("*.TXT"):
//
// CO-60       5.2711  Y         '-' within the first 10 characters and not
//                               as the eleventh; the words give the name,
//                               the half-life and its unit (first character)
//    1173.23 keV    99.85 %     lines with "keV" and '%': the energy before
//    1332.49 keV    99.98 %     "keV", the emission in % between it and '%'
//
// The lines end at a line shorter than 20 characters or with '-' within its
// first 10 characters.

#include "nuclides/listing_import.h"
#include "platform/file_io.h"

namespace corvalites {
namespace {

constexpr int kGammavisionNuclideLimit = 398;
constexpr std::size_t kHeadWidth = 10;
constexpr std::size_t kShortestLine = 20;

bool DashInHead(const std::string& line) {
    return line.substr(0, kHeadWidth).find('-') != std::string::npos;
}

bool StartsNuclide(const std::string& line) {
    if (!DashInHead(line) || (line.size() > kHeadWidth && line[kHeadWidth] == '-')) return false;
    const std::vector<std::string> words = Tokens(line);
    return !words.empty() && StartsWithLetter(words[0]);
}

// The number that ends just before `at` (blanks between allowed).
std::optional<double> NumberBefore(const std::string& line, std::size_t at) {
    std::size_t end = at;
    while (end > 0 && (line[end - 1] == ' ' || line[end - 1] == '\t')) --end;
    std::size_t start = end;
    while (start > 0 && line[start - 1] != ' ' && line[start - 1] != '\t') --start;
    std::size_t parsed = 0;
    const auto value = NumberAt(line.substr(0, end), start, &parsed);
    return value && parsed == end ? value : std::nullopt;
}

void ReadLine(const std::string& line, ImportedNuclide& nuclide) {
    const std::string lower = ToLowerAscii(line);
    const auto kev = lower.find("kev");
    if (kev == std::string::npos) return;
    const auto percent = lower.find('%', kev);
    if (percent == std::string::npos) return;
    const auto energy = NumberBefore(lower, kev);
    const auto emission = NumberAt(lower.substr(0, percent), kev + 3);
    if (!energy || !emission) return;
    nuclide.lines.push_back(
        {static_cast<float>(*energy), static_cast<float>(0.01 * *emission), 0.0f});
}

}  // namespace

ImportedListing ParseGammavisionListing(std::string_view text) {
    const std::vector<std::string> lines = SplitTextLines(text);
    ListingCollector collector(kGammavisionNuclideLimit);
    std::size_t i = 0;
    while (i < lines.size() && !collector.full()) {
        if (!StartsNuclide(lines[i])) {
            ++i;
            continue;
        }
        const std::vector<std::string> words = Tokens(lines[i]);
        ImportedNuclide nuclide;
        nuclide.name = words.empty() ? std::string() : words[0].substr(0, kNuclideNameSize);
        if (words.size() > 1) nuclide.halfLife = NumberAt(words[1], 0).value_or(0.0);
        if (words.size() > 2) nuclide.unit = words[2][0];
        for (++i; i < lines.size(); ++i) {
            const std::string& line = lines[i];
            if (line.size() < kShortestLine || DashInHead(line)) break;
            if (line.size() > kHeadWidth && line.find('%') != std::string::npos)
                ReadLine(line, nuclide);
        }
        collector.Add(std::move(nuclide));
    }
    return collector.Finish();
}

}  // namespace corvalites
