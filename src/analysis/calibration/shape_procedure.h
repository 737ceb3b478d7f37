#pragma once
// The peak shape calibration procedure: the preparation, the points from a
// list file or from every peak found, the fit of every point with the
// calibration that follows, and the unattended run of the whole.

#include <cstdint>
#include <filesystem>

#include "calibration/shape_calibration.h"

namespace corvalites {

struct Workspace;
struct AnalysisParameters;

// The fitting options a shape calibration fits with. They are changed only
// for the calibration: Restore puts back exactly the fields Apply changed,
// so that nothing else of the parameters (nor an unattended run's own
// settings) is lost by reloading a defaults file.
class ShapeFitOptions {
  public:
    // Remembers the options and sets those of the calibration fits.
    void Apply(AnalysisParameters& p);
    // Puts back what Apply changed; nothing when it was not applied.
    void Restore(AnalysisParameters& p);
    bool applied() const { return applied_; }

  private:
    bool applied_ = false;
    std::int32_t double511_ = 0;
    std::int32_t findBest_ = 0;
    std::int32_t positions_ = 0;
    std::int32_t widths_ = 0;
    std::int32_t tails_ = 0;
    std::int32_t linear_ = 0;
    std::int16_t regionEnd_ = 0;
};

// Before a shape calibration: an energy calibration must exist ("The Energy
// Calibration should be performed first"); an Ortec SPC spectrum without a
// detector file takes detector file 1; an empty peak list is filled by a
// search with the discriminator at 20 (restored afterwards). False when the
// calibration cannot go on (also when that search was stopped or failed).
[[nodiscard]] bool PrepareShapeCalibration(Workspace& ws);

// A point of peak `peak` at `energy` and `channel`, not yet fitted (weight 1).
CalibrationPoint UnfittedShapePoint(int peak, float energy, float channel);

// Clears the working points (all 100) and their calibrated state.
void ClearShapePoints(Workspace& ws);

// One point for every energy of a ".shp" list with a peak whose centroid
// lies strictly within 2 keV of it (the first such peak); others are
// dropped, and at most 100 are taken. False when the file cannot be read
// ("Could not open source file:- %s"), leaving no points.
bool ShapePointsFromList(Workspace& ws, const std::filesystem::path& path);

// One point for every peak of the list (at most 99, "Warning, can only use
// 100 Peaks"), at its centroid.
void ShapePointsFromPeaks(Workspace& ws);

// Fits every point in turn (the stop flag ends the loop, the pause option
// keeps each region on view), then calibrates. Returns the calibration's result.
[[nodiscard]] bool FitAllShapePoints(Workspace& ws, const ShapeForms& forms);

// The unattended shape calibration: preparation, the points of the list
// ws.run.sourcePath + ".shp", every point fitted and the shape calibrated
// (the width in second order, the tails in first), the detector file saved,
// the report written in either case and the fitting options put back. Returns 1 on success, 0
// with "Calibration was not completed" on failure (a failed save included),
// the detector file and the shape block of the record then as they were.
[[nodiscard]] int AutoShapeCalibration(Workspace& ws);

}  // namespace corvalites
