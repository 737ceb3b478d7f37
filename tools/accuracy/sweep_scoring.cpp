/*
 * Scores the analysis of sweep spectra against their simulated truth and builds the sweep's
 * markdown table. Score reads the truth file, the spectrum and the analysis JSON in that order,
 * and stops at the first failure. It reads the spectrum into the shared Workspace before
 * SetGrossCounts is given it, then matches found peaks to true ones. ScoreSweepSpectrum reduces
 * that match to one LineOutcome for the true line nearest the swept energy, and ScoreWholeSpectrum
 * formats the whole match. FormatSweepTable then averages those outcomes over the seeds of each
 * cell.
 */
#include "accuracy/sweep_scoring.h"

#include <cmath>
#include <cstdio>

#include "scoring/analysis_scoring.h"

namespace corvalites::accuracy {
namespace {

namespace fs = std::filesystem;
using namespace scoring;

// For a line with a 1.6 keV FWHM, false peaks up to 8 keV below the line count as tail peaks.
constexpr double kTailReach = 5.0;  // FWHM below the line

struct Scored {
    ExpectedPeaks expected;
    AnalysisResults results;
    TruthPeakScore score;
};

bool Score(Workspace& ws, const fs::path& lab, const std::string& name, Scored* s,
           std::string* error) {
    std::string text;
    if (!ReadText(lab / (name + ".truth.csv"), &text, error)) return false;
    const Truth truth = ParseTruthFile(text, error);
    // A truth file that yields no peaks stops the scoring as a failure.
    if (truth.peaks.empty()) return false;
    if (!ReadScoredSpectrum(ws, lab / (name + ".dat"), error)) return false;
    s->expected = ExpectedPeaksOf(truth);
    SetGrossCounts(ws, s->expected);
    // The shipped parameters quote peak areas at one standard deviation.
    if (!ReadAnalysisResults(lab / (name + ".json"), 1.0, &s->results, error)) return false;
    s->score = ScoreTruthPeaks(s->expected, s->results.peaks);
    return true;
}

// NAN for an empty list, so Cell prints "-" for a cell where no seed found the line.
double Mean(const std::vector<double>& v) {
    double sum = 0.0;
    for (double x : v) sum += x;
    return v.empty() ? NAN : sum / static_cast<double>(v.size());
}

// Sample standard deviation with n - 1; one value gives NAN, not zero.
double StandardDeviation(const std::vector<double>& v) {
    if (v.size() < 2) return NAN;
    const double m = Mean(v);
    double squares = 0.0;
    for (double x : v) squares += (x - m) * (x - m);
    return std::sqrt(squares / static_cast<double>(v.size() - 1));
}

// Non-finite values, which is what Mean and StandardDeviation return for too few values, become
// "-".
std::string Cell(const char* format, double value) {
    if (!std::isfinite(value)) return "-";
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

bool ScoreSweepSpectrum(Workspace& ws, const fs::path& lab, const std::string& name, double energy,
                        LineOutcome* outcome, std::string* error) {
    Scored s;
    if (!Score(ws, lab, name, &s, error)) return false;
    *outcome = LineOutcome{};
    // Nearest narrow true peak to `energy`; on a tie the earlier one stays. With lines at 100 and
    // 120 keV and energy 111, the 120 keV line is chosen (9 < 11).
    int line = -1;
    for (int i = 0; i < static_cast<int>(s.expected.narrow.size()); ++i)
        if (line < 0 || std::fabs(s.expected.narrow[i].energy - energy) <
                            std::fabs(s.expected.narrow[line].energy - energy))
            line = i;
    // Only reached when the truth has no narrow peaks.
    if (line < 0) {
        *error = name + ": the line is not in the truth file";
        return false;
    }
    const ExpectedPeak& truePeak = s.expected.narrow[static_cast<std::size_t>(line)];
    for (const ScoredPeak& p : s.score.score.peaks) {
        if (p.group == PeakGroup::FalseHit) {
            ++outcome->falsePeaks;
            // `found` indexes results.peaks. A false peak at 655 keV under a 661.7 keV line with
            // 1.6 keV FWHM is 6.7 keV below and counts as a tail peak; one at 663 keV gives a
            // negative `below` and does not.
            const double below = energy - s.results.peaks[static_cast<std::size_t>(p.found)].energy;
            if (below > 0.0 && below <= kTailReach * truePeak.fwhm) ++outcome->tailFalsePeaks;
        } else if (p.reference == line && p.found >= 0) {
            outcome->found = true;
            outcome->ratio =
                s.results.peaks[static_cast<std::size_t>(p.found)].area / truePeak.area;
            outcome->z = p.z;
        }
    }
    return true;
}

bool ScoreWholeSpectrum(Workspace& ws, const fs::path& lab, const std::string& name,
                        std::string* table, std::string* error) {
    Scored s;
    if (!Score(ws, lab, name, &s, error)) return false;
    *table = FormatTruthPeakScore(s.score);
    return true;
}

std::string FormatSweepTable(const std::vector<SweepCell>& cells) {
    std::string out =
        "| Energy (keV) | Counts | Found | Area found / true | SD over seeds | Mean z | "
        "False peaks / spectrum | In the tail / spectrum |\n"
        "|---|---|---|---|---|---|---|---|\n";
    for (const SweepCell& c : cells) {
        std::vector<double> ratios, zs;
        double falsePeaks = 0.0, tail = 0.0;
        for (const LineOutcome& o : c.outcomes) {
            if (o.found) ratios.push_back(o.ratio);
            if (o.found) zs.push_back(o.z);
            falsePeaks += o.falsePeaks;
            tail += o.tailFalsePeaks;
        }
        // n counts every analysed seed, whether or not it found the line, so the false peak
        // columns are per spectrum. Failed runs are not in n.
        const double n = static_cast<double>(c.outcomes.size());
        char row[256];
        // The found column reads, e.g., "3/5 (1 failed)": seeds that found the line over seeds
        // analysed.
        std::snprintf(
            row, sizeof row, "| %.0f | %.0e | %zu/%zu%s | %s | %s | %s | %s | %s |\n", c.energy,
            c.counts, ratios.size(), c.outcomes.size(),
            c.failedRuns ? (" (" + std::to_string(c.failedRuns) + " failed)").c_str() : "",
            Cell("%.4f", Mean(ratios)).c_str(), Cell("%.4f", StandardDeviation(ratios)).c_str(),
            Cell("%.2f", Mean(zs)).c_str(), Cell("%.2f", n > 0 ? falsePeaks / n : NAN).c_str(),
            Cell("%.2f", n > 0 ? tail / n : NAN).c_str());
        out += row;
    }
    return out;
}

}  // namespace corvalites::accuracy
