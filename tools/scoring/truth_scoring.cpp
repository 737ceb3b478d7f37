/*
 * Turns a simulator's truth into the peaks an analysis could find and scores an analysis against
 * them. ExpectedPeaksOf sets backscatter bumps apart and merges narrow truth peaks that lie closer
 * together than half a FWHM. ScoreTruthPeaks matches the merged peaks to found peaks through
 * MatchPeaks, then sorts each match, miss and false hit into a group with a z; the gross on each
 * ExpectedPeak, which ExpectedPeaksOf leaves at zero, decides the groups and the detection test.
 * ScoreNuclides pairs truth nuclides with reported ones by name, ignoring case and using each
 * reported one once. The Format functions print fixed-width tables, with "-" wherever a value is
 * NaN.
 */
#include "scoring/truth_scoring.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace corvalites::scoring {
namespace {

// NaN is false in every comparison, so a NaN limit never puts a true value below it.
constexpr double kNotComputed = std::numeric_limits<double>::quiet_NaN();

// A zero or negative denominator gives 0, so a missing gross or uncertainty yields z = 0 rather
// than an infinity.
double Ratio(double a, double b) {
    return b > 0.0 ? a / b : 0.0;
}

// A number in its column, or "-" there when it was not computed.
std::string Cell(const char* format, double value) {
    char text[64];
    if (std::isfinite(value)) {
        std::snprintf(text, sizeof text, format, value);
    } else {
        // The width comes from the digits after '%', so "%11.4g" gives 11 and the dash lines up
        // with its column.
        const int width = std::atoi(format + 1);
        std::snprintf(text, sizeof text, "%*s", width, "-");
    }
    return text;
}

// Compares byte by byte without regard to case, and the lengths must match.
bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// One cluster of truth peaks as an expected peak.
ExpectedPeak Merged(const std::vector<const TruePeak*>& parts) {
    ExpectedPeak e;
    // It starts below any area, so the first part sets the FWHM even when its area is zero; on a
    // tie the earlier part keeps it.
    double largest = -1.0;
    double energySum = 0.0, channelSum = 0.0;
    for (const TruePeak* p : parts) {
        e.area += p->area;
        energySum += p->area * p->energy;
        channelSum += p->area * p->channel;
        if (p->area > largest) {
            largest = p->area;
            e.fwhm = p->fwhm;
        }
        if (p->kind == "annihilation") e.annihilation = true;
        if (!e.sources.empty()) e.sources += " + ";
        e.sources += p->source + " " + p->kind;
    }
    // The centre is area-weighted: 300 counts at 100 keV and 100 counts at 101 keV give 100.25
    // keV. When all areas are zero there is no weight, so the first part's energy and channel are
    // used.
    if (e.area > 0.0) {
        e.energy = energySum / e.area;
        e.channel = channelSum / e.area;
    } else {
        e.energy = parts.front()->energy;
        e.channel = parts.front()->channel;
    }
    return e;
}

}  // namespace

bool ExpectedPeak::Detectable() const {
    // With a continuum of 100 counts, a peak needs more than 2.71 + 4.65 × 10 = 49.21 counts.
    return area > 2.71 + 4.65 * std::sqrt(Continuum());
}

ExpectedPeaks ExpectedPeaksOf(const Truth& truth) {
    ExpectedPeaks expected;
    std::vector<const TruePeak*> narrow;
    for (const TruePeak& p : truth.peaks) {
        // Backscatter lines are never matched as peaks; they only excuse found peaks near them
        // later.
        if (p.kind == "backscatter")
            expected.broad.push_back({p.energy, p.fwhm});
        else
            narrow.push_back(&p);
    }
    // A stable sort keeps file order among equal energies, so merged sources are listed in truth
    // order.
    std::stable_sort(narrow.begin(), narrow.end(),
                     [](const TruePeak* a, const TruePeak* b) { return a->energy < b->energy; });
    std::vector<const TruePeak*> cluster;
    for (const TruePeak* p : narrow) {
        if (!cluster.empty()) {
            const TruePeak* last = cluster.back();
            // The gap is measured from the previous peak, not the cluster's first, so chains
            // merge: 100, 100.6 and 101.2 keV with a 1.5 keV FWHM become one peak, because each
            // gap of 0.6 keV is under 0.75 keV.
            if (p->energy - last->energy >= 0.5 * std::max(last->fwhm, p->fwhm)) {
                expected.narrow.push_back(Merged(cluster));
                cluster.clear();
            }
        }
        cluster.push_back(p);
    }
    // The last cluster has no following peak to close it, so it is flushed here.
    if (!cluster.empty()) expected.narrow.push_back(Merged(cluster));
    return expected;
}

TruthPeakScore ScoreTruthPeaks(const ExpectedPeaks& expected, const std::vector<FoundPeak>& found,
                               const TruthOptions& options) {
    // The matcher gets only energy, area and gross; the group still comes from the ExpectedPeak
    // itself.
    std::vector<ReferencePeak> reference;
    for (const ExpectedPeak& e : expected.narrow) {
        ReferencePeak r;
        r.energy = e.energy;
        r.area = e.area;
        r.gross = e.gross;
        reference.push_back(r);
    }
    ScoringOptions matching;
    matching.defaultFwhm = options.defaultFwhm;
    const PeakMatch match = MatchPeaks(reference, found, matching);

    TruthPeakScore result;
    Score& score = result.score;
    auto add = [&](PeakGroup g, int i, int j, double z) {
        score.groups[static_cast<int>(g)].Add(z);
        score.total.Add(z);
        score.peaks.push_back({g, i, j, z});
    };
    for (int i = 0; i < static_cast<int>(expected.narrow.size()); ++i) {
        const ExpectedPeak& e = expected.narrow[i];
        // Written negated so that a NaN energy is skipped as well.
        if (!(e.energy > options.minimumEnergy)) continue;
        const int j = match.foundFor[i];
        // When gross is zero, Ratio makes a miss's z 0.
        if (j < 0) {
            if (e.Detectable())
                add(PeakGroup::Miss, i, -1, Ratio(e.area, std::sqrt(e.gross)));
            else
                ++result.undetectable;
            continue;
        }
        // The order of tests sets priority: annihilation first, then Large, then SmallHigh, and
        // SmallLow otherwise. For example, 50 counts on a gross of 400 is not Large (50 < 10 ×
        // 20), but 150 < 400, so it is SmallHigh.
        PeakGroup group = PeakGroup::SmallLow;
        if (e.annihilation)
            group = PeakGroup::Annihilation;
        else if (e.area > 10.0 * std::sqrt(e.gross))
            group = PeakGroup::Large;
        else if (3.0 * e.area < e.gross)
            group = PeakGroup::SmallHigh;
        const FoundPeak& f = found[j];
        add(group, i, j, Ratio(f.area - e.area, f.areaUncert));
    }
    // Matched peaks and peaks at or below the minimum energy are skipped; an unmatched peak within
    // half a bump's FWHM is counted but not scored.
    for (int j = 0; j < static_cast<int>(found.size()); ++j) {
        const FoundPeak& f = found[j];
        if (match.referenceFor[j] >= 0 || !(f.energy > options.minimumEnergy)) continue;
        const bool onBump = std::any_of(
            expected.broad.begin(), expected.broad.end(),
            [&](const BroadPeak& b) { return std::fabs(f.energy - b.energy) < 0.5 * b.fwhm; });
        if (onBump)
            ++result.onBroadPeaks;
        else
            add(PeakGroup::FalseHit, -1, j, Ratio(f.area, f.areaUncert));
    }
    return result;
}

NuclideScores ScoreNuclides(const Truth& truth, const AnalysisResults& results) {
    NuclideScores scores;
    // A zero or negative sample size counts as 1, which leaves true activities unscaled.
    const double size = results.sampleSize > 0.0 ? results.sampleSize : 1.0;
    // Each reported row pairs once, so two truth rows with one name take two reported rows in
    // order; rows left unused become the extra rows after the loop.
    std::vector<bool> used(results.nuclides.size(), false);
    auto limitOf = [&](const std::string& name) {
        for (const ReportedLimit& l : results.limits)
            if (SameName(l.name, name)) return l.limit;
        return kNotComputed;
    };
    for (const TrueNuclide& t : truth.nuclides) {
        NuclideScore s;
        s.name = t.name;
        s.trueValue = t.sampleBq / size;
        s.reported = s.sigma = s.ratio = s.z = kNotComputed;
        s.limit = limitOf(t.name);
        int found = -1;
        for (int k = 0; k < static_cast<int>(results.nuclides.size()); ++k) {
            if (!used[k] && SameName(results.nuclides[k].name, t.name)) {
                found = k;
                break;
            }
        }
        if (found < 0) {
            // With no reported limit, the NaN makes this comparison false, so the nuclide counts
            // as Missed.
            s.outcome = s.trueValue < s.limit ? NuclideOutcome::BelowLimit : NuclideOutcome::Missed;
            ++(s.outcome == NuclideOutcome::Missed ? scores.missed : scores.belowLimit);
            scores.rows.push_back(s);
            continue;
        }
        used[found] = true;
        const ReportedActivity& r = results.nuclides[found];
        s.outcome = NuclideOutcome::Reported;
        s.flag = r.flag;
        s.reported = r.value;
        s.sigma = r.sigma;
        // A ratio needs a finite report and a positive true value; a z needs a positive sigma, and
        // only such z values enter the chi-square.
        if (std::isfinite(r.value) && s.trueValue > 0.0) s.ratio = r.value / s.trueValue;
        if (std::isfinite(r.value) && r.sigma > 0.0) {
            s.z = (r.value - s.trueValue) / r.sigma;
            scores.z.Add(s.z);
        }
        ++scores.reported;
        scores.rows.push_back(s);
    }
    for (std::size_t k = 0; k < results.nuclides.size(); ++k) {
        if (used[k]) continue;
        const ReportedActivity& r = results.nuclides[k];
        NuclideScore s;
        s.name = r.name;
        s.flag = r.flag;
        // Cascade-sum rows are listed but added to no total.
        s.outcome =
            r.cascadeSumming ? NuclideOutcome::CascadeSum : NuclideOutcome::FalseIdentification;
        s.trueValue = s.ratio = s.z = kNotComputed;
        s.reported = r.value;
        s.sigma = r.sigma;
        s.limit = limitOf(r.name);
        if (s.outcome == NuclideOutcome::FalseIdentification) ++scores.falseIdentifications;
        scores.rows.push_back(s);
    }
    return scores;
}

std::string OutcomeName(NuclideOutcome outcome) {
    switch (outcome) {
        case NuclideOutcome::Reported:
            return "reported";
        case NuclideOutcome::Missed:
            return "MISSED";
        case NuclideOutcome::BelowLimit:
            return "below limit";
        case NuclideOutcome::FalseIdentification:
            return "FALSE ID";
        case NuclideOutcome::CascadeSum:
            return "cascade sum";
    }
    // Reached only for a value outside the enumerators.
    return "";
}

std::string FormatTruthPeakScore(const TruthPeakScore& score) {
    std::string text = FormatScore(score.score);
    char line[128];
    std::snprintf(line, sizeof line, "%-30s %5d\n%-30s %5d\n", "Undetectable, not found",
                  score.undetectable, "Found on backscatter bumps", score.onBroadPeaks);
    return text + line;
}

std::string FormatTruthPeaks(const TruthPeakScore& score, const ExpectedPeaks& expected,
                             const std::vector<FoundPeak>& found) {
    std::string text =
        "Group                        E true    E found     A true    A found   dA found        z  "
        "FWHM true found  Sources\n";
    char line[256];
    for (const ScoredPeak& p : score.score.peaks) {
        // A miss has no found peak and a false hit has no reference, so their empty columns print
        // 0 and a false hit's sources column stays blank.
        const ExpectedPeak* e = p.reference >= 0 ? &expected.narrow[p.reference] : nullptr;
        const FoundPeak* f = p.found >= 0 ? &found[p.found] : nullptr;
        std::snprintf(
            line, sizeof line, "%-28s %8.2f %10.2f %10.1f %10.1f %10.1f %8.2f %10.3f %5.3f  ",
            GroupName(p.group).c_str(), e ? e->energy : 0.0, f ? f->energy : 0.0, e ? e->area : 0.0,
            f ? f->area : 0.0, f ? f->areaUncert : 0.0, p.z, e ? e->fwhm : 0.0, f ? f->fwhm : 0.0);
        text += line;
        text += (e ? e->sources : std::string()) + "\n";
    }
    return text;
}

std::string FormatNuclideScores(const NuclideScores& scores) {
    std::string text =
        "Nuclide   Outcome          True    Reported    1 sigma    Ratio       z       Limit  "
        "Flag\n";
    char line[200];
    for (const NuclideScore& s : scores.rows) {
        std::snprintf(line, sizeof line, "%-9s %-12s %s %s %s %s %s %s  %s\n", s.name.c_str(),
                      OutcomeName(s.outcome).c_str(), Cell("%11.4g", s.trueValue).c_str(),
                      Cell("%11.4g", s.reported).c_str(), Cell("%10.3g", s.sigma).c_str(),
                      Cell("%8.3f", s.ratio).c_str(), Cell("%7.2f", s.z).c_str(),
                      Cell("%11.4g", s.limit).c_str(), s.flag.c_str());
        text += line;
    }
    // The chi-square and its count cover only the reported nuclides that got a z.
    std::snprintf(line, sizeof line,
                  "Reported %d, missed %d, below their limit %d, false identifications %d; "
                  "activity reduced chi-square %.2f over %d\n",
                  scores.reported, scores.missed, scores.belowLimit, scores.falseIdentifications,
                  scores.z.ReducedChiSquare(), scores.z.count);
    return text + line;
}

}  // namespace corvalites::scoring
