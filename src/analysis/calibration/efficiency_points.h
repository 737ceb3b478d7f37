#pragma once
// Measured efficiency points from the certified lines of a calibration
// source and the fitted peaks of its spectrum.

#include "calibration/efficiency_fit.h"

namespace corvalites {

struct Workspace;

// Rebuilds the calibration points from the job's source lines: an efficiency
// line gives its point directly; an activity or emission-rate line is
// matched to the nearest fitted peak within tol(E) and to the analysis
// library, decayed from its reference date to the start of the count and
// over the count, and divided into the peak's count rate. A line that
// cannot be used is told and skipped. Then the crossover (0 with fewer than
// six points) and the orders not yet set get their defaults. Returns the
// number of points, or -1 when the spectrum has no live time to measure
// rates with.
int BuildEfficiencyPoints(Workspace& ws, EfficiencyCalibrationJob& job);

}  // namespace corvalites
