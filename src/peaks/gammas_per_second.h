#pragma once
// The emission rate of a peak: its net area per second of live time divided
// by the full-energy-peak efficiency at its energy.

namespace corvalites {

struct Workspace;

// Sets gammasPerSecond and gammasPerSecondUncert (%) of peak `peak` from its
// net area and net uncertainty: area / LiveTime (when above 0) / efficiency
// (when above 0); with Include Calibration Uncertainty the efficiency's
// relative uncertainty is added in quadrature. Any pulser scaling of the net
// area must already have been applied by the caller.
void ComputeGammasPerSecond(Workspace& ws, float energy, int peak);

}  // namespace corvalites
