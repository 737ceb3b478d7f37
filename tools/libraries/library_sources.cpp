/*
 * Parses the comma-separated source listing into nuclides, their lines, omitted lines,
 * compositions and cascade sums. It then builds the analysis, peak search and detection limit
 * libraries and the sum peaks text from it. LINE, OMIT and COMPOSED records attach to the latest
 * NUCLIDE, and a SUM must name a nuclide listed above it, so record order matters. Each nuclide
 * joins a library by its letter (A, S or L), and each library selects its lines in its own way.
 */
#include "libraries/library_sources.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>

#include "libraries/csv_fields.h"
#include "workspace/library_codec.h"

namespace corvalites::tools {
namespace {

constexpr double kSecondsPerMinute = 60.0;

// A year counts as 365.25 days. Any unit other than Y, D or H counts as minutes, and the parser
// admits only M besides those.
double SecondsPerUnit(char unit) {
    switch (unit) {
        case 'Y':
            return 365.25 * 86400.0;
        case 'D':
            return 86400.0;
        case 'H':
            return 3600.0;
        default:
            return kSecondsPerMinute;
    }
}

// Counts every physical line, blank and comment lines included, so the "line N" in each error
// names the file line.
class Parser {
  public:
    explicit Parser(std::string* error) : error_(error) {}

    bool Fail(const std::string& what) {
        if (error_) *error_ = "line " + std::to_string(lineNumber_) + ": " + what;
        return false;
    }

    // from_chars must consume the whole text. Trailing characters, empty text (unless
    // emptyIsZero), infinities and NaN all fail, and so do leading spaces or a plus sign.
    bool Number(const std::string& text, double& out, bool emptyIsZero = false) {
        if (text.empty() && emptyIsZero) {
            out = 0.0;
            return true;
        }
        const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
        if (ec != std::errc() || ptr != text.data() + text.size() || !std::isfinite(out))
            return Fail("\"" + text + "\" is not a number");
        return true;
    }

    bool Nuclide(const std::vector<std::string>& f, SourceListing& listing) {
        if (f.size() != 13) return Fail("a NUCLIDE record has 13 fields");
        SourceNuclide n;
        n.name = f[1];
        n.libraries = f[2];
        // The name length must be from 1 to kNuclideNameSize - 1.
        if (n.name.empty() || n.name.size() > kNuclideNameSize - 1)
            return Fail("a nuclide name has 1 to 7 characters");
        // Only the letters A, S and L are allowed, and A must be among them, so every nuclide is
        // in the analysis library.
        if (n.libraries.find_first_not_of("ASL") != std::string::npos || !n.in('A'))
            return Fail("libraries are letters A, S, L, and A is always one of them");
        if (!Number(f[3], n.halfLifeSeconds) || !Number(f[4], n.halfLifeUncertSeconds))
            return false;
        if (f[5].size() != 1 || std::string("MHDY").find(f[5][0]) == std::string::npos)
            return Fail("the unit is M, H, D or Y");
        n.unit = f[5][0];
        // Category letters OR bits together. A '-' adds nothing, so "-" or an empty field means no
        // category.
        for (const char c : f[6]) {
            if (c == 'A')
                n.categories |= kActivationProduct;
            else if (c == 'F')
                n.categories |= kFissionProduct;
            else if (c == 'N')
                n.categories |= kNaturallyOccurring;
            else if (c != '-')
                return Fail("categories are letters A, F, N, or -");
        }
        if (!Number(f[7], n.principal)) return false;
        n.parent = f[8];
        if (n.parent.size() > 7) return Fail("a parent name has at most 7 characters");
        if (!Number(f[9], n.parentHalfLifeSeconds, true)) return false;
        // The name and the half-life must come together: an empty half-life reads as 0, so a
        // parent name with an empty half-life fails, and so does a half-life with no name.
        if (n.parent.empty() != (n.parentHalfLifeSeconds == 0.0))
            return Fail("a parent has a name and a half-life");
        n.dataSource = f[10];
        n.description = f[11];
        n.reference = f[12];
        if (n.dataSource.size() > 30) return Fail("a data source has at most 30 characters");
        if (n.description.size() > 48) return Fail("a description has at most 48 characters");
        // A name already parsed earlier in the file is rejected.
        for (const auto& other : listing.nuclides)
            if (other.name == n.name) return Fail(n.name + " is listed twice");
        listing.nuclides.push_back(std::move(n));
        return true;
    }

    // The percent and factor are stored as given; StagedLinesOf multiplies them later.
    bool Line(const std::vector<std::string>& f, SourceListing& listing) {
        if (listing.nuclides.empty()) return Fail("a LINE record before any NUCLIDE");
        if (f.size() != 6) return Fail("a LINE record has 6 fields");
        SourceLine l;
        if (!Number(f[1], l.energy) || !Number(f[2], l.percent) ||
            !Number(f[3], l.uncertaintyPercent) || !Number(f[5], l.factor))
            return false;
        l.emitter = f[4];
        if (l.energy <= 0.0 || l.percent < 0.0 || l.uncertaintyPercent < 0.0 || l.factor <= 0.0)
            return Fail("energies and factors are positive, percentages not negative");
        auto& lines = listing.nuclides.back().lines;
        // Once a nuclide holds kEditableLineLimit lines, any further LINE is rejected.
        if (static_cast<int>(lines.size()) >= kEditableLineLimit)
            return Fail("a nuclide holds at most 199 lines");
        lines.push_back(std::move(l));
        return true;
    }

    bool Omit(const std::vector<std::string>& f, SourceListing& listing) {
        if (listing.nuclides.empty() || f.size() != 4)
            return Fail("an OMIT record follows its NUCLIDE and has 4 fields");
        OmittedLine o;
        if (!Number(f[1], o.energy)) return false;
        o.emitter = f[2];
        o.reason = f[3];
        if (o.emitter.empty() || o.reason.empty())
            return Fail("an OMIT record names the emitter and says why");
        listing.nuclides.back().omitted.push_back(std::move(o));
        return true;
    }

    // The main nuclide must already have a NUCLIDE record earlier in the file.
    bool Sum(const std::vector<std::string>& f, SourceListing& listing) {
        if (f.size() != 10) return Fail("a SUM record has 10 fields");
        SourceSum s;
        s.main = f[1];
        if (!Number(f[2], s.sum) || !Number(f[3], s.upper) || !Number(f[4], s.upperPercent) ||
            !Number(f[5], s.lower) || !Number(f[6], s.lowerPercent) ||
            !Number(f[7], s.populationPercent) || !Number(f[8], s.factor))
            return false;
        s.note = f[9];
        if (s.populationPercent <= 0.0 || s.factor <= 0.0)
            return Fail("population and factor are positive");
        // Leaves room for kDerivedMark, which SumPeaksText appends to the name.
        if (s.main.size() > kNuclideNameSize - 2)
            return Fail("a main nuclide with the mark must fit 7 characters");
        const bool known = std::any_of(listing.nuclides.begin(), listing.nuclides.end(),
                                       [&](const SourceNuclide& n) { return n.name == s.main; });
        if (!known) return Fail("the main nuclide " + s.main + " is not listed");
        listing.sums.push_back(std::move(s));
        return true;
    }

    bool Record(std::string_view line, SourceListing& listing) {
        ++lineNumber_;
        // Strips a trailing CR so that CRLF files parse the same as LF files.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line[0] == '#') return true;
        // SplitCsvFields always returns at least one field, so f[0] exists.
        const auto f = SplitCsvFields(line);
        if (f[0] == "NUCLIDE") return Nuclide(f, listing);
        if (f[0] == "LINE") return Line(f, listing);
        if (f[0] == "SUM") return Sum(f, listing);
        if (f[0] == "OMIT") return Omit(f, listing);
        if (f[0] == "COMPOSED") {
            if (listing.nuclides.empty() || f.size() != 2)
                return Fail("a COMPOSED record follows its NUCLIDE and has 2 fields");
            listing.nuclides.back().composition.push_back(f[1]);
            return true;
        }
        return Fail("unknown record " + f[0]);
    }

    int lineNumber() const { return lineNumber_; }

  private:
    std::string* error_;
    int lineNumber_ = 0;
};

// The principal energy must equal one line's energy exactly as parsed. A nuclide with no lines
// always fails.
bool CheckNuclide(const SourceNuclide& n, std::string* error) {
    const bool principalListed =
        std::any_of(n.lines.begin(), n.lines.end(),
                    [&](const SourceLine& l) { return l.energy == n.principal; });
    if (!n.lines.empty() && principalListed) return true;
    if (error) *error = n.name + ": the principal energy is not one of its lines";
    return false;
}

// Nuclides are taken in listing order, each with the lines `select` picks, and the lines are
// sorted by energy afterwards.
NuclideLibrary LibraryOf(const SourceListing& listing, char which,
                         std::vector<StagedLine> (*select)(const SourceNuclide&)) {
    NuclideLibrary library;
    for (const SourceNuclide& n : listing.nuclides)
        if (n.in(which)) AppendNuclide(library, RecordOf(n), select(n));
    SortLinesByEnergy(library);
    return library;
}

// Keeps lines with at least half the strongest emission: with the strongest at 0.85, lines of
// 0.425 or more stay. If every emission is 0, all lines stay.
std::vector<StagedLine> StrongLines(const SourceNuclide& n) {
    std::vector<StagedLine> all = StagedLinesOf(n);
    float strongest = 0.0f;
    for (const StagedLine& l : all) strongest = std::max(strongest, l.emission);
    std::vector<StagedLine> strong;
    for (const StagedLine& l : all)
        if (l.emission >= 0.5f * strongest) strong.push_back(l);
    return strong;
}

// StagedLinesOf yields one entry per listing line in the same order, so index i pairs the two.
// Every line at the principal energy is kept.
std::vector<StagedLine> PrincipalLine(const SourceNuclide& n) {
    std::vector<StagedLine> all = StagedLinesOf(n);
    std::vector<StagedLine> principal;
    for (std::size_t i = 0; i < n.lines.size(); ++i)
        if (n.lines[i].energy == n.principal) principal.push_back(all[i]);
    return principal;
}

// A library that cannot be encoded becomes an empty byte vector.
std::vector<std::uint8_t> Encode(const NuclideLibrary& library) {
    // The listing's limits (199 lines a nuclide) keep every record writable.
    return EncodeLibraryFile(library).value_or(std::vector<std::uint8_t>{});
}

}  // namespace

// Splits the text at each '\n'; a last line without a newline is still parsed, and a final newline
// adds no record. Record errors stop the parse before the principal energy checks run, and those
// run before the empty-listing check.
std::optional<SourceListing> ParseSourceListing(std::string_view text, std::string* error) {
    SourceListing listing;
    Parser parser(error);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        if (!parser.Record(text.substr(start, end - start), listing)) return std::nullopt;
        start = end + 1;
    }
    for (const SourceNuclide& n : listing.nuclides)
        if (!CheckNuclide(n, error)) return std::nullopt;
    if (listing.nuclides.empty()) {
        if (error) *error = "the listing holds no nuclide";
        return std::nullopt;
    }
    return listing;
}

NuclideRecord RecordOf(const SourceNuclide& n) {
    NuclideRecord rec;
    SetNuclideName(rec, n.name);
    rec.halfLifeUnit = n.unit;
    // Stores the half-life in the listing's unit: 86400 s with unit 'D' becomes 1.0. The parent
    // half-life is stored in minutes whatever the unit.
    rec.halfLife = static_cast<float>(n.halfLifeSeconds / SecondsPerUnit(n.unit));
    rec.halfLifeUncert = static_cast<float>(n.halfLifeUncertSeconds / SecondsPerUnit(n.unit));
    rec.description.set(n.description);
    rec.dataSource.set(n.dataSource);
    rec.principalEnergy = static_cast<float>(n.principal);
    if (!n.parent.empty()) {
        rec.hasParent = 1;
        rec.parentName.set(n.parent);
        rec.parentHalfLife = static_cast<float>(n.parentHalfLifeSeconds / kSecondsPerMinute);
    }
    rec.categories = n.categories;
    return rec;
}

// Emission is percent × factor / 100, so 85.1 % with factor 1 becomes 0.851. The uncertainty is
// scaled the same way.
std::vector<StagedLine> StagedLinesOf(const SourceNuclide& n) {
    std::vector<StagedLine> lines;
    for (const SourceLine& l : n.lines)
        lines.push_back({static_cast<float>(l.energy),
                         static_cast<float>(l.percent * l.factor / 100.0),
                         static_cast<float>(l.uncertaintyPercent * l.factor / 100.0)});
    return lines;
}

NuclideLibrary AnalysisLibrary(const SourceListing& listing) {
    NuclideLibrary lib = LibraryOf(listing, 'A', StagedLinesOf);
    lib.name = kAnalysisLibraryName;
    return lib;
}

NuclideLibrary PeakSearchLibrary(const SourceListing& listing) {
    NuclideLibrary lib = LibraryOf(listing, 'S', StrongLines);
    lib.name = kPeakSearchLibraryName;
    return lib;
}

NuclideLibrary DetectionLimitLibrary(const SourceListing& listing) {
    NuclideLibrary lib = LibraryOf(listing, 'L', PrincipalLine);
    lib.name = kDetectionLimitLibraryName;
    return lib;
}

// Sums are grouped by main nuclide, with the groups in order of first appearance. Each group has a
// header line, then one CRLF line per sum: energy, yield, upper and lower.
std::string SumPeaksText(const SourceListing& listing) {
    std::string text;
    std::vector<std::string> mains;
    for (const SourceSum& s : listing.sums)
        if (std::find(mains.begin(), mains.end(), s.main) == mains.end()) mains.push_back(s.main);
    for (const std::string& main : mains) {
        text += main + kDerivedMark + " cascade sum peaks of " + main +
                " (LNHB/DDEP, Nucleide-LARA)\r\n";
        for (const SourceSum& s : listing.sums) {
            if (s.main != main) continue;
            char line[128];
            std::snprintf(line, sizeof line, "%.3f %.4f %.3f %.3f\r\n", s.sum, s.yieldPercent(),
                          s.upper, s.lower);
            text += line;
        }
    }
    return text;
}

// The files come in order: analysis, peak search, detection limit, then the sum peaks text.
std::vector<ShippedFile> ShippedLibraryFiles(const SourceListing& listing) {
    std::vector<ShippedFile> files;
    for (const NuclideLibrary& lib :
         {AnalysisLibrary(listing), PeakSearchLibrary(listing), DetectionLimitLibrary(listing)})
        files.push_back({lib.name, Encode(lib)});
    const std::string sums = SumPeaksText(listing);
    files.push_back({kSumPeaksFileName, std::vector<std::uint8_t>(sums.begin(), sums.end())});
    return files;
}

}  // namespace corvalites::tools
