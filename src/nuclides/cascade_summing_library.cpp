/*
 * Reads the cascade summing text file line by line and merges its pseudo-nuclides into the
 * workspace's analysis library. Each line that contains the 0xE4 byte starts a new pseudo-nuclide
 * through CascadeMerge::Start, which first finishes the one before it. Every other line is parsed
 * as a sum peak and folded into the nuclide being gathered. Start replaces any library nuclide of
 * the same name and copies the half-life of its main isotope, which is the part of the name before
 * the mark. Finish appends the gathered lines when the library has room, and its flags become the
 * warnings and the modified mark set by LoadCascadeSummingLibrary.
 */
#include "nuclides/cascade_summing_library.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calibration/current_calibration.h"
#include "nuclides/listing_parsing.h"
#include "platform/file_io.h"
#include "workspace/nuclide_library.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

constexpr const char* kCascadeFileName = "Sum Peaks Library.txt";
// Half-life, in minutes (unit 'M'), given to a pseudo-nuclide whose main isotope is not in the
// library.
constexpr double kUnknownHalfLifeMinutes = 10000.0;

// Removes a nuclide with its lines; the lines of the nuclides after it move
// down one index with their records.
void RemoveNuclide(NuclideLibrary& library, int index) {
    // Erasing a record shifts every later record down by one, so the lines are renumbered to keep
    // each one pointing at its own nuclide. For example, removing index 2 drops the lines of
    // nuclide 2 and turns nuclide 5's lines into nuclide 4's.
    library.records.erase(library.records.begin() + index);
    std::vector<GammaLine> kept;
    kept.reserve(library.lines.size());
    for (GammaLine line : library.lines) {
        if (line.nuclide == index) continue;
        if (line.nuclide > index) --line.nuclide;
        kept.push_back(line);
    }
    library.lines = std::move(kept);
}

// "%f %f %f %f": four numbers at the start of the line.
std::optional<std::array<double, 4>> FourNumbers(const std::string& line) {
    std::array<double, 4> values{};
    const char* at = line.c_str();
    for (double& value : values) {
        char* end = nullptr;
        value = std::strtod(at, &end);
        // Each strtod starts where the previous one stopped. A field that consumes no characters,
        // or that is infinite or NaN, rejects the whole line, so text and blank lines give
        // nullopt.
        if (end == at || !std::isfinite(value)) return std::nullopt;
        at = end;
    }
    return values;
}

// A nuclide gathered from the file before it is appended. Its lines are kept sorted by AddSumPeak.
struct PseudoNuclide {
    NuclideRecord record;
    std::vector<StagedLine> lines;  // ascending energy
};

// Holds at most one pseudo-nuclide at a time: Start and Finish bracket it, AddSumPeak feeds it,
// and the counters and flags add up over the whole file. Finish must be called after the last
// line, or the final nuclide is never appended.
class CascadeMerge {
  public:
    explicit CascadeMerge(Workspace& ws) : ws_(ws) {}

    void Start(const std::string& line) {
        // Closing the previous nuclide here means the file needs no end markers: each header line
        // ends the nuclide before it.
        Finish();
        const std::vector<std::string> words = Tokens(line);
        // The name is the first whitespace token, or the whole line when there is none, padded by
        // PaddedName so it compares with the library names.
        const std::string name = PaddedName(words.empty() ? line : words.front());
        // A library nuclide of the same name is removed so that the file's version replaces it
        // instead of duplicating it. The removal counts as a change even if nothing is merged
        // afterwards.
        if (const int old = FindNuclide(ws_.library, name); old >= 0) {
            RemoveNuclide(ws_.library, old);
            changed_ = true;
        }
        PseudoNuclide pseudo;
        SetNuclideName(pseudo.record, name);
        // main is the name up to the mark; when the mark is not in the name, find returns npos and
        // substr takes the whole name.
        const std::string main = name.substr(0, name.find('\xE4'));
        // The pseudo-nuclide takes the half-life, unit and uncertainty of its main isotope.
        if (const int m = FindNuclide(ws_.library, main); m >= 0) {
            const NuclideRecord& isotope = ws_.library.records[static_cast<std::size_t>(m)];
            pseudo.record.halfLife = isotope.halfLife;
            pseudo.record.halfLifeUnit = isotope.halfLifeUnit;
            pseudo.record.halfLifeUncert = isotope.halfLifeUncert;
        } else {
            pseudo.record.halfLife = static_cast<float>(kUnknownHalfLifeMinutes);
            pseudo.record.halfLifeUnit = 'M';
        }
        current_ = std::move(pseudo);
    }

    // A sum peak Es of the cascade E1 + E2: it is seen only when both gammas
    // are absorbed together, hence the product of their efficiencies over the
    // efficiency at the sum energy.
    void AddSumPeak(const std::string& line) {
        // Sum-peak lines before the first header, and lines that are not four numbers, are
        // ignored.
        if (!current_) return;
        const auto v = FourNumbers(line);
        if (!v) return;
        const auto [es, yield, e1, e2] = *v;
        // The negated test also rejects NaN, so a second energy that is not positive drops the
        // line.
        if (!(e2 > 0.0)) return;
        const double effSum = EfficiencyAt(ws_, static_cast<float>(es), nullptr);
        // An efficiency at the sum energy that is zero, negative or NaN would spoil the division,
        // so the line is dropped.
        if (!(effSum > 0.0)) return;
        // yield is a percentage, hence the 0.01. Example: yield 50, eff(E1) = 0.02, eff(E2) = 0.01
        // and eff(Es) = 0.005 give 0.5*0.02*0.01/0.005 = 0.02.
        const double emission = 0.01 * yield * EfficiencyAt(ws_, static_cast<float>(e1), nullptr) *
                                EfficiencyAt(ws_, static_cast<float>(e2), nullptr) / effSum;
        if (!std::isfinite(emission)) return;

        auto& lines = current_->lines;
        for (StagedLine& gathered : lines) {
            // A sum peak within 1.0 in energy of one already gathered is added into that line, so
            // several cascades that feed the same sum energy give one line.
            if (std::fabs(gathered.energy - es) <= 1.0) {
                gathered.emission += static_cast<float>(emission);
                return;
            }
        }
        // Inserting after every line of equal or lower energy keeps the list in ascending order.
        auto at = lines.begin();
        while (at != lines.end() && at->energy <= es) ++at;
        // The uncertainty starts at 0 and is set in Finish.
        lines.insert(at, {static_cast<float>(es), static_cast<float>(emission), 0.0f});
    }

    void Finish() {
        if (!current_) return;
        PseudoNuclide pseudo = std::move(*current_);
        current_.reset();
        // The list is ascending, so the lines past kStagedLineRoom are dropped from the
        // high-energy end.
        if (pseudo.lines.size() > static_cast<std::size_t>(kStagedLineRoom)) {
            pseudo.lines.resize(static_cast<std::size_t>(kStagedLineRoom));
            truncated_ = true;
        }
        NuclideLibrary& library = ws_.library;
        // A nuclide whose record or lines would overflow the library is left out whole. Later
        // nuclides are still tried, so a smaller one may still fit.
        if (library.nuclideCount() >= kLibraryNuclideRoom ||
            library.lines.size() + pseudo.lines.size() >
                static_cast<std::size_t>(kLibraryLineRoom)) {
            full_ = true;
            return;
        }
        // Each merged line gets a 5% uncertainty: an emission of 0.02 gets 0.001.
        for (StagedLine& line : pseudo.lines) line.uncertainty = 0.05f * line.emission;
        AppendNuclide(library, pseudo.record, pseudo.lines);
        ++merged_;
        changed_ = true;
    }

    int merged() const { return merged_; }
    bool changed() const { return changed_; }
    bool full() const { return full_; }
    bool truncated() const { return truncated_; }

  private:
    Workspace& ws_;
    std::optional<PseudoNuclide> current_;
    int merged_ = 0;
    bool changed_ = false;
    bool full_ = false;
    bool truncated_ = false;
};

}  // namespace

int LoadCascadeSummingLibrary(Workspace& ws) {
    const auto path = FindFile(ws.librariesDir() / kCascadeFileName);
    if (!path) return 0;
    const auto bytes = ReadWholeFile(*path);
    if (!bytes) return 0;

    CascadeMerge merge(ws);
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    // Lines are routed by whether they contain the mark: header lines start a nuclide, and all
    // other lines are tried as sum peaks.
    for (const std::string& line : SplitTextLines(text)) {
        if (line.find('\xE4') != std::string::npos)
            merge.Start(line);
        else
            merge.AddSumPeak(line);
    }
    // Without this call the last nuclide of the file would never be appended.
    merge.Finish();

    // Each warning is shown at most once per load, after all lines have been read.
    if (merge.full())
        ws.prompt.Tell("The Analysis Library has no room for all of the Cascade Summing Library",
                       {}, kOk | kIconWarning);
    if (merge.truncated())
        ws.prompt.Tell(
            "A nuclide of the Cascade Summing Library has more than 200 lines; the rest "
            "were left out",
            {}, kOk | kIconWarning);
    // The merged library is not the file any more: it is read again after the
    // analysis.
    if (merge.changed()) ws.library.modified = true;
    return merge.merged();
}

}  // namespace corvalites
