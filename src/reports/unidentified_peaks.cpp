/*
 * Builds the unidentified-peaks part of the activity report text. Peaks are numbered from 1 and
 * PeakCount bounds them by the peak list; WriteUnidentifiedPeaks converts every centroid to an
 * energy once into a PeakView, notes whether energies rise with the peak number, and precomputes
 * each nuclide's strongest in-range line and whether it was reported. Each unidentified peak gets
 * a table row with nearby library nuclides, then escape hints from higher-numbered peaks and sum
 * hints from lower-numbered pairs. MarkSignificantUnidentifiedPeaks sets the per-peak and
 * workspace significance flags on its own.
 */
#include "reports/unidentified_peaks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "calibration/current_calibration.h"
#include "calibration/energy_tolerance.h"
#include "numeric/report_format.h"
#include "workspace/workspace.h"

namespace corvalites {

namespace {

// Width of the possible-nuclides column; the first name that would overflow it ends the list.
constexpr std::size_t kPossibleNamesWidth = 32;
constexpr float kEscapeParentMinimum = 1100.0f;   // keV: pair production needs a hard line
constexpr float kSignificantUncertainty = 30.0f;  // percent

// Formats one integer with the given printf conversion into a 32-character buffer.
std::string Integer(const char* conversion, int value) {
    char text[32];
    std::snprintf(text, sizeof text, conversion, value);
    return text;
}

// A nuclide's name cut to its 7 name characters (the eighth carries the
// report flag during an analysis), blank-padded.
std::string ShortName(const NuclideRecord& record) {
    return PaddedName(record.name.str()).substr(0, kNuclideNameSize - 1);
}

// The number of peaks, never more than the list holds.
int PeakCount(const Workspace& ws) {
    // Entry 0 is not a peak, so a list of 50 entries holds at most 49; a count of 60 gives 49 and
    // a count of -3 gives 0.
    const int room = static_cast<int>(ws.peaks.entries.size()) - 1;
    return ws.peaks.count < 0 ? 0 : (ws.peaks.count > room ? room : ws.peaks.count);
}

struct PeakView {
    // Element 0 stays 0.0 and is never read as a peak energy.
    std::vector<float> energy;  // index = peak number
    // Refers to the workspace's list, so a view must not outlive it.
    const PeakList& list;
    bool ascending = false;  // energies rise with the peak number (the usual calibration)
    float rate(int n) const { return list[n].gammasPerSecond; }
};

// The strongest emission probability of each nuclide among its lines inside
// the analysis energy range (all its lines when no range was set).
std::vector<float> StrongestLines(const Workspace& ws) {
    const auto& lib = ws.library;
    const float low = ws.quant.energyLow;
    const float high = ws.quant.energyHigh;
    // A high limit not above the low one, such as both 0, means no range.
    const bool ranged = high > low;
    std::vector<float> strongest(static_cast<std::size_t>(lib.nuclideCount()), 0.0f);
    for (const GammaLine& line : lib.lines) {
        if (line.nuclide < 0 || line.nuclide >= lib.nuclideCount()) continue;
        // The bounds are open: a line exactly at the low or high limit is left out.
        if (ranged && !(line.energy > low && line.energy < high)) continue;
        float& s = strongest[static_cast<std::size_t>(line.nuclide)];
        if (line.emission > s) s = line.emission;
    }
    return strongest;
}

std::vector<bool> ReportedNuclides(const Workspace& ws) {
    std::vector<bool> reported(static_cast<std::size_t>(ws.library.nuclideCount()), false);
    for (const ReportedNuclide& r : ws.quant.reported) {
        if (r.libraryIndex >= 0 && r.libraryIndex < ws.library.nuclideCount())
            reported[static_cast<std::size_t>(r.libraryIndex)] = true;
    }
    return reported;
}

// Names of the nuclides with a line near `energy`, one per matching line in
// library order, as many as fit in 32 characters. A reported nuclide's weak
// lines count (down to 1 % of its strongest), another's only from 10 %.
std::string PossibleNuclides(const Workspace& ws, float energy, const std::vector<float>& strongest,
                             const std::vector<bool>& reported) {
    // With an energy tolerance of 1.0 keV, library lines within 1.5 keV of the peak are
    // candidates.
    const float window = 1.5f * EnergyTolerance(ws, energy);
    std::string names;
    for (const GammaLine& line : ws.library.lines) {
        if (line.nuclide < 0 || line.nuclide >= ws.library.nuclideCount()) continue;
        if (!(std::fabs(line.energy - energy) < window)) continue;
        const auto k = static_cast<std::size_t>(line.nuclide);
        // With a strongest emission of 0.8, a reported nuclide's line needs more than 0.008 and
        // another's more than 0.08.
        const float share = reported[k] ? 0.01f : 0.1f;
        if (!(line.emission > share * strongest[k])) continue;
        const std::string name = ShortName(ws.library.records[k]) + " ";
        if (names.size() + name.size() > kPossibleNamesWidth) break;
        names += name;
    }
    return names;
}

// A strong line above 1100 keV loses one or both 511 keV annihilation
// photons: its escape peaks sit 511 and 1022 keV lower.
std::string EscapeHints(const Workspace& ws, const PeakView& peaks, int n) {
    const float energy = peaks.energy[static_cast<std::size_t>(n)];
    const float window = 0.75f * EnergyTolerance(ws, energy);
    std::string text;
    // Walks from the highest-numbered peak down to n + 1 and stops at the first peak at or below
    // 1100 keV.
    for (int j = static_cast<int>(peaks.energy.size()) - 1; j > n; --j) {
        const float parent = peaks.energy[static_cast<std::size_t>(j)];
        if (!(parent > kEscapeParentMinimum)) break;
        // The parent's rate must be over ten times that of peak n.
        if (!(peaks.rate(j) > 10.0f * peaks.rate(n))) continue;
        const std::string at = FormatNumber("%6.1f", 6, parent);
        // For peak n at 1000 keV, a parent at 2022 keV gives the double escape hint and ends the
        // walk; one at 1511 keV gives a single escape hint and the walk goes on.
        if (std::fabs(parent - 1022.0f - energy) < window) {
            text +=
                "    This could be the Double Escape Peak from the Peak at " + at + " keV.\r\n\r\n";
            break;
        }
        if (std::fabs(parent - 511.0f - energy) < window)
            text += "    This could be the Escape Peak from the Peak at " + at + " keV.\r\n\r\n";
    }
    return text;
}

std::string AttributedName(const Workspace& ws, int peak) {
    const auto& attribution = ws.quant.peakAttribution;
    // An unattributed peak, or one beyond the attribution list, gives 7 blanks, the width of a
    // ShortName.
    if (peak < 0 || static_cast<std::size_t>(peak) >= attribution.size())
        return std::string(7, ' ');
    const int index = attribution[static_cast<std::size_t>(peak)];
    if (index < 0 || index >= ws.library.nuclideCount()) return std::string(7, ' ');
    return ShortName(ws.library.records[static_cast<std::size_t>(index)]);
}

// Two strong lower peaks detected together add up to a peak at the sum of
// their energies (true coincidence or random summing).
std::string SumHints(const Workspace& ws, const PeakView& peaks, int n) {
    const float energy = peaks.energy[static_cast<std::size_t>(n)];
    const float tol = EnergyTolerance(ws, energy);
    // Each partner must be over three times as intense as peak n.
    const double strong = 3.0 * peaks.rate(n);
    struct Pair {
        int a, b;
        double product;
    };
    std::vector<Pair> pairs;
    double largest = 0.0;
    // Only peaks numbered below n are partners, and the first of a pair must lie at or below half
    // of energy + tol, so it is the lower one.
    for (int a = 1; a < n; ++a) {
        const float ea = peaks.energy[static_cast<std::size_t>(a)];
        if (!(peaks.rate(a) > strong) || !(ea <= 0.5f * (energy + tol))) continue;
        // b from a on: each pair once, a peak may pair with itself. With
        // rising energies only the partners near energy - ea need a look.
        int from = a;
        if (peaks.ascending) {
            const auto first = peaks.energy.begin() + a;
            const auto last = peaks.energy.begin() + n;
            // For a peak at 1332 keV, ea of 500 keV and a tolerance of 2 keV, the search starts at
            // the first peak at or above 830 keV, never before a.
            from = static_cast<int>(std::lower_bound(first, last, energy - ea - tol) -
                                    peaks.energy.begin());
        }
        for (int b = from; b < n; ++b) {
            const float eb = peaks.energy[static_cast<std::size_t>(b)];
            // Once eb is a tolerance past energy - ea, rising energies cannot match again.
            if (peaks.ascending && eb + ea - energy >= tol) break;
            if (!(peaks.rate(b) > strong)) continue;
            if (!(std::fabs(ea + eb - energy) < tol)) continue;
            const double product = static_cast<double>(peaks.rate(a)) * peaks.rate(b);
            // largest tracks the biggest rate product among all matching pairs.
            if (pairs.empty() || product > largest) largest = product;
            pairs.push_back({a, b, product});
        }
    }
    std::string text;
    for (const Pair& p : pairs) {
        // Pairs whose product is not above 30 % of the largest are dropped: with a largest of 100,
        // only products above 30 are written.
        if (!(p.product > 0.3 * largest)) continue;
        text += "    This could be the Sum Peak from the Peaks at " +
                FormatNumber("%6.1f", 6, peaks.energy[static_cast<std::size_t>(p.a)]) +
                " keV. and " +
                FormatNumber("%6.1f", 6, peaks.energy[static_cast<std::size_t>(p.b)]) + " keV.\r\n";
        const auto& attribution = ws.quant.peakAttribution;
        auto attributed = [&](int peak) {
            return static_cast<std::size_t>(peak) < attribution.size() &&
                   attribution[static_cast<std::size_t>(peak)] >= 0;
        };
        // The attribution line is written only when at least one of the two peaks has a nuclide.
        if (attributed(p.a) || attributed(p.b)) {
            text += std::string(50, ' ') + "( " + AttributedName(ws, p.a) + ")      ( " +
                    AttributedName(ws, p.b) + ")\r\n";
        }
        text += std::string(30, ' ') + "Gammas per second:- " +
                TwoDigitExponents(FormatNumber("%9.2e", 9, peaks.rate(p.a))) + "  and  " +
                TwoDigitExponents(FormatNumber("%9.2e", 9, peaks.rate(p.b))) + "\r\n";
    }
    return text;
}

}  // namespace

bool IsUnidentifiedPeak(const Workspace& ws, int peak) {
    // Numbers outside 1..PeakCount are never unidentified.
    if (peak < 1 || peak > PeakCount(ws)) return false;
    const PeakRecord& p = ws.peaks[peak];
    return p.netAreaUncert > 0.0f && p.unidentified;
}

void WriteUnidentifiedPeaks(Workspace& ws) {
    // Writes nothing at all, not even the all-identified line.
    if (ws.quant.matrixTooBig) return;
    const int count = PeakCount(ws);
    std::string& out = ws.quant.activityText;

    bool any = false;
    // Stops at the first unidentified peak; none found writes one line and skips the table.
    for (int n = 1; n <= count && !any; ++n) any = IsUnidentifiedPeak(ws, n);
    if (!any) {
        out += "\r\n All Peaks were identified.\r\n";
        return;
    }

    PeakView peaks{std::vector<float>(static_cast<std::size_t>(count) + 1, 0.0f), ws.peaks};
    for (int n = 1; n <= count; ++n)
        peaks.energy[static_cast<std::size_t>(n)] = ChannelToEnergy(ws, ws.peaks[n].centroid);
    // The check starts at element 1, since element 0 is not a peak.
    peaks.ascending = std::is_sorted(peaks.energy.begin() + 1, peaks.energy.end());
    const std::vector<float> strongest = StrongestLines(ws);
    const std::vector<bool> reported = ReportedNuclides(ws);

    out += "\r\nThe following Peak/s were unidentified :-\r\n \r\n";
    out += " Peak  Peak    Gammas   Uncertainty   Possible Nuclide/s\r\n";
    out += "Number Energy  per second    (%)\r\n \r\n";
    for (int n = 1; n <= count; ++n) {
        if (!IsUnidentifiedPeak(ws, n)) continue;
        const PeakRecord& p = ws.peaks[n];
        const float energy = peaks.energy[static_cast<std::size_t>(n)];
        out += Integer("%4d", n) + " " + FormatNumber("%8.2f", 8, energy) + "  " +
               TwoDigitExponents(FormatNumber("%11.4e", 11, p.gammasPerSecond)) + "  " +
               FormatNumber("%6.2f", 6, p.gammasPerSecondUncert) + "   " +
               PossibleNuclides(ws, energy, strongest, reported) + "\r\n";
        out += EscapeHints(ws, peaks, n);
        out += SumHints(ws, peaks, n);
    }
}

bool MarkSignificantUnidentifiedPeaks(Workspace& ws) {
    bool found = false;
    for (int n = 1; n <= PeakCount(ws); ++n) {
        PeakRecord& p = ws.peaks[n];
        // Every peak in range is rewritten, so marks from an earlier call are cleared on peaks
        // that no longer qualify.
        p.significantUnidentified =
            IsUnidentifiedPeak(ws, n) && p.fitted != 0 && p.netAreaUncert < kSignificantUncertainty;
        found = found || p.significantUnidentified;
    }
    ws.quant.significantUnidentified = found;
    return found;
}

}  // namespace corvalites
