/*
 * Builds a plain-text listing of a library, one block per nuclide, and writes it to a file.
 * LibraryListing heads the text and calls ListNuclide for each record with its lines.
 * WriteLibraryListing dates the listing with the current time and writes it, and SaveLibraryAsText
 * first picks the file in the save dialogue.
 */
#include "nuclides/library_listing.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <span>

#include "nuclides/half_life.h"
#include "numeric/report_format.h"
#include "platform/file_io.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

// A number that is not finite has no place in a listing.
constexpr const char* kInvalid = "invalid";

// Half-life value and uncertainty, formatted by the size of the value.
std::string ValueText(double v) {
    // The decimals shrink as the value grows, keeping the width close to six characters, and from
    // 10000 up scientific notation is used: 5.27 prints as 5.2700, 123.4 as 123.40.
    if (!std::isfinite(v)) return kInvalid;
    if (v < 10.0) return Formatted("%6.4f", v);
    if (v < 100.0) return Formatted("%5.3f", v);
    if (v < 1000.0) return Formatted("%4.2f", v);
    if (v < 10000.0) return Formatted("%5.1f", v);
    return Formatted("%12.5e", v);
}

std::string UncertaintyText(double v, double u) {
    // The uncertainty's format follows the band of the value, not its own, and gives one more
    // decimal than the value in each fixed band so the two line up.
    if (!std::isfinite(v) || !std::isfinite(u)) return kInvalid;
    if (v < 10.0) return Formatted("%7.5f", u);
    if (v < 100.0) return Formatted("%6.4f", u);
    if (v < 1000.0) return Formatted("%5.3f", u);
    if (v < 10000.0) return Formatted("%6.2f", u);
    return Formatted("%9.2e", u);
}

void ListNuclide(std::string& out, const NuclideRecord& rec, std::span<const GammaLine> lines) {
    out += Formatted("\r\n %8s %s\r\n", rec.name.str().c_str(), rec.description.str().c_str());
    out += Formatted(" Data Source:- %s\r\n", rec.dataSource.str().c_str());
    if (rec.categories & kActivationProduct) out += " Activation product\r\n";
    if (rec.categories & kFissionProduct) out += " Fission product\r\n";
    if (rec.categories & kNaturallyOccurring) out += " Naturally Occuring\r\n";
    const ShownHalfLife half = ShowHalfLife(rec);
    out += " Half Life is " + ValueText(half.value) + " +/- " +
           UncertaintyText(half.value, half.uncertainty) + " " + half.unitWord + "\r\n";
    if (rec.hasParent) {
        out += Formatted(" Parent Nuclide:- %s\r\n", rec.parentName.str().c_str());
        const ShownHalfLife parent = SuggestedHalfLifeUnit(rec.parentHalfLife);
        out += " Parent's Half Life is " + ValueText(parent.value) + " " + parent.unitWord + "\r\n";
    }
    // A principal energy of 0 or below leaves this line out.
    if (rec.principalEnergy > 0.0f)
        out += Formatted(" Principal Energy is %6.1f keV.\r\n", rec.principalEnergy);
    out += "\r\n        Energy    % Yield   Uncertainty\r\n\r\n";
    for (const GammaLine& line : lines) {
        const double energy = line.energy;
        const double yield = 100.0 * line.emission;
        const double uncert = 100.0 * line.uncertainty;
        // Yields of 0.1 % or less switch to scientific notation, because five fixed decimals would
        // show few or none of their digits.
        if (line.emission <= 0.001f)
            out += Formatted("      %8.3f %11.3e %11.3e\r\n", energy, yield, uncert);
        else
            out += Formatted("      %8.3f %10.5f %10.5f\r\n", energy, yield, uncert);
    }
}

}  // namespace

std::string LibraryListing(const NuclideLibrary& library, const DateStamp& date,
                           const TimeStamp& time) {
    // The 60 spaces push the date and time to the right of the first line, and the title follows
    // them on that same line.
    std::string out(60, ' ');
    out += FormatDate(date) + " " + FormatTime(time);
    out += Formatted("        Listing of Analysis Library %s\r\n", library.name.c_str());
    for (int i = 0; i < library.nuclideCount(); ++i)
        ListNuclide(out, library.records[static_cast<std::size_t>(i)], LinesOf(library, i));
    return out;
}

int WriteLibraryListing(Workspace& ws, const std::filesystem::path& path) {
    const std::time_t now = std::time(nullptr);
    const std::string text = LibraryListing(ws.library, DateOf(now), TimeOf(now));
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    if (WriteFileAtomically(path, bytes)) return 1;
    ws.prompt.Tell("Error writing " + path.string(), {}, kOk | kIconError);
    return 0;
}

int SaveLibraryAsText(Workspace& ws) {
    if (!ws.dialogs) return 0;
    // The suggestion is the library's stem with .txt; an unnamed library gets no suggestion.
    const std::string suggested = std::filesystem::path(ws.library.name).stem().string() + ".txt";
    auto chosen =
        ws.dialogs->ChooseSaveFile("Save Library as Text", "Text files (*.txt)", ws.workingDir,
                                   ws.library.name.empty() ? std::string() : suggested);
    if (!chosen) return 0;
    // Only a name without an extension gets .txt; any other extension the user typed is kept.
    if (!chosen->has_extension()) chosen->replace_extension(".txt");
    return WriteLibraryListing(ws, *chosen);
}

}  // namespace corvalites
