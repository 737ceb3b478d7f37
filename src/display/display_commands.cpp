/*
 * Commands that change the display state: the cursor, expand, and magnification. MoveCursor also
 * moves an expanded window so it keeps the cursor. Only UpdateScale recomputes yMax, yMin and the
 * overlap offset for the window now shown, so the other commands leave the scale as it was.
 */
#include "display/display_commands.h"

#include <algorithm>
#include <span>

#include "display/fitted_region.h"
#include "display/plot_window.h"
#include "workspace/workspace.h"

namespace corvalites {

void MoveCursor(const Workspace& ws, DisplayState& state, int channel) {
    const int channels = SpectrumChannels(ws);
    // The cursor always lands on a channel of the spectrum.
    state.cursor = std::clamp(channel, 0, channels - 1);
    if (!state.expanded) return;
    const ChannelWindow shown = ShownWindow(ws, state);
    if (state.cursor >= shown.first && state.cursor <= shown.last) return;
    const int width = shown.width();
    // The window keeps its width and centres on the cursor, clamped to the spectrum. With width
    // 200 and 1024 channels, cursor 1000 gives 824–1023.
    const int first = std::clamp(state.cursor - width / 2, 0, std::max(channels - width, 0));
    state.window = {first, first + width - 1};
}

void ToggleExpand(const Workspace& ws, DisplayState& state, int plotPixelWidth,
                  const std::optional<ChannelWindow>& fittedRegion) {
    if (state.expanded) {
        // The old window is left in place; the next expand computes a new one.
        state.expanded = false;
        return;
    }
    state.window = ExpandWindow(SpectrumChannels(ws), plotPixelWidth, state.cursor, fittedRegion);
    state.expanded = true;
}

void ChangeMagnification(DisplayState& state, int delta) {
    // For example, 1 with a delta of -3 stays 1.
    state.magnification = std::max(1, state.magnification + delta);
}

void UpdateScale(const Workspace& ws, DisplayState& state, const FittedRegionCurves* fitted) {
    const int channels = SpectrumChannels(ws);
    const std::span<const double> counts(ws.spectrum.counts.data(), static_cast<std::size_t>(channels));
    const ChannelWindow shown = ShownWindow(ws, state);
    state.yMax = WindowYMaximum(counts, shown, fitted);
    state.yMin = WindowYMinimum(counts, shown);
    // Cleared first, so a hidden overlay leaves no offset behind.
    state.overlapOffset = 0.0;
    if (!ws.spectrum.overlayShown) return;
    // The overlay's channel count is clamped to the array size before the view is made.
    const int overlapChannels = std::clamp(ws.spectrum.overlayChannels, 0, kMaxChannels);
    state.overlapOffset =
        OverlapOffset(counts, {ws.spectrum.overlay.data(), static_cast<std::size_t>(overlapChannels)},
                      shown);
}

}  // namespace corvalites
