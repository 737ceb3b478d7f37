#pragma once
// The curves of the calibration plots, sampled from the calibration's own
// evaluation functions over the spectrum's channels, with the measured
// points they were fitted to where the workspace holds them.

#include <vector>

#include "display/display_state.h"

namespace corvalites {

struct Workspace;

struct CurvePoint {
    double channel = 0.0;
    double value = 0.0;
};

struct CalibrationCurve {
    std::vector<CurvePoint> samples;  // the fitted function, ascending in channel
    std::vector<CurvePoint> points;   // the calibration points
    double low = 0.0;                 // the range of samples and points
    double high = 1.0;
};

// The plotted quantity at a channel: energy (keV), Gaussian width, low or
// high tailing (channels), width factor, or efficiency (percent).
double CalibrationValueAt(const Workspace& ws, PlotContent content, double channel);

// `samples` values (at least 2) from channel 0 to the last channel. Empty
// for the spectrum.
CalibrationCurve CalibrationCurveOf(const Workspace& ws, PlotContent content, int samples);

}  // namespace corvalites
