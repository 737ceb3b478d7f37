/*
 * Turns reference peak lists and an analysis' found peaks into a score. The parsers build
 * ReferencePeak and FoundPeak lists from text, a CSV table or a binary peak list image, and
 * GrossCounts sums spectrum channels for a reference peak's gross field. ScorePeaks calls
 * MatchPeaks to pair the lists one to one by energy, then gives each match, miss and false hit a z
 * value in its group. Grouping a match reads gross, so gross must be set before scoring to tell
 * SmallHigh from SmallLow. The formatters print the Score as text tables.
 */
#include "scoring/peak_scoring.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <tuple>

#include "platform/byte_cursor.h"
#include "scoring/text_fields.h"

namespace corvalites::scoring {
namespace {

// The reference areas were counted 20 times longer than the test spectrum.
const double kReferenceTimeFactor = std::sqrt(20.0);

bool Matches(const ReferencePeak& r, const FoundPeak& f, const ScoringOptions& options) {
    const double distance = std::fabs(r.energy - f.energy);
    const double fwhm = f.fwhm > 0.0 ? f.fwhm : options.defaultFwhm;
    const double combined = std::hypot(r.energyUncert, f.energyUncert);
    return distance < 2.0 * combined || distance < 0.5 * fwhm;
}

// The 511 keV window is tested first, so a peak there is Annihilation whatever its size. A small
// peak is SmallHigh when gross exceeds three times its area, so continuum above twice the area:
// area 100, gross 350 gives 300 < 350. With gross at 0 it is SmallLow.
PeakGroup MatchedGroup(const ReferencePeak& r, const ScoringOptions& options) {
    if (std::fabs(r.energy - 511.0) < options.annihilationWindow) return PeakGroup::Annihilation;
    if (r.area > 10.0 * r.areaUncert) return PeakGroup::Large;
    return 3.0 * r.area < r.gross ? PeakGroup::SmallHigh : PeakGroup::SmallLow;
}

// A ratio whose denominator is zero would score an infinite z; such a peak
// carries no uncertainty to score it by and counts as z = 0.
double Ratio(double a, double b) {
    return b > 0.0 ? a / b : 0.0;
}

}  // namespace

// Line numbers count blank and '#' lines too, so an error names the line as it stands in the file;
// one bad line empties the whole result.
std::vector<ReferencePeak> ParseReferenceList(std::string_view text, std::string* error) {
    std::vector<ReferencePeak> peaks;
    int number = 0;
    for (std::string_view line : Lines(text)) {
        ++number;
        line = Trim(line);
        if (line.empty() || line.front() == '#') continue;
        const auto words = Words(line);
        std::array<double, 5> v{};
        bool ok = words.size() == 5;
        for (std::size_t i = 0; ok && i < v.size(); ++i) ok = Number(words[i], &v[i]);
        // Energy and flag may take any value; any nonzero flag means use.
        if (!ok || v[2] < 0.0 || v[3] < 0.0 || v[1] < 0.0) {
            if (error) *error = LineError(number, "expected energy, dE, area, dA and flag");
            return {};
        }
        ReferencePeak p;
        p.energy = v[0];
        p.energyUncert = v[1];
        p.area = v[2];
        p.areaUncert = v[3];
        p.use = v[4] != 0.0;
        peaks.push_back(p);
    }
    return peaks;
}

std::vector<FoundPeak> ParsePeakDatabase(std::string_view text, double sigmaFactor,
                                         std::string* error) {
    std::vector<FoundPeak> peaks;
    if (!(sigmaFactor > 0.0)) {
        if (error) *error = "the uncertainty factor must be above 0";
        return {};
    }
    int number = 0;
    for (std::string_view line : Lines(text)) {
        ++number;
        // The first two lines are skipped whatever they hold; every other non-blank line must
        // split into exactly eight numbers.
        if (number <= 2 || Trim(line).empty()) continue;  // file name and title, column heads
        const auto fields = Split(line, ',');
        std::array<double, 8> v{};
        bool ok = fields.size() == 8;
        for (std::size_t i = 0; ok && i < v.size(); ++i) ok = Number(fields[i], &v[i]);
        if (!ok) {
            if (error) *error = LineError(number, "expected eight numbers");
            return {};
        }
        FoundPeak p;
        p.number = static_cast<int>(v[0]);
        p.energy = v[1];
        p.area = v[3];
        // Percent at sigmaFactor standard deviations to counts at one: area 2000 at 5 % with
        // sigmaFactor 2 gives 2000 × 5 / 100 / 2 = 50. energyUncert stays 0 here.
        p.areaUncert = std::fabs(v[3]) * v[4] / 100.0 / sigmaFactor;
        p.fwhm = v[7];
        peaks.push_back(p);
    }
    return peaks;
}

// Each field is an array of 4-byte values indexed by peak number from 1, at its offset plus 4 × i.
// Skipped peaks still advance i, so p.number keeps the file's numbering.
std::vector<FoundPeak> ParsePeakListFile(std::span<const std::uint8_t> image,
                                         const std::function<double(double)>& channelToEnergy,
                                         double sigmaFactor, std::string* error) {
    // The fields of the peak list file used here (499 peaks at most).
    constexpr std::size_t kFileSize = 36040;
    constexpr std::size_t kCount = 36, kCentroid = 40, kNetArea = 16040, kNetUncert = 18040,
                          kFwhm = 24040, kFitted = 34040;
    constexpr int kMaxPeaks = 499;
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return std::vector<FoundPeak>{};
    };
    if (!(sigmaFactor > 0.0)) return fail("the uncertainty factor must be above 0");
    // With count at most 499, the highest read ends at kFitted + 4 × 499 + 4 = kFileSize, so this
    // size check covers every offset.
    if (image.size() < kFileSize) return fail("the peak list file is short");
    ByteReader in(image);
    const int count = in.i32(kCount);
    if (count < 0 || count > kMaxPeaks) return fail("the peak count is out of range");
    std::vector<FoundPeak> peaks;
    for (int i = 1; i <= count; ++i) {
        const auto at = static_cast<std::size_t>(4 * i);
        const double uncert = in.f32(kNetUncert + at);
        if (in.i32(kFitted + at) == 0 || !(uncert > 0.0)) continue;
        FoundPeak p;
        p.number = i;
        p.energy = channelToEnergy(in.f32(kCentroid + at));
        p.area = in.f32(kNetArea + at);
        p.areaUncert = std::fabs(p.area) * uncert / 100.0 / sigmaFactor;
        p.fwhm = in.f32(kFwhm + at);
        if (!std::isfinite(p.energy) || !std::isfinite(p.area) || !std::isfinite(p.areaUncert))
            return fail("peak " + std::to_string(i) + " holds a value that is not a number");
        peaks.push_back(p);
    }
    // ok() is checked only after the loop; when it reports false every gathered peak is dropped.
    if (!in.ok()) return fail("the peak list file is short");
    return peaks;
}

double GrossCounts(std::span<const double> counts, double centreChannel, double halfWidth) {
    if (counts.empty() || !std::isfinite(centreChannel) || !std::isfinite(halfWidth)) return 0.0;
    const double last = static_cast<double>(counts.size() - 1);
    const double lo = std::max(std::ceil(centreChannel - halfWidth), 0.0);
    const double hi = std::min(std::floor(centreChannel + halfWidth), last);
    double sum = 0.0;
    if (lo > hi) return sum;
    for (auto c = static_cast<std::size_t>(lo); c <= static_cast<std::size_t>(hi); ++c)
        sum += counts[c];
    return sum;
}

// Every passing pair is sorted by distance, then reference and found index, and taken greedily
// while both sides are free, so a contested peak goes to the closer partner.
PeakMatch MatchPeaks(const std::vector<ReferencePeak>& reference,
                     const std::vector<FoundPeak>& found, const ScoringOptions& options) {
    // Candidate pairs, nearest first; ties by list order so that the result
    // never depends on the sort.
    std::vector<std::tuple<double, int, int>> pairs;
    for (int i = 0; i < static_cast<int>(reference.size()); ++i) {
        for (int j = 0; j < static_cast<int>(found.size()); ++j) {
            if (Matches(reference[i], found[j], options))
                pairs.emplace_back(std::fabs(reference[i].energy - found[j].energy), i, j);
        }
    }
    std::sort(pairs.begin(), pairs.end());
    PeakMatch match;
    match.foundFor.assign(reference.size(), -1);
    match.referenceFor.assign(found.size(), -1);
    for (const auto& [distance, i, j] : pairs) {
        if (match.foundFor[i] >= 0 || match.referenceFor[j] >= 0) continue;
        match.foundFor[i] = j;
        match.referenceFor[j] = i;
    }
    return match;
}

// Reference peaks flagged off or not above minimumEnergy are skipped (NaN energies too); a found
// peak matched to one is neither scored nor a false hit.
Score ScorePeaks(const std::vector<ReferencePeak>& reference, const std::vector<FoundPeak>& found,
                 const ScoringOptions& options) {
    const PeakMatch match = MatchPeaks(reference, found, options);
    const std::vector<int>& foundFor = match.foundFor;
    const std::vector<int>& referenceFor = match.referenceFor;

    Score score;
    auto add = [&](PeakGroup g, int i, int j, double z) {
        score.groups[static_cast<int>(g)].Add(z);
        score.total.Add(z);
        score.peaks.push_back({g, i, j, z});
    };
    for (int i = 0; i < static_cast<int>(reference.size()); ++i) {
        const ReferencePeak& r = reference[i];
        if (!r.use || !(r.energy > options.minimumEnergy)) continue;
        const int j = foundFor[i];
        if (j < 0) {
            // Area 200 ± 10 missed gives z = 200 / (sqrt(20) × 10) ≈ 4.47.
            add(PeakGroup::Miss, i, -1, Ratio(r.area, kReferenceTimeFactor * r.areaUncert));
            continue;
        }
        const FoundPeak& f = found[j];
        // Found 1050 ± 30 against reference 1000 ± 40 gives z = 50 / 50 = 1.
        add(MatchedGroup(r, options), i, j,
            Ratio(f.area - r.area, std::hypot(f.areaUncert, r.areaUncert)));
    }
    for (int j = 0; j < static_cast<int>(found.size()); ++j) {
        const FoundPeak& f = found[j];
        if (referenceFor[j] >= 0 || !(f.energy > options.minimumEnergy)) continue;
        add(PeakGroup::FalseHit, -1, j, Ratio(f.area, f.areaUncert));
    }
    return score;
}

std::string GroupName(PeakGroup group) {
    switch (group) {
        case PeakGroup::Large:
            return "Large peaks";
        case PeakGroup::SmallHigh:
            return "Small peaks, high continuum";
        case PeakGroup::SmallLow:
            return "Small peaks, low continuum";
        case PeakGroup::Annihilation:
            return "511 keV peak";
        case PeakGroup::Miss:
            return "Misses";
        case PeakGroup::FalseHit:
            return "False hits";
    }
    return "";
}

std::string FormatScore(const Score& score) {
    std::string text = "Group                          Peaks   Reduced chi-square\n";
    char line[128];
    auto row = [&](const std::string& name, const GroupScore& g) {
        std::snprintf(line, sizeof line, "%-30s %5d   %10.2f\n", name.c_str(), g.count,
                      g.ReducedChiSquare());
        text += line;
    };
    // Rows follow enum order, so kPeakGroupCount must equal the number of enumerators.
    for (int g = 0; g < kPeakGroupCount; ++g)
        row(GroupName(static_cast<PeakGroup>(g)), score.groups[g]);
    row("Total", score.total);
    return text;
}

std::string FormatScoredPeaks(const Score& score, const std::vector<ReferencePeak>& reference,
                              const std::vector<FoundPeak>& found) {
    std::string text =
        "Group                          E ref     E found      A ref    A found   dA found        "
        "z\n";
    char line[200];
    for (const ScoredPeak& p : score.peaks) {
        // A miss has no found peak and a false hit no reference; the absent side prints as zeros.
        const ReferencePeak* r = p.reference >= 0 ? &reference[p.reference] : nullptr;
        const FoundPeak* f = p.found >= 0 ? &found[p.found] : nullptr;
        std::snprintf(line, sizeof line, "%-28s %8.2f %10.2f %10.0f %10.0f %10.1f %8.2f\n",
                      GroupName(p.group).c_str(), r ? r->energy : 0.0, f ? f->energy : 0.0,
                      r ? r->area : 0.0, f ? f->area : 0.0, f ? f->areaUncert : 0.0, p.z);
        text += line;
    }
    return text;
}

}  // namespace corvalites::scoring
