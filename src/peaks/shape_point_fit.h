#pragma once
// Fitting the peak of one shape calibration point: its region is fitted in a
// region of its own, in shape-calibration mode, with the width and the low
// tail free, so that the analysis' region and the peak list stay as they were.

#include <optional>
#include <vector>

#include "numeric/calibration_points.h"

namespace corvalites {

struct Workspace;

// Starting shape for every peak of the region (sigma and tails, channels).
struct ShapeStart {
    float width = 0.0f;
    float lowTail = 0.0f;
    float highTail = 0.0f;
};

// The fitted shape and area of one peak of the region.
struct FittedShape {
    int peak = 0;  // number in the peak list
    float width = 0.0f;
    float lowTail = 0.0f;
    float highTail = 0.0f;
    float area = 0.0f;
};

// The starting shape of a point: its fitted width when it has one, else a
// width estimated from the counts around its peak; low tail 2 widths, high
// tail 10 widths (3 with high-energy tailing calibrated).
ShapeStart ShapeStartFor(const Workspace& ws, const CalibrationPoint& point, bool highTailing);

// Fits the region starting at peak `peak` from `start`, `widthFactor` being
// the width modification in force while it is fitted (WidthFactorAt gives it
// for a calibration without one). The peak list and ws.fitting are left
// exactly as they were: no peak is added, removed or moved. Returns the
// region's peaks with a usable result (finite shape, positive area);
// nullopt when the region could not be set up or fitted or the fit was
// stopped.
std::optional<std::vector<FittedShape>> FitShapeRegion(Workspace& ws, int peak,
                                                       const ShapeStart& start, float widthFactor);

// Stores fitted shapes into the points that follow from `point` on (this
// one included) whose peak was fitted: shape values and weight = area.
// Returns the last point stored, or -1.
int StoreFittedShapes(CalibrationPoints& points, int point, const std::vector<FittedShape>& shapes);

// Fits point `point` of ws.calibrationState.points from its starting shape
// (or from `start` when given, the manual entry) and stores the results in it
// and in the later points fitted with it. A fit without a solution changes
// nothing; a point whose own peak was fitted without a usable result (an area
// not above 0) is left unfitted, its shape values cleared. Returns the last
// point stored, or -1.
int FitShapePoint(Workspace& ws, int point, bool highTailing, const ShapeStart* start = nullptr);

}  // namespace corvalites
