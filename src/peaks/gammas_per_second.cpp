#include "peaks/gammas_per_second.h"

#include <cmath>

#include "calibration/current_calibration.h"
#include "workspace/workspace.h"

namespace corvalites {

void ComputeGammasPerSecond(Workspace& ws, float energy, int peak,
                            const std::optional<PulserRateCorrection>& pulser, bool scaleArea) {
    PeakRecord& p = ws.peaks[peak];
    // A measured rate of 0 cannot scale anything: the correction does not apply.
    const bool corrected = pulser && pulser->measuredRate > 0.0;
    if (corrected && scaleArea) {
        p.netArea = static_cast<float>(p.netArea * pulser->referenceRate / pulser->measuredRate);
        const double u = p.netAreaUncert;
        p.netAreaUncert =
            static_cast<float>(std::sqrt(pulser->referenceUncert * pulser->referenceUncert +
                                         pulser->measuredUncert * pulser->measuredUncert + u * u));
    }
    const float time = corrected ? ws.spectrum.info.TrueTime : ws.spectrum.info.LiveTime;
    if (!(time > 0.0f)) {
        // Counts are no rate: without a counting time the peak gets none
        // (0, like a peak eliminated) rather than a number in the wrong unit.
        p.gammasPerSecond = 0.0f;
        p.gammasPerSecondUncert = 0.0f;
        return;
    }
    double rate = p.netArea / time;
    double uncertainty = p.netAreaUncert;

    float efficiencyUncert = 0.0f;  // relative, a fraction
    const float efficiency = EfficiencyAt(ws, energy, &efficiencyUncert);
    if (efficiency > 0.0f && std::isfinite(efficiency)) {
        rate /= efficiency;
        if (ws.params.IncludeCalUncert != 0) {
            const double u = uncertainty / 100.0;
            uncertainty = 100.0 * std::sqrt(double(efficiencyUncert) * efficiencyUncert + u * u);
        }
    }
    p.gammasPerSecond = static_cast<float>(rate);
    p.gammasPerSecondUncert = static_cast<float>(uncertainty);
}

void ComputeGammasPerSecond(Workspace& ws, float energy, int peak) {
    ComputeGammasPerSecond(ws, energy, peak, CurrentPulserRateCorrection(ws), true);
}

}  // namespace corvalites
