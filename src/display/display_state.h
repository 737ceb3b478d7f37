#pragma once
// What the spectrum plot shows and how: the content, the Y scale, the
// expanded window, the cursors, the overlap and the colours. One record for
// the program's life; the plot reads the workspace for everything else.

#include "display/colour_table.h"

namespace corvalites {

enum class PlotContent {
    kSpectrum,
    kEnergyCalibration,
    kPeakWidth,
    kLowTail,
    kHighTail,
    kWidthFactor,
    kEfficiency,
};

enum class YScale : int { kLinear = 1, kLog = 2, kSquareRoot = 3 };

// A range of channels, both ends included.
struct ChannelWindow {
    int first = 0;
    int last = 0;
    int width() const { return last - first + 1; }
    friend bool operator==(const ChannelWindow&, const ChannelWindow&) = default;
};

struct DisplayState {
    PlotContent content = PlotContent::kSpectrum;
    YScale yScale = YScale::kLinear;

    bool expanded = false;
    ChannelWindow window;    // the channels shown while expanded
    int magnification = 1;   // 1 upwards: the Y axis is divided by it

    int cursor = 0;          // channel
    int regionCursor = -1;   // channel of the region cursor, -1 when none
    bool unitsInChannels = false;  // region texts in channels even with an energy calibration

    // The overlapped spectrum's counts are the spectrum record's overlay
    // (shown while its overlayShown is set); these are the display's own.
    double overlapOffset = 0.0;
    bool normaliseOverlap = false;  // scale an opened overlap by the ratio of live times

    double yMax = 1.0;  // counts: the largest of the shown window
    double yMin = 0.0;

    bool showNuclides = false;
    ColourTable colours = ShippedColours();
};

}  // namespace corvalites
