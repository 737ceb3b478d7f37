#pragma once
// Draws the plot (spectrum or calibration curve, with its texts, axes,
// cursors, fitted region, peak markers and overlap) into any painter: the
// widget, an exported image, the clipboard's image and the printer share it.

#include <QPainter>
#include <QString>
#include <optional>
#include <string>

#include "display/display_state.h"
#include "ui/core_text.h"
#include "ui/plot/plot_geometry.h"

namespace corvalites {
struct Workspace;
struct FittedRegionCurves;
}  // namespace corvalites

namespace corvalites::ui {

struct PlotScene {
    const Workspace& ws;
    const DisplayState& state;
    const FittedRegionCurves* fitted = nullptr;  // the region selected, if any
    std::optional<ChannelWindow> band;           // a rubber band being drawn
};

// The layout and scale the scene is drawn with in `bounds`.
PlotGeometry GeometryOf(const QRectF& bounds, const QFontMetrics& metrics, const PlotScene& scene);

void PaintPlot(QPainter& painter, const QRectF& bounds, const PlotScene& scene);

}  // namespace corvalites::ui
