// The confirmation of an entered nuclide by limits of determination and the
// assignment of its lines to peaks.

#include <cmath>

#include "nuclides/identification_steps.h"
#include "numeric/report_format.h"
#include "workspace/workspace.h"

namespace corvalites {

bool ConfirmByLimits(const Workspace& ws, const IdentificationScene& scene, const Candidate& c,
                     const LimitOfDetermination& limit, std::string& diagnostic,
                     std::string& activity) {
    int expected = 0;
    int found = 0;
    auto isExpected = [&](const GammaLine& line) {
        return line.emission > 0.05f * c.ymax && line.energy > 50.0f && scene.InRange(line.energy);
    };
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
        if (!isExpected(c.lines[i])) continue;
        ++expected;
        if (c.matchedPeak[i] != 0) ++found;
    }
    if (found < expected)
        AppendFormatted(diagnostic, "%s - Only found %d Peaks out of %d\r\n", c.name.c_str(), found,
                        expected);

    const double threshold = ws.params.LODCheckThreshold;
    // Without an activity estimate there is nothing to compare a limit with.
    if (threshold <= 0.0 || !limit || !c.smallestActivity) return true;
    if (!(found < 4 && found <= expected / 2)) return true;

    for (std::size_t i = 0; i < c.lines.size(); ++i) {
        const GammaLine& line = c.lines[i];
        if (!isExpected(line) || c.matchedPeak[i] != 0 || scene.BelowTable(line.energy)) continue;
        const double l = limit(line.energy);
        const double ratio = 100.0 * l / (line.emission * *c.smallestActivity);
        if (!std::isfinite(ratio) || !(ratio < threshold)) continue;
        AppendFormatted(activity, "Removed %s, No Peak at %6.1f keV.\r\n", c.name.c_str(),
                        static_cast<double>(line.energy));
        AppendFormatted(activity,
                        "Limit of Determination was only %2.0f%% of Nuclide Activity.\r\n\r\n",
                        ratio);
        return false;
    }
    return true;
}

void AssignLines(Workspace& ws, const IdentificationScene& scene, const Candidate& c, int number) {
    std::string& diagnostic = ws.quant.diagnosticText;
    auto& assignments = ws.quant.assignments;
    int previousLine = -1;       // the last line this nuclide kept
    std::size_t previousAt = 0;  // its assignment

    for (std::size_t i = 0; i < c.lines.size(); ++i) {
        const int peak = c.matchedPeak[i];
        if (peak == 0) continue;
        const GammaLine& line = c.lines[i];
        const PeakRecord& record = ws.peaks[peak];

        const bool shareTested =
            !scene.BelowTable(line.energy) && !(record.libraryEnergy != 0 && c.unconditional);
        // Without an activity estimate or a positive emission rate the share
        // cannot be told; the line is kept.
        if (shareTested && c.smallestActivity && record.gammasPerSecond > 0.0f) {
            const double share =
                100.0 * *c.smallestActivity * line.emission / record.gammasPerSecond;
            if (share < 2.0) {
                AppendFormatted(diagnostic, "Only %3.2f %%  of %6.1f keV Peak was used.\r\n", share,
                                static_cast<double>(line.energy));
                continue;
            }
        }

        if (previousLine >= 0 && assignments[previousAt].peak == peak) {
            // Two lines too close to be told apart are one line to the peak:
            // the sums, at the yield-weighted energy. A third line adds to
            // what the first two made (taking only its predecessor's library
            // values would lose the first line's yield).
            LineAssignment& a = assignments[previousAt];
            const GammaLine& before = c.lines[static_cast<std::size_t>(previousLine)];
            AppendFormatted(diagnostic, "Combined %3.1f keV line with %3.1f keV line\r\n",
                            static_cast<double>(before.energy), static_cast<double>(line.energy));
            const double y = static_cast<double>(a.emission) + line.emission;
            const double e =
                y > 0.0 ? line.energy - (a.emission / y) * (line.energy - a.energy) : a.energy;
            a.emission = static_cast<float>(y);
            a.emissionUncert += line.uncertainty;
            a.energy = static_cast<float>(e);
            a.combined = true;
            previousLine = static_cast<int>(i);
            continue;
        }

        if (static_cast<int>(assignments.size()) >= kAssignmentRoom) {
            AppendFormatted(diagnostic,
                            "No room for the %6.1f keV line of %s: %d lines are assigned.\r\n",
                            static_cast<double>(line.energy), c.name.c_str(), kAssignmentRoom);
            continue;
        }
        LineAssignment a;
        a.nuclide = number;
        a.peak = peak;
        a.pending = 1;
        a.emission = line.emission;
        a.emissionUncert = line.uncertainty;
        a.energy = line.energy;
        assignments.push_back(a);
        previousLine = static_cast<int>(i);
        previousAt = assignments.size() - 1;
    }
}

}  // namespace corvalites
