/*
 * Gives the energy-matching tolerance, which grows with energy.
 */
#include "calibration/energy_tolerance.h"

#include "workspace/workspace.h"

namespace corvalites {

float EnergyTolerance(float tolerance, float energy, bool reCalibrating) {
    if (energy > 510.0f && energy < 512.0f) return tolerance;
    const float k = reCalibrating ? 0.001f : 0.0005f;
    // With T = 1 keV at 1000 keV this gives 0.5 + 0.0005 * 1000 = 1.0 keV, or 1.5 keV while
    // re-calibrating.
    return 0.5f * tolerance + k * tolerance * energy;
}

float EnergyTolerance(const Workspace& ws, float energy) {
    return EnergyTolerance(ws.params.EnergyTol, energy, ws.energyReCalibrating);
}

}  // namespace corvalites
