#pragma once
// Peak shape from the shape block of the calibration record: the Gaussian
// width, the low- and high-energy tailing and the width modification factor at
// a channel. Widths are standard deviations in channels.

#include <optional>

#include "calibration/evaluation_context.h"
#include "workspace/detector_calibration.h"

namespace corvalites {

// The width the shape calibration gives at an energy, before any floor;
// nullopt without a shape calibration (or a square-root FWHM in keV without a
// gain to convert it).
std::optional<double> CalibratedWidthAt(const DetectorCalibration& cal, double energy);

// Never below 0.5 channel. Without a shape calibration a width that grows
// with energy is assumed: (E / 1500 + 0.5) / gain, or c x 0.0003 + N / 4096
// without a gain.
float PeakWidthAt(const DetectorCalibration& cal, const EvaluationContext& ctx, float channel);

// Never below half the width; 1.75 widths without a low-tail calibration.
float LowTailAt(const DetectorCalibration& cal, const EvaluationContext& ctx, float channel);

// Never below the width; 10 widths without a high-tail calibration.
float HighTailAt(const DetectorCalibration& cal, const EvaluationContext& ctx, float channel);

// a + b E, at most 0.1; 0 when a is 0 (no width modification), except while a
// peak shape calibration fits a region, when it is that region's factor.
float WidthFactorAt(const DetectorCalibration& cal, const EvaluationContext& ctx, float channel);

}  // namespace corvalites
