#pragma once
// The amplitude uncertainties of the least-squares step hold the peak
// positions fixed. Two peaks closer than about two widths trade counts
// through their positions as much as through their amplitudes, so for them
// the uncertainty is taken from the covariance with the positions free too.

#include <array>

#include "peaks/fit_region.h"

namespace corvalites {

struct Workspace;

// Per region peak: the variance of its amplitude with the positions of the
// region's close peaks free (no fixed position, a neighbour within three
// widths), or 0 where it does not apply or the system cannot be inverted.
// Uses the region's scratch work arrays; the region is left as it was.
std::array<double, kMaxGrowingPeaks> AmplitudeVariancesWithPositions(const Workspace& ws,
                                                                     FitRegion& r);

}  // namespace corvalites
