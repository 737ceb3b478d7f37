/*
 * Splits the bounds into a two-line text strip at the top, an energy-axis strip, the data area, a
 * channel-axis strip and a two-line readout at the bottom, with a left margin wide enough for
 * seven-digit count labels; the mapping functions then convert between channels, scaled counts and
 * pixels inside the data area.
 */
#include "ui/plot/plot_geometry.h"

#include <algorithm>
#include <cmath>

namespace corvalites::ui {

PlotGeometry::PlotGeometry(const QRectF& bounds, const QFontMetrics& metrics,
                           ChannelWindow window, double top, bool energyAxis)
    : bounds_(bounds), window_(window), top_(top > 0.0 && std::isfinite(top) ? top : 1.0) {
    const double line = metrics.height();
    const double textHeight = 2.0 * line + 6.0;
    const double energyAxisHeight = energyAxis ? line + 8.0 : 4.0;
    const double channelAxisHeight = line + 8.0;
    const double readoutHeight = 2.0 * line + 4.0;
    const double left = metrics.horizontalAdvance(QStringLiteral("0000000")) + 8.0;
    const double right = 12.0;
    text_ = QRectF(bounds.left(), bounds.top(), bounds.width(), textHeight);
    const double dataTop = text_.bottom() + energyAxisHeight;
    const double dataBottom = bounds.bottom() - readoutHeight - channelAxisHeight;
    data_ = QRectF(QPointF(bounds.left() + left, dataTop),
                   QPointF(bounds.right() - right, std::max(dataTop + 1.0, dataBottom)));
    readout_ = QRectF(bounds.left(), bounds.bottom() - readoutHeight, bounds.width(), readoutHeight);
}

double PlotGeometry::XOfChannel(double channel) const {
    return data_.left() + (channel - window_.first) * data_.width() / window_.width();
}

int PlotGeometry::ChannelAt(double x) const {
    const double channel = window_.first + (x - data_.left()) * window_.width() / data_.width();
    return std::clamp(static_cast<int>(std::floor(channel)), window_.first, window_.last);
}

double PlotGeometry::YOfScaled(double scaled) const {
    const double fraction = std::clamp(scaled / top_, 0.0, 1.0);
    return data_.bottom() - fraction * data_.height();
}

}  // namespace corvalites::ui
