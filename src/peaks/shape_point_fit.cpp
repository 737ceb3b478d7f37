#include "peaks/shape_point_fit.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <span>

#include "calibration/current_calibration.h"
#include "peaks/fit_region.h"
#include "peaks/fitting_driver.h"
#include "peaks/peak_width_estimate.h"
#include "peaks/region_areas.h"
#include "peaks/region_fit.h"
#include "peaks/region_setup.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

bool Usable(float value) {
    return std::isfinite(value) && value > 0.0f;
}

void AssignStart(FitRegion& r, const ShapeStart& start) {
    for (int j = 0; j < r.peakCount && j < kMaxGrowingPeaks; ++j) {
        r.width[j] = start.width;
        r.lowTail[j] = start.lowTail;
        r.highTail[j] = start.highTail;
    }
}

// Sets up the region at its first peak with the starting shape, its limits
// following from that shape.
bool SetUp(Workspace& ws, FitRegion& r, const ShapeStart& start) {
    RegionSetupOptions options;
    options.shapeCalibration = true;
    if (SetUpRegion(ws, r, options).ok != 1) return false;
    AssignStart(r, start);
    SetRegionLimits(ws, r, true);
    r.centre = static_cast<float>((r.startChannel + r.endChannel) * 0.5);
    return true;
}

bool Fit(Workspace& ws, FitRegion& r, const ShapeStart& start) {
    RegionFitOptions options;
    options.shapeCalibration = true;
    options.calibrationMode = true;
    r.summation = false;
    RegionFitResult result = FitCurrentRegion(ws, r, options);
    // A split leaves the first part set up with calibrated widths: it starts
    // again from the calibration's own starting shape.
    for (int parts = 0; result.split && parts < kMaxRegionPeaks; ++parts) {
        AssignStart(r, start);
        result = FitCurrentRegion(ws, r, options);
    }
    return result.ok == 1 && !result.split && !ws.stop.Requested() &&
           ComputeFittedAreas(ws, r, r.firstPeak) == 1;
}

}  // namespace

ShapeStart ShapeStartFor(const Workspace& ws, const CalibrationPoint& point, bool highTailing) {
    float width = point.width;
    if (!Usable(width) && point.peakIndex >= 1 && point.peakIndex <= ws.peaks.count) {
        const float n = static_cast<float>(ws.spectrum.info.NumChannels);
        float w0 = ChannelToEnergy(ws, point.channel) * 0.0005f * n / 4096.0f;
        const float gain = ws.spectrum.calibration.energyCoeff[1];
        if (gain > 0.0f) w0 += 0.5f / gain;
        if (!(w0 >= 0.5f)) w0 = 0.5f;
        const int half = std::max(static_cast<int>(std::min(2.5f * w0, 1e6f)), 5);
        const int centre = static_cast<int>(ws.peaks[point.peakIndex].centroid);
        const int channels = std::clamp<int>(ws.spectrum.info.NumChannels, 0,
                                             static_cast<int>(ws.spectrum.counts.size()));
        width = EstimatePeakWidth(
            std::span<const double>(ws.spectrum.counts.data(), static_cast<std::size_t>(channels)),
            centre - half, centre + half);
    }
    if (!Usable(width)) width = 1.0f;
    return {width, 2.0f * width, (highTailing ? 3.0f : 10.0f) * width};
}

std::optional<std::vector<FittedShape>> FitShapeRegion(Workspace& ws, int peak,
                                                       const ShapeStart& start, float widthFactor) {
    if (peak < 1 || peak > ws.peaks.count) return std::nullopt;
    std::optional<std::vector<FittedShape>> shapes;
    // The fit moves centroids and writes areas into the list, and region
    // set-up reads and writes what the analysis' fit remembers: both are
    // put back afterwards, so a calibration never disturbs the analysis.
    const PeakList listBefore = ws.peaks;
    const FittingState fittingBefore = ws.fitting;
    // A region stored by an earlier analysis fit would bring back its own
    // limits and continuum: the calibration forms its region afresh.
    for (int k = 1; k <= ws.peaks.count; ++k) ws.peaks[k].continuumCode = 0;
    ws.fitting.previousCount = 0;
    ws.calibrationState.regionWidthFactor = widthFactor;

    auto region = std::make_unique<FitRegion>();
    FitRegion& r = *region;
    // The calibration measures the shape the model describes alone.
    r.longTailsOff = true;
    r.firstPeak = peak;
    r.widthFactor = widthFactor;
    r.solveLimit = kRegionSolveLimit;
    if (SetUp(ws, r, start) && Fit(ws, r, start)) {
        shapes.emplace();
        for (int j = 0; j < r.peakCount && j < kMaxGrowingPeaks; ++j) {
            const int k = r.firstPeak + j;
            const FittedShape shape{k, r.width[j], r.lowTail[j], r.highTail[j],
                                    ws.peaks[k].fittedArea};
            if (Usable(shape.width) && Usable(shape.lowTail) && Usable(shape.highTail) &&
                Usable(shape.area))
                shapes->push_back(shape);
        }
    }
    ws.calibrationState.regionWidthFactor.reset();
    ws.peaks = listBefore;
    ws.fitting = fittingBefore;
    return shapes;
}

int StoreFittedShapes(CalibrationPoints& points, int point,
                      const std::vector<FittedShape>& shapes) {
    int last = -1;
    const int count = std::clamp(points.count, 0, kMaxCalibrationPoints);
    for (const FittedShape& shape : shapes)
        for (int i = std::max(point, 0); i < count; ++i) {
            CalibrationPoint& p = points.points[i];
            if (p.peakIndex != shape.peak) continue;
            p.width = shape.width;
            p.lowTail = shape.lowTail;
            p.highTail = shape.highTail;
            p.weight = shape.area;
            last = std::max(last, i);
        }
    return last;
}

int FitShapePoint(Workspace& ws, int point, bool highTailing, const ShapeStart* start) {
    CalibrationPoints& points = ws.calibrationState.points;
    if (point < 0 || point >= std::min(points.count, kMaxCalibrationPoints)) return -1;
    CalibrationPoint& p = points.points[point];
    const ShapeStart from = start ? *start : ShapeStartFor(ws, p, highTailing);
    const auto shapes = FitShapeRegion(ws, p.peakIndex, from, p.widthFactor);
    if (!shapes) return -1;
    const bool own = std::any_of(shapes->begin(), shapes->end(),
                                 [&](const FittedShape& s) { return s.peak == p.peakIndex; });
    if (!own) {
        // Fitted, but without a usable result (an area not above 0): the
        // point must not enter the calibration with old or bad values.
        p.width = p.lowTail = p.highTail = 0.0f;
        p.weight = 1.0f;
    }
    return StoreFittedShapes(points, point, *shapes);
}

}  // namespace corvalites
