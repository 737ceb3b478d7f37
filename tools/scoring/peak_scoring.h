#pragma once
// Scoring of a peak analysis against a reference peak list, the way peak
// analysis programs are compared on the IAEA 1995 test spectra: peaks are
// matched by energy, every match, miss and false hit gives a z value, and
// the reduced chi-square (mean z^2) is reported per group of peaks.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvalites::scoring {

struct ReferencePeak {
    double energy = 0.0;  // keV
    double energyUncert = 0.0;
    double area = 0.0;  // net counts
    double areaUncert = 0.0;
    bool use = true;
    // Counts in the spectrum over the peak (net and continuum), which tells
    // a small peak on a high continuum from one on a low continuum; 0 when
    // unknown.
    double gross = 0.0;
};

struct FoundPeak {
    int number = 0;       // in the analysis' own list
    double energy = 0.0;  // keV
    double energyUncert = 0.0;
    double area = 0.0;        // net counts
    double areaUncert = 0.0;  // counts, one standard deviation
    double fwhm = 0.0;        // keV
};

enum class PeakGroup {
    Large,         // reference area above 10 of its uncertainties
    SmallHigh,     // small, on a continuum above twice its area
    SmallLow,      // small, on a lower continuum
    Annihilation,  // the Doppler-broadened 511 keV peak
    Miss,          // a reference peak not found
    FalseHit,      // a peak found where the reference has none
};
inline constexpr int kPeakGroupCount = 6;

struct GroupScore {
    int count = 0;
    double sumSquares = 0.0;
    // Mean z^2; 0 for an empty group.
    double ReducedChiSquare() const { return count > 0 ? sumSquares / count : 0.0; }
    void Add(double z) {
        ++count;
        sumSquares += z * z;
    }
};

struct ScoredPeak {
    PeakGroup group = PeakGroup::Large;
    int reference = -1;  // index into the reference list, -1 for a false hit
    int found = -1;      // index into the found list, -1 for a miss
    double z = 0.0;
};

struct Score {
    std::array<GroupScore, kPeakGroupCount> groups{};
    GroupScore total;
    std::vector<ScoredPeak> peaks;  // by reference energy, false hits after

    const GroupScore& operator[](PeakGroup g) const { return groups[static_cast<int>(g)]; }
};

struct ScoringOptions {
    double minimumEnergy = 100.0;  // only peaks above it count, keV
    // A reference peak this near 511 keV is the annihilation peak.
    double annihilationWindow = 1.5;
    // FWHM (keV) used in the energy match when a found peak carries none.
    double defaultFwhm = 1.5;
};

// "energy dE area dA flag" lines. Lines that are blank or start with '#'
// are skipped; any other line that does not hold five numbers is an error
// (*error names the line and the result is empty).
std::vector<ReferencePeak> ParseReferenceList(std::string_view text, std::string* error);

// The rows of a "Peak Database.csv": peak number, energy, significance,
// area, uncertainty (percent at `sigmaFactor` standard deviations), rate,
// rate uncertainty, FWHM. The two title lines are skipped; a row that does
// not parse is an error.
std::vector<FoundPeak> ParsePeakDatabase(std::string_view text, double sigmaFactor,
                                         std::string* error);

// The fitted peaks of a "Peak data.bin" image that kept an area (net
// uncertainty above 0), with energies from the spectrum's calibration. A
// short image or one whose peak count is out of range is an error.
std::vector<FoundPeak> ParsePeakListFile(std::span<const std::uint8_t> image,
                                         const std::function<double(double)>& channelToEnergy,
                                         double sigmaFactor, std::string* error);

// Counts over channels [centre - halfWidth, centre + halfWidth], clamped to
// the spectrum.
double GrossCounts(std::span<const double> counts, double centreChannel, double halfWidth);

// Which found peak each reference peak matched and the reverse (-1: none).
struct PeakMatch {
    std::vector<int> foundFor;      // per reference peak
    std::vector<int> referenceFor;  // per found peak
};

// Pairs found and reference peaks, nearest pairs first, one to one, by the
// energy rule of ScorePeaks; the `use` flags play no part here.
PeakMatch MatchPeaks(const std::vector<ReferencePeak>& reference,
                     const std::vector<FoundPeak>& found, const ScoringOptions& options = {});

// Matches found peaks to reference peaks, nearest pairs first, one to one:
// |E1 - E2| < 2 sqrt(dE1^2 + dE2^2) or < half the found peak's FWHM. Then
// z = (Am - Ar) / sqrt(dAm^2 + dAr^2) for a match, Ar / (sqrt(20) dAr) for
// a miss (the reference counted 20 times longer than the spectrum) and
// Am / dAm for a false hit. Reference peaks flagged not to be used, and
// found peaks that match one, take no part.
Score ScorePeaks(const std::vector<ReferencePeak>& reference, const std::vector<FoundPeak>& found,
                 const ScoringOptions& options = {});

// The caption of a group in the score table.
std::string GroupName(PeakGroup group);

// The score table: one line per group with its peak count and reduced
// chi-square, then the total.
std::string FormatScore(const Score& score);

// One line per scored peak: group, energies, areas and z.
std::string FormatScoredPeaks(const Score& score, const std::vector<ReferencePeak>& reference,
                              const std::vector<FoundPeak>& found);

}  // namespace corvalites::scoring
