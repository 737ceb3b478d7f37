#pragma once
// Which channels the plot shows and how high: the expanded window, the Y
// maximum of the shown channels, the Y scales and the overlap's offset.

#include <optional>
#include <span>

#include "display/display_state.h"

namespace corvalites {

struct Workspace;
struct FittedRegionCurves;

// Channels of the current spectrum, 1 to 16384.
int SpectrumChannels(const Workspace& ws);

// The window expanding shows: a quarter of the plot's pixel width in
// channels (at least 1), centred on `centre`, moved inwards at the ends of
// the spectrum. While a region is being fitted the window is centred on it
// and always covers it.
ChannelWindow ExpandWindow(int channels, int plotPixelWidth, int centre,
                           const std::optional<ChannelWindow>& fittedRegion = std::nullopt);

// The channels shown: the whole spectrum, or the expanded window kept on it.
ChannelWindow ShownWindow(const Workspace& ws, const DisplayState& state);

// The largest count in the window, channels 0 and 1 left out (they may hold
// the counting times); with a fitted region shown, also its continuum plus
// each peak and the whole fit. At least 1, so an empty window still scales.
double WindowYMaximum(std::span<const double> counts, ChannelWindow window,
                      const FittedRegionCurves* fitted = nullptr);
// The smallest count in the window, channels 0 and 1 left out.
double WindowYMinimum(std::span<const double> counts, ChannelWindow window);

// A count on the scale: the logarithm only for counts of 1 or more and the
// square root only for counts above 0; anything smaller is 0, the bottom.
double ScaledCount(double counts, YScale scale);

// The shift that puts the overlap on the main spectrum: min(main - overlap)
// over the window's channels common to both, so that the shifted overlap
// meets the main spectrum and nowhere rises above it. 0 when no channel is
// common.
double OverlapOffset(std::span<const double> main, std::span<const double> overlap,
                     ChannelWindow window);

}  // namespace corvalites
