#pragma once
// The emission rate of a peak: its net area per second of live time divided
// by the full-energy-peak efficiency at its energy.

#include <optional>

#include "peaks/pulser_correction.h"

namespace corvalites {

struct Workspace;

// Sets gammasPerSecond and gammasPerSecondUncert (%) of peak `peak` from its
// net area and net uncertainty. With a pulser correction the net area is
// first scaled by the pulser's reference rate / measured rate (when
// scaleArea; an area already scaled is not scaled twice), its uncertainty
// combined with both pulser uncertainties, and the rate taken per TrueTime.
// Then area / time / efficiency (when above 0); with Include
// Calibration Uncertainty the efficiency's relative uncertainty is added in
// quadrature. Without a time above 0 there is no rate: both values are 0.
void ComputeGammasPerSecond(Workspace& ws, float energy, int peak,
                            const std::optional<PulserRateCorrection>& pulser, bool scaleArea);

// The form the peak fitting report uses: the pulser correction in force for
// the current spectrum, applied to the net area.
void ComputeGammasPerSecond(Workspace& ws, float energy, int peak);

}  // namespace corvalites
