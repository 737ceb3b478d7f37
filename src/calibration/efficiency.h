#pragma once
// Full-energy-peak efficiency from the efficiency part of a calibration record
// (two log-polynomial sections joined at the crossover energy, or the
// linear-energy form) or from measured efficiency points, with its relative
// uncertainty. Efficiencies and uncertainties are fractions.

#include "calibration/evaluation_context.h"
#include "workspace/detector_calibration.h"
#include "workspace/spectrum_record.h"

namespace corvalites {

// The log-polynomial's exponent is kept within these bounds, so the
// efficiency lies between exp(-30) and about 2.0.
inline constexpr double kMaxEfficiencyExponent = 0.693471;
inline constexpr double kMinEfficiencyExponent = -30.0;

// The efficiency with every correction in force: the density correction when
// it gives one, else the record's curve; then divided by the geometry
// correction factor. *uncertainty (may be null) gets the relative uncertainty.
float EfficiencyAt(const DetectorCalibration& cal, const EvaluationContext& ctx, float energy,
                   float* uncertainty);

// The curve of the given record (other records than the current one serve the
// density correction). The low-energy section applies at and below the
// crossover. 1.0 for energies at or below 0 and for a missing section.
float PolynomialEfficiency(const DetectorCalibration& record, const EvaluationContext& ctx,
                           float energy);

// Relative standard uncertainty of PolynomialEfficiency from the record's
// variance terms, or from the points' uncertainties where the points rule.
float EfficiencyUncertainty(const DetectorCalibration& record, const EvaluationContext& ctx,
                            float energy);

// A smooth curve through the points: locally a quadratic in ln E through three
// neighbouring points (a straight line for two), guarded against overshoot.
float InterpolatedEfficiency(const EfficiencyPoints& points, float energy);

// Straight lines between the points, from (0, 0) to the first and extended
// beyond the last.
float PiecewiseLinearEfficiency(const EfficiencyPoints& points, float energy);

// The points' relative uncertainties interpolated linearly, from 1.0 at 0 keV
// to the first point.
float InterpolatedPointUncertainty(const EfficiencyPoints& points, float energy);

}  // namespace corvalites
