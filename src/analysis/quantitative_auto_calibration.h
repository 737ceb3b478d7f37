#pragma once
// "Quan with Auto-cal": a first pass of the quantitative analysis with the
// wider energy tolerance gathers the peaks its nuclides explain well, the
// energy calibration is refitted from them, and a second pass analyses with
// the new calibration.

#include "analysis/calibration/quantitative_recalibration.h"

namespace corvalites {

struct Workspace;

// Runs both passes. `review` shows the "Quantitative Auto-Calibration
// Results" to the user; empty, the refit is taken as it comes (at least two
// points and a usable fit). A first pass stopped by "The Interference Matrix
// is too Big" (or by the user) ends it: no re-calibration, no second pass.
// `recalibrated`, when given, is told whether the calibration was changed.
// Returns 1 when the second pass ran to its end.
[[nodiscard]] int QuantitativeAnalysisWithAutoCalibration(Workspace& ws,
                                                          const RecalibrationReview& review,
                                                          bool* recalibrated = nullptr);

}  // namespace corvalites
