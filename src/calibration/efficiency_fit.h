#pragma once
// The efficiency calibration's fit: measured efficiency points in two energy
// sections joined at the crossover, each a weighted polynomial for
// ln(efficiency) in ln E (or the linear-energy form), stored with the
// variance terms in the per-geometry part of the current calibration record.

#include <string>

#include "calibration/efficiency_source.h"
#include "numeric/calibration_points.h"
#include "workspace/detector_calibration.h"
#include "workspace/spectrum_record.h"

namespace corvalites {

struct Workspace;

inline constexpr int kMaxLowEfficiencyOrder = 5;
inline constexpr int kMaxHighEfficiencyOrder = 6;

enum class EfficiencySection { Low, High };

// What one efficiency calibration works with besides the workspace: the
// source data, the crossover and orders chosen (orders are term counts; 0 =
// not set), the linear-energy option and whether a calibration succeeded.
struct EfficiencyCalibrationJob {
    EfficiencySourceData source;
    std::string sourceFileName;  // for the report; empty when not known
    float crossover = 0.0f;
    int lowOrder = 0;
    int highOrder = 0;
    bool linearEnergy = false;
    bool calibrated = false;
};

// Fits points first..last of `points` with `terms` terms into the section of
// `record`: order, coefficients and the variance terms d(t) (sums of the
// inverse normal matrix along its anti-diagonals). The linear-energy form is
// used when the record's linear-polynomial order equals `terms`, the rule the
// evaluation follows. Weights are 1/u^2 (u = 0.01 when not above 0). False,
// with the record untouched, when the points cannot carry the terms.
[[nodiscard]] bool FitEfficiencySection(const EfficiencyPoints& points, int first, int last,
                                        EfficiencySection section, int terms,
                                        DetectorCalibration& record);

// The calibration points sorted by energy and capped at 40, as stored.
EfficiencyPoints SortedEfficiencyPoints(const Workspace& ws);

// Fits both sections (or, with the interpolated switch, takes the points
// alone) and on success stores the geometry part dated now, the points, and
// marks the efficiency changed. On failure the message is told and the
// record and its points stay as they were. Returns 1 or 0.
[[nodiscard]] int CalibrateEfficiency(Workspace& ws, EfficiencyCalibrationJob& job);

}  // namespace corvalites
