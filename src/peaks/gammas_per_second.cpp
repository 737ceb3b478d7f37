#include "peaks/gammas_per_second.h"

#include <cmath>

#include "calibration/current_calibration.h"
#include "shell/workspace.h"

namespace corvalites {

void ComputeGammasPerSecond(Workspace& ws, float energy, int peak) {
    PeakRecord& p = ws.peaks[peak];
    const float liveTime = ws.spectrum.info.LiveTime;
    double rate = p.netArea;
    if (liveTime > 0.0f) rate /= liveTime;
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

}  // namespace corvalites
