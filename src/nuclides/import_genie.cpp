// Genie library listings ("*.LIS"), one keyword line after another:
//
// NUCLIDE NAME      : CO-60               the fourth word is the name
// NUCLIDE SUBHEADER : CO-60 Activation    the description from the fifth word
// HALFLIFE          : 5.2711 Y            value and unit
// HALFLIFE UNCERTAINTY : 0.0004           (optional) in the same unit
// ENERGY            : 1173.23             each ENERGY line starts a line,
// ABUNDANCE         : 99.85               emission in %,
// ABNERR            : 0.03                and its uncertainty in %
// ---------------------------------      ends the nuclide
//
// Keywords are matched without regard to case.

#include "nuclides/listing_import.h"
#include "platform/file_io.h"

namespace corvalites {
namespace {

bool Has(const std::string& lower, const char* word) {
    return lower.find(word) != std::string::npos;
}

// The first number after the keyword; *end is set past it.
std::optional<double> ValueAfter(const std::string& lower, const char* keyword,
                                 std::size_t* end = nullptr) {
    const auto at = lower.find(keyword);
    std::size_t after = 0;
    const auto value = FirstNumber(std::string_view(lower).substr(at), &after);
    if (value && end) *end = at + after;
    return value;
}

// The words from the fifth on.
std::string FromFifthWord(const std::string& line) {
    const std::vector<std::string> words = Tokens(line);
    std::string text;
    for (std::size_t i = 4; i < words.size(); ++i) text += (text.empty() ? "" : " ") + words[i];
    return text;
}

}  // namespace

ImportedListing ParseGenieListing(std::string_view text) {
    const std::vector<std::string> lines = SplitTextLines(text);
    ListingCollector collector(kLoadNuclideLimit);
    std::optional<ImportedNuclide> nuclide;
    auto finish = [&] {
        if (nuclide) collector.Add(std::move(*nuclide));
        nuclide.reset();
    };
    for (const std::string& line : lines) {
        if (collector.full()) break;
        const std::string lower = ToLowerAscii(line);
        if (Has(lower, "-----")) {
            finish();
        } else if (Has(lower, "nuclide name")) {
            finish();
            nuclide.emplace();
            const std::vector<std::string> words = Tokens(line);
            if (words.size() > 3) nuclide->name = words[3].substr(0, kNuclideNameSize);
        } else if (!nuclide) {
            continue;
        } else if (Has(lower, "subheader")) {
            nuclide->description = FromFifthWord(line).substr(0, 48);
        } else if (Has(lower, "halflife")) {
            std::size_t end = 0;
            const auto value = ValueAfter(lower, "halflife", &end);
            if (!value) continue;
            if (Has(lower, "uncert")) {
                nuclide->halfLifeUncert = *value;
                continue;
            }
            nuclide->halfLife = *value;
            const std::vector<std::string> rest = Tokens(std::string_view(line).substr(end));
            nuclide->unit = rest.empty() ? '\0' : rest[0][0];
        } else if (Has(lower, "abnerr")) {
            if (!nuclide->lines.empty())
                nuclide->lines.back().uncertainty =
                    static_cast<float>(0.01 * ValueAfter(lower, "abnerr").value_or(0.0));
        } else if (Has(lower, "abundance")) {
            if (!nuclide->lines.empty())
                nuclide->lines.back().emission =
                    static_cast<float>(0.01 * ValueAfter(lower, "abundance").value_or(0.0));
        } else if (Has(lower, "energy") && !Has(lower, "uncert")) {
            if (const auto energy = ValueAfter(lower, "energy"))
                nuclide->lines.push_back({static_cast<float>(*energy), 0.0f, 0.0f});
        }
    }
    finish();
    return collector.Finish();
}

}  // namespace corvalites
