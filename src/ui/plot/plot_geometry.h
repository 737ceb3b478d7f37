#pragma once
// Where the parts of the plot lie in a drawing rectangle, and the mapping
// between channels, counts and pixels that drawing and the mouse share.

#include <QFontMetrics>
#include <QRectF>

#include "display/display_state.h"

namespace corvalites::ui {

class PlotGeometry {
  public:
    // `window` is the channels shown; `top` the scaled value at the top of
    // the data area.
    PlotGeometry(const QRectF& bounds, const QFontMetrics& metrics, ChannelWindow window,
                 double top, bool energyAxis);

    QRectF bounds() const { return bounds_; }
    QRectF textArea() const { return text_; }    // title and region lines
    QRectF data() const { return data_; }        // the counts
    QRectF readoutArea() const { return readout_; }  // the cursor readout under the axis
    ChannelWindow window() const { return window_; }
    double top() const { return top_; }

    // The left edge of a channel's bin, and its centre.
    double XOfChannel(double channel) const;
    double XOfCentre(int channel) const { return XOfChannel(channel + 0.5); }
    // The channel under a pixel column, kept in the window.
    int ChannelAt(double x) const;
    // A scaled value's pixel row, clipped to the data area.
    double YOfScaled(double scaled) const;

  private:
    QRectF bounds_;
    QRectF text_;
    QRectF data_;
    QRectF readout_;
    ChannelWindow window_;
    double top_;
};

}  // namespace corvalites::ui
