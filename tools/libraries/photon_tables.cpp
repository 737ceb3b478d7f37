/*
 * Reads a CSV photon table into rows filed by nuclide. The header is searched for six column
 * names, then each data row is taken by those column positions. Only the energy and intensity
 * texts are checked as numbers. IsPeakPhotonType decides which rows the listing completion may
 * add.
 */
#include "libraries/photon_tables.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <set>
#include <tuple>

#include "libraries/csv_fields.h"

namespace corvalites::tools {
namespace {

// The whole text must be consumed and the value finite, so "1.5 keV", "inf" and "nan" all fail.
bool ReadNumber(const std::string& text, double& out) {
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && ptr == text.data() + text.size() && std::isfinite(out);
}

// Moves start past the newline and drops a CR, so CR LF and LF files read alike.
std::string_view NextLine(std::string_view text, std::size_t& start) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

}  // namespace

bool IsPeakPhotonType(std::string_view type) {
    return type == "g" || type == "XKa1" || type == "XKa2" || type == "XK'b1" ||
           type == "XK'b2";
}

std::optional<PhotonTable> ParsePhotonTable(std::string_view csv, std::string* error) {
    auto fail = [&](const std::string& what) {
        if (error) *error = what;
        return std::nullopt;
    };
    std::size_t start = 0;
    const auto header = SplitCsvFields(NextLine(csv, start));
    static constexpr std::array<const char*, 6> kNames = {
        "nuclide", "energy_keV", "intensity_pct", "intensity_unc_pct", "type", "origin"};
    std::array<std::size_t, kNames.size()> column{};
    // Columns are found by name in any order, and extra columns are ignored.
    for (std::size_t k = 0; k < kNames.size(); ++k) {
        std::size_t i = 0;
        while (i < header.size() && header[i] != kNames[k]) ++i;
        if (i == header.size()) return fail(std::string("no column ") + kNames[k]);
        column[k] = i;
    }
    // A row needs fields up to the rightmost of the six columns; with columns 0 to 5, that is six
    // fields.
    const std::size_t needed = *std::max_element(column.begin(), column.end()) + 1;

    PhotonTable table;
    std::set<std::tuple<std::string, std::string, std::string, std::string>> seen;
    for (int lineNumber = 2; start < csv.size(); ++lineNumber) {
        const std::string_view line = NextLine(csv, start);
        if (line.empty()) continue;
        const auto f = SplitCsvFields(line);
        if (f.size() < needed) return fail("line " + std::to_string(lineNumber) + ": too few fields");
        PhotonRow row;
        row.energyText = f[column[1]];
        row.percentText = f[column[2]];
        row.uncertaintyText = f[column[3]];
        row.type = f[column[4]];
        row.origin = f[column[5]];
        // Rows without energy or intensity are skipped before parsing, so they cannot fail as "not
        // a number".
        if (row.energyText.empty() || row.percentText.empty()) continue;
        if (!ReadNumber(row.energyText, row.energy) || !ReadNumber(row.percentText, row.percent))
            return fail("line " + std::to_string(lineNumber) + ": not a number");
        const std::string& nuclide = f[column[0]];
        // The key leaves out the intensity, the uncertainty and every other column, so the first
        // of such repeated rows is the one kept.
        if (!seen.insert({nuclide, row.energyText, row.type, row.origin}).second) continue;
        table[nuclide].push_back(std::move(row));
    }
    return table;
}

}  // namespace corvalites::tools
