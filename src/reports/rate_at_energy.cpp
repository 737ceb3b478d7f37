/*
 * Looks up the peak near a listed energy and turns its rate, or the limit of detection, into a
 * per-sample value. The first branch picks the measured rate or the limit, and the second scales
 * it, by decay correction or by sample size.
 */
#include "reports/rate_at_energy.h"

#include "nuclides/decay_correction.h"
#include "nuclides/limits_of_detection.h"
#include "peaks/peak_list_edit.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

// The reported nuclide one of whose lines explains the peak, or null.
const ReportedNuclide* NuclideUsing(const Workspace& ws, int peak) {
    // Peak 0 means no peak, so it must never match an assignment.
    if (peak <= 0) return nullptr;
    for (const LineAssignment& a : ws.quant.assignments) {
        if (a.peak != peak) continue;
        for (const ReportedNuclide& r : ws.quant.reported)
            if (r.identified == a.nuclide && !r.cascadeSumming) return &r;
    }
    return nullptr;
}

}  // namespace

RateAtEnergy RateAtEnergyFor(Workspace& ws, float energy, std::string* diagnostic) {
    RateAtEnergy out;
    const bool unconditional = ws.params.UnconditionalLibPeaks != 0;
    const int k = FindPeakNearEnergy(ws, energy);
    if (k > 0 && (ws.peaks[k].gammasPerSecond > 0.0f || unconditional)) {
        out.peak = k;
        out.rate = ws.peaks[k].gammasPerSecond;
        out.uncertPercent = ws.peaks[k].gammasPerSecondUncert;
    } else if (!unconditional) {
        // k may still name a peak whose own rate was 0 or below.
        out.peak = k;
        out.rate = LimitGammasPerSecond(ws, energy, false, ws.params.LODType, diagnostic);
        out.limit = true;
    }
    // A limit is never decay-corrected; it only gets the sample-size division.
    if (const ReportedNuclide* nuclide = out.limit ? nullptr : NuclideUsing(ws, out.peak)) {
        const DecayCorrection d =
            CorrectForDecay(ws, out.rate, nuclide->halfLifeMinutes, out.uncertPercent, 0.0);
        out.finite = d.finite;
        // A correction that is not finite is reported as 0, with finite false.
        out.rate = d.finite ? d.corrected : 0.0;
        out.uncertPercent = d.finite ? d.uncertaintyPercent : 0.0;
    } else if (ws.spectrum.info.SampleSize > 0.0f) {
        out.rate /= ws.spectrum.info.SampleSize;
    }
    return out;
}

}  // namespace corvalites
