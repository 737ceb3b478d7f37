#pragma once
// Scoring an analysis against the truth of a simulated spectrum: the peaks
// found against the peaks drawn, and the activities reported against the
// activities put in. The true areas and activities are exact, so only the
// analysis' own uncertainties enter the z values.

#include <string>
#include <vector>

#include "scoring/peak_scoring.h"
#include "scoring/results_json.h"
#include "scoring/truth_list.h"

namespace corvalites::scoring {

// A peak the analysis could find: the narrow true peaks closer together
// than half a FWHM summed into one (no fit can part them, and lines of
// different sources at one energy are separate truth rows).
struct ExpectedPeak {
    double energy = 0.0;   // keV, area-weighted
    double channel = 0.0;  // area-weighted
    double fwhm = 0.0;     // keV, of the largest part
    double area = 0.0;     // counts
    bool annihilation = false;
    std::string sources;  // "Bi-214 full-energy + background Bi-214 full-energy"
    // Counts in the spectrum within one FWHM of the centre (see
    // SetExpectedGross); 0 when unknown.
    double gross = 0.0;

    // The continuum (and neighbouring peaks) under the peak.
    double Continuum() const { return gross > area ? gross - area : 0.0; }
    // Currie's detection limit over that continuum: a peak this large is
    // found 95 times out of 100, so not finding it is a miss.
    bool Detectable() const;
};

// A backscatter bump: tens of keV wide, no peak of the fit's shape.
struct BroadPeak {
    double energy = 0.0;
    double fwhm = 0.0;
};

struct ExpectedPeaks {
    std::vector<ExpectedPeak> narrow;  // by energy
    std::vector<BroadPeak> broad;
};

struct TruthOptions {
    double minimumEnergy = 0.0;  // only peaks above it count, keV
    double defaultFwhm = 1.5;    // keV, for a found peak that carries none
};

ExpectedPeaks ExpectedPeaksOf(const Truth& truth);

struct TruthPeakScore {
    // Groups as in ScorePeaks, indices into ExpectedPeaks::narrow.
    // Matched: z = (found - true) / found uncertainty. Large: the true area
    // above 10 sqrt(gross) (under 10 % counting uncertainty to expect);
    // small peaks on a high continuum: 3 area < gross. Miss: a detectable
    // peak not found, z = area / sqrt(gross), the significance it would
    // have had. False hit: a found peak with no true peak, z = A / dA.
    Score score;
    int undetectable = 0;  // true peaks below their detection limit and not found: not scored
    int onBroadPeaks = 0;  // found peaks within half a bump's FWHM of it: not scored
};

TruthPeakScore ScoreTruthPeaks(const ExpectedPeaks& expected, const std::vector<FoundPeak>& found,
                               const TruthOptions& options = {});

enum class NuclideOutcome {
    Reported,             // in the truth and reported
    Missed,               // in the truth, not reported, above its limit of detection
    BelowLimit,           // in the truth, not reported, below its limit of detection
    FalseIdentification,  // reported, not in the truth
    CascadeSum,           // a cascade summing pseudo-nuclide: not scored
};

struct NuclideScore {
    std::string name;
    NuclideOutcome outcome = NuclideOutcome::Reported;
    std::string flag;
    double trueValue =
        0.0;                // per unit of sample size at the sample date; NaN when not in the truth
    double reported = 0.0;  // decay corrected, per unit of sample size; NaN when not reported
    double sigma = 0.0;     // its one standard deviation
    double ratio = 0.0;     // reported / true; NaN when either is missing or true is 0
    double z = 0.0;         // (reported - true) / sigma; NaN when not computable
    double limit = 0.0;     // the reported limit of detection; NaN when none
};

struct NuclideScores {
    std::vector<NuclideScore> rows;  // truth nuclides in truth order, then the others
    GroupScore z;                    // over the reported truth nuclides with a z
    int reported = 0, missed = 0, belowLimit = 0, falseIdentifications = 0;
};

// True activities are per unit of sample size (divided by the document's
// sample size, when it has one). Names compare without regard to case.
NuclideScores ScoreNuclides(const Truth& truth, const AnalysisResults& results);

std::string OutcomeName(NuclideOutcome outcome);

// The group table of a truth peak score, with the unscored counts.
std::string FormatTruthPeakScore(const TruthPeakScore& score);

// One line per scored peak: group, energies, areas, z, FWHMs and sources.
std::string FormatTruthPeaks(const TruthPeakScore& score, const ExpectedPeaks& expected,
                             const std::vector<FoundPeak>& found);

// One line per nuclide and the totals.
std::string FormatNuclideScores(const NuclideScores& scores);

}  // namespace corvalites::scoring
