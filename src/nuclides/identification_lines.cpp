// Matching a nuclide's library lines to the peaks of the spectrum.

#include <cmath>

#include "calibration/energy_tolerance.h"
#include "nuclides/identification_steps.h"
#include "numeric/report_format.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

// A peak counts as present only when its net area uncertainty is positive; a peak whose fit found
// no area has zero there.
bool Present(const PeakRecord& peak) {
    return peak.netAreaUncert > 0.0f;
}

// Peaks put at library energies count for a nuclide reported unconditionally
// even where the fit found no area, and get 1 keV more room.
bool IsCandidate(const PeakRecord& peak, bool unconditional) {
    return Present(peak) || (unconditional && peak.libraryEnergy != 0);
}

// Entry 0 of peakEnergy is unused, so peaks are numbered 1 to size minus one. An empty vector
// gives -1 and the loops over peaks do not run.
int PeakCount(const IdentificationScene& scene) {
    return static_cast<int>(scene.peakEnergy.size()) - 1;
}

}  // namespace

// The first line in range is always taken, and later lines replace it only when strictly stronger,
// so ties keep the earlier line. With no line in range, ymax stays 0 and strongest stays -1.
void FindStrongestLine(const IdentificationScene& scene, Candidate& c) {
    c.ymax = 0.0f;
    c.strongest = -1;
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
        const GammaLine& line = c.lines[i];
        if (!scene.InRange(line.energy)) continue;
        if (c.strongest < 0 || line.emission > c.ymax) {
            c.ymax = line.emission;
            c.strongest = static_cast<int>(i);
        }
    }
}

void MatchLines(const Workspace& ws, const IdentificationScene& scene, Candidate& c,
                std::string& diagnostic) {
    // The zeros set here are what lines out of range keep, so they read as unmatched in
    // ConfirmByLimits and AssignLines.
    c.matchedPeak.assign(c.lines.size(), 0);
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
        const GammaLine& line = c.lines[i];
        const float e = line.energy;
        if (!scene.InRange(e)) continue;
        const float tol = EnergyTolerance(ws, e);

        int best = 0;
        int matches = 0;
        float bestDistance = 0.0f;
        for (int k = 1; k <= PeakCount(scene); ++k) {
            const PeakRecord& peak = ws.peaks[k];
            if (!IsCandidate(peak, c.unconditional)) continue;
            // For example, with a tolerance of 1.5 keV, a peak placed at a library energy for an
            // unconditional nuclide gets 2.5 keV. A peak at 663.0 then matches a 661.66 keV line
            // (distance 1.34). Both bounds are strict.
            const float window = tol + (c.unconditional && peak.libraryEnergy != 0 ? 1.0f : 0.0f);
            const float pe = scene.peakEnergy[static_cast<std::size_t>(k)];
            if (!(pe > e - window && pe < e + window)) continue;
            AppendFormatted(diagnostic, "Matched %6.1f with %6.1f, Yld:- %6.4f\r\n",
                            static_cast<double>(e), static_cast<double>(pe),
                            static_cast<double>(line.emission));
            ++matches;
            const float distance = std::fabs(pe - e);
            // The nearest peak wins; on equal distance the lower peak number is kept.
            if (best == 0 || distance < bestDistance) {
                best = k;
                bestDistance = distance;
            }
        }
        if (matches > 1)
            AppendFormatted(diagnostic, "Used Peak at %6.1f\r\n",
                            static_cast<double>(scene.peakEnergy[static_cast<std::size_t>(best)]));
        c.matchedPeak[i] = best;

        // Weak lines stay matched but add nothing to the yields or Amin. For example, with ymax
        // 0.85 the cut is 0.2125, so a 0.20 line is passed over here.
        if (!(line.emission > 0.25f * c.ymax)) continue;
        c.totalYield += line.emission;
        if (best == 0) {
            AppendFormatted(diagnostic, "No Peak at %6.1f, Yld:- %6.4f\r\n", static_cast<double>(e),
                            static_cast<double>(line.emission));
            continue;
        }
        c.foundYield += line.emission;
        // Only a positive emission rate says anything about the activity; a
        // zero or negative one would make every other line look negligible.
        const double rate = ws.peaks[best].gammasPerSecond;
        if (scene.BelowTable(e) || !(rate > 0.0)) continue;
        // For example, 850 gammas per second at emission 0.85 gives 1000. The smallest such value
        // over the strong lines becomes Amin.
        const double activity = rate / line.emission;
        if (!c.smallestActivity || activity < *c.smallestActivity) c.smallestActivity = activity;
    }
}

bool PrincipalLineFound(const Workspace& ws, const IdentificationScene& scene, Candidate& c) {
    const NuclideRecord& record = ws.library.records[static_cast<std::size_t>(c.libraryIndex)];
    const bool ownPrincipal = record.principalEnergy != 0.0f;
    float ep = record.principalEnergy;
    // A library principal energy of 0 means the record has none. The strongest line stands in only
    // when PrincipalPeakOnly is set, and even then the result is false: only the peak is recorded.
    if (!ownPrincipal) {
        if (ws.params.PrincipalPeakOnly == 0 || c.strongest < 0) return false;
        ep = c.lines[static_cast<std::size_t>(c.strongest)].energy;
    }
    int nearest = 0;
    // Starting at 1000 keV means a peak farther than that can never become the nearest.
    float distance = 1000.0f;
    for (int k = 1; k <= PeakCount(scene); ++k) {
        const PeakRecord& peak = ws.peaks[k];
        // Peaks put at library energies count here even without a fitted area.
        if (!Present(peak) && peak.libraryEnergy == 0) continue;
        const float d = std::fabs(scene.peakEnergy[static_cast<std::size_t>(k)] - ep);
        if (d < distance) {
            distance = d;
            nearest = k;
        }
    }
    const float tol = EnergyTolerance(ws, ep) + (c.unconditional ? 1.0f : 0.0f);
    if (nearest == 0 || !(distance < tol)) return false;
    c.principalPeak = nearest;
    return ownPrincipal;
}

bool MayHaveBeenEliminated(const Workspace& ws, const IdentificationScene& scene,
                           const Candidate& c) {
    for (const GammaLine& line : c.lines) {
        if (!(line.emission > 0.5f * c.ymax)) continue;
        const float tol = EnergyTolerance(ws, line.energy);
        bool near = false;
        for (int k = 1; k <= PeakCount(scene) && !near; ++k)
            near = std::fabs(scene.peakEnergy[static_cast<std::size_t>(k)] - line.energy) <= tol;
        if (!near) return false;
    }
    return true;
}

}  // namespace corvalites
