#pragma once
// The complete fit of the region set up in ws.region: continuum choice,
// iterative refinement of positions, widths and tails around the linear
// least-squares step, trimming of poorly fitted ends, and the final
// covariance with robust weights.

#include <string>

namespace corvalites {

struct Workspace;
struct FitRegion;

struct RegionFitOptions {
    bool shapeCalibration = false;  // run by the shape calibration procedure
    bool calibrationMode = false;   // shape or efficiency calibration: wider width steps
    // The widths came from a default rather than a shape calibration: more
    // width rounds and no width bounds.
    bool widthEstimated = false;
    // Every peak of the region was inserted by the library search without
    // unconditional reporting: the widths stay as calibrated.
    bool libraryInsertedOnly = false;
};

struct RegionFitResult {
    // 1 when the region holds a usable solution with its covariance; 0 when a
    // least-squares step failed (singular matrix, region outside the spectrum).
    int ok = 0;
    // The region was split because an end cut through a peak: ws.region now
    // holds the first part, set up and not yet fitted.
    bool split = false;
};

RegionFitResult FitCurrentRegion(Workspace& ws, const RegionFitOptions& options = {});

// Refinements of the non-linear parameters around a solved region; each
// leaves the region solved (first pass) and returns false when a solve
// failed. Stopped early by the user's abort.
bool FitPositions(Workspace& ws);
bool FitWidthsAndTails(Workspace& ws, const RegionFitOptions& options, float* lastImprovement);
// Positions, then widths and tails, then positions and widths again as
// the switches and the last improvement call for.
bool IterateRegion(Workspace& ws, const RegionFitOptions& options);

}  // namespace corvalites
