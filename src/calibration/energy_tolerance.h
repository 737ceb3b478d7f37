#pragma once
// The energy tolerance tol(E) within which a peak and a library line are
// taken to be the same gamma ray.

namespace corvalites {

struct Workspace;

// tol(E) = 0.5 T + k T E with T the Energy Tolerance parameter (keV) and k =
// 0.0005, or 0.001 while an automatic energy re-calibration is in progress.
// The annihilation line (between 510 and 512 keV, exclusive) is broadened by
// Doppler motion: it takes T itself.
float EnergyTolerance(float tolerance, float energy, bool reCalibrating);

// The same with the workspace's parameter and re-calibration state.
float EnergyTolerance(const Workspace& ws, float energy);

}  // namespace corvalites
