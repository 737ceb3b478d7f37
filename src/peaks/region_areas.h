#pragma once
// Peak areas of a fitted region: by integrating the fitted shapes, or by
// summing counts over the peak above a straight background; and the
// standardised residuals of the fit.

namespace corvalites {

struct Workspace;
struct FitRegion;

// Sets the summation limits (peak start and end) of peak `peak` of the list
// from its width and low tail in `region` (the calibration's when the peak
// is not one of the region's), widening the region to hold them.
void SetSummationLimits(Workspace& ws, FitRegion& region, int peak);

// Fitted areas and their uncertainties (percent) of the region's peaks,
// `firstPeak` being the list number of the region's first peak; with Peak
// Area by Summation over each peak's limits (set here unless the user set
// them). Returns 0 when the region has no solution to take them from.
int ComputeFittedAreas(Workspace& ws, FitRegion& region, int firstPeak);

// Area by summation of peak `peak`, the single peak of the region: counts
// over its limits less a straight line fitted to the rest of the region.
// Limits set by the user (ws.fitting.peakLimitsSet) stay, the region
// widened to hold them. When the user chose summation (region.summation)
// the region's critical limit becomes the Currie limit of the summed area
// and its residuals the background line. Returns 0 when
// fewer than two background channels are left.
int SummationArea(Workspace& ws, FitRegion& region, int peak);

// Fills the region's residual array with (data - model) / sqrt(model).
// Returns 0 when the region has no solution.
int StandardisedResiduals(const Workspace& ws, FitRegion& region);

}  // namespace corvalites
