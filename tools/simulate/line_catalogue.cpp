/*
 * Builds a LineCatalogue from one of two sources, chosen by the file's extension: a binary nuclide
 * library or a .csv source listing. Both loaders turn each record into a NuclideData with its
 * half-life in seconds and its emitted lines. The half-life is raised to the parent's when a
 * parent is given and its half-life is longer. Cascade sums come from the listing's SUM records,
 * or, for a library, from a sums text in the same directory that AddCascadeSums reads once the
 * library has loaded. Names are compared through Key throughout, so lookups and sum matching
 * ignore letter case and surrounding blanks.
 */
#include "simulate/line_catalogue.h"

#include <cstdio>
#include <cstdlib>

#include "libraries/library_sources.h"
#include "nuclides/half_life.h"
#include "platform/file_io.h"
#include "spectrum/readers/reader_common.h"
#include "workspace/library_codec.h"

namespace corvalites::simulate {
namespace {

// The sums text is looked for beside the library; if it is missing or unreadable, the catalogue
// simply has no sums, and this is not an error.
constexpr const char* kSumPeaksFile = "Sum Peaks Library.txt";
constexpr char kDerivedMark = '\xE4';

// The trimmed, lower-cased form used for every name comparison, so that " Co-60 " and "co-60"
// match.
std::string Key(std::string_view name) {
    return ToLowerAscii(std::string(TrimText(name)));
}

// Decodes records from just past the version marker until the decoder reports End. Any other
// status that is not Delivered refuses the file, and the message counts the nuclides read before
// it: a failure on the fourth record reads "after nuclide 3".
bool LoadLibrary(std::span<const std::uint8_t> file, LineCatalogue& out, std::string* error) {
    const auto version = LibraryVersionOf(file);
    if (!version) {
        *error = "not a nuclide library (unknown version marker)";
        return false;
    }
    std::size_t at = kLibraryMarkerSize;
    for (;;) {
        DecodedNuclide decoded;
        const RecordResult result = DecodeNuclideRecord(file, at, *version, decoded);
        if (result.status == RecordRead::End) break;
        if (result.status != RecordRead::Delivered) {
            *error = "the library is damaged after nuclide " + std::to_string(out.nuclides.size());
            return false;
        }
        NuclideData nuclide;
        nuclide.name = std::string(TrimText(decoded.record.name.str()));
        double minutes = HalfLifeMinutes(decoded.record);
        // A daughter held in equilibrium by a longer-lived parent decays with
        // the parent, as the analysis assumes.
        if (decoded.record.hasParent != 0 && decoded.record.parentHalfLife > minutes)
            minutes = decoded.record.parentHalfLife;
        // Minutes that are zero, negative or NaN become 0, the catalogue's mark for no decay
        // correction; otherwise 10 minutes becomes 600 seconds.
        nuclide.halfLifeSeconds = minutes > 0.0 ? minutes * 60.0 : 0.0;
        for (const StagedLine& line : decoded.lines)
            nuclide.lines.push_back({line.energy, line.emission});
        out.nuclides.push_back(std::move(nuclide));
        // The offset advances only after a delivered record.
        at = result.next;
    }
    return true;
}

bool LoadListing(std::string_view text, LineCatalogue& out, std::string* error) {
    const auto listing = tools::ParseSourceListing(text, error);
    if (!listing) return false;
    for (const tools::SourceNuclide& source : listing->nuclides) {
        NuclideData nuclide;
        nuclide.name = source.name;
        nuclide.halfLifeSeconds = source.halfLifeSeconds;
        // Applies the same equilibrium rule as the library: a named parent with the longer
        // half-life lends that half-life to the daughter.
        if (!source.parent.empty() && source.parentHalfLifeSeconds > nuclide.halfLifeSeconds)
            nuclide.halfLifeSeconds = source.parentHalfLifeSeconds;
        for (const StagedLine& line : tools::StagedLinesOf(source))
            nuclide.lines.push_back({line.energy, line.emission});
        out.nuclides.push_back(std::move(nuclide));
    }
    // Each SUM record is attached to every nuclide whose key matches its main name, with the
    // percent yield turned into a fraction; a sum naming no loaded nuclide is dropped.
    for (const tools::SourceSum& sum : listing->sums) {
        for (NuclideData& nuclide : out.nuclides)
            if (Key(nuclide.name) == Key(sum.main))
                nuclide.sums.push_back({sum.sum, sum.yieldPercent() / 100.0, sum.upper, sum.lower});
    }
    return true;
}

}  // namespace

// Linear search; when two nuclides share a key, the first one wins.
const NuclideData* LineCatalogue::Find(std::string_view name) const {
    for (const NuclideData& nuclide : nuclides)
        if (Key(nuclide.name) == Key(name)) return &nuclide;
    return nullptr;
}

int AddCascadeSums(std::string_view text, LineCatalogue& catalogue) {
    int taken = 0;
    NuclideData* current = nullptr;
    for (std::string_view line : SplitLines(std::span<const std::uint8_t>(
             reinterpret_cast<const std::uint8_t*>(text.data()), text.size()))) {
        // A header clears current before searching, so value lines after a header that names an
        // unknown nuclide are skipped rather than attached to the previous nuclide; when several
        // nuclides share the key, the last one wins.
        if (const auto mark = line.find(kDerivedMark); mark != std::string_view::npos) {
            current = nullptr;
            const std::string key = Key(line.substr(0, mark));
            for (NuclideData& nuclide : catalogue.nuclides)
                if (Key(nuclide.name) == key) current = &nuclide;
            continue;
        }
        double values[4];
        // sscanf needs a NUL-terminated string, which a string_view does not provide.
        const std::string copy(line);
        if (!current || std::sscanf(copy.c_str(), "%lf %lf %lf %lf", &values[0], &values[1],
                                    &values[2], &values[3]) != 4)
            continue;
        // Written as !(x > 0) so that NaN is rejected along with zero and negative values; a yield
        // of 2.5 is stored as 0.025.
        if (!(values[0] > 0.0) || !(values[1] > 0.0)) continue;
        current->sums.push_back({values[0], values[1] / 100.0, values[2], values[3]});
        ++taken;
    }
    return taken;
}

// A null error is redirected to a local string, so the loaders can always write a message. out is
// reset before loading and keeps any partial contents on failure.
bool LoadLineCatalogue(const std::filesystem::path& path, LineCatalogue& out, std::string* error) {
    std::string ignored;
    if (!error) error = &ignored;
    const auto bytes = ReadWholeFile(path);
    if (!bytes) {
        *error = "could not open " + path.string();
        return false;
    }
    out = LineCatalogue{};
    // The extension test ignores case, so ".CSV" also selects the listing.
    const bool listing = ToLowerAscii(path.extension().string()) == ".csv";
    std::string why;
    const bool loaded =
        listing ? LoadListing(
                      std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                      out, &why)
                : LoadLibrary(*bytes, out, &why);
    if (!loaded) {
        *error = path.string() + ": " + why;
        return false;
    }
    // Only a library reads the separate sums text, because a listing carries its own SUM records.
    if (!listing) {
        if (const auto sums = FindFile(path.parent_path() / kSumPeaksFile)) {
            if (const auto text = ReadWholeFile(*sums))
                AddCascadeSums(
                    std::string_view(reinterpret_cast<const char*>(text->data()), text->size()),
                    out);
        }
    }
    return true;
}

}  // namespace corvalites::simulate
