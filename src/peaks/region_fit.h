#pragma once
// The complete fit of a region set up by SetUpRegion: continuum choice,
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
    // The continuum terms of the region the driver accepted last (1: the
    // step) and the centroid of its first peak: a strong single peak last
    // fitted curved is iterated before the continuum choice solves it again.
    int acceptedTerms = 0;
    float acceptedCentroid = -1.0f;
};

struct RegionFitResult {
    // 1 when the region holds a usable solution with its covariance; 0 when a
    // least-squares step failed (singular matrix, region outside the spectrum).
    int ok = 0;
    // The region was split because an end cut through a peak: the region now
    // holds the first part, set up and not yet fitted.
    bool split = false;
};

RegionFitResult FitCurrentRegion(Workspace& ws, FitRegion& region,
                                 const RegionFitOptions& options = {});

// Refinements of the non-linear parameters around a solved region; each
// leaves the region solved (first pass) and returns false when a solve
// failed. Stopped early by the user's abort. Position fitting moves the
// centroids of the region's peaks in the list.
[[nodiscard]] bool FitPositions(Workspace& ws, FitRegion& region);
bool FitWidthsAndTails(Workspace& ws, FitRegion& region, const RegionFitOptions& options,
                       float* lastImprovement);
// Positions, then widths and tails, then positions and widths again as
// the switches and the last improvement call for.
[[nodiscard]] bool IterateRegion(Workspace& ws, FitRegion& region, const RegionFitOptions& options);

}  // namespace corvalites
