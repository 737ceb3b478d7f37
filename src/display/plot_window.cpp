/*
 * Works out which channels the plot shows and how high the Y axis reaches. ShownWindow reads the
 * DisplayState's expanded flag and stored window and clamps that window onto the current spectrum.
 * ExpandWindow builds a new window from the plot width, and KeptOnSpectrum clamps both kinds.
 * WindowYMaximum and WindowYMinimum scan the shown counts from channel 2 on. ScaledCount maps a
 * count onto the chosen axis scale. OverlapOffset gives the shift that lowers the overlap spectrum
 * onto the main one.
 */
#include "display/plot_window.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "display/fitted_region.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

// A window of `width` channels kept on [0, channels - 1].
ChannelWindow KeptOnSpectrum(int first, int width, int channels) {
    // Width goes to [1, channels] and first to [0, channels - width], so the window slides inwards
    // rather than shrinking: 1024 channels, width 200 and first 900 give 824..1023.
    width = std::clamp(width, 1, std::max(channels, 1));
    first = std::clamp(first, 0, std::max(channels - width, 0));
    return {first, first + width - 1};
}

}  // namespace

int SpectrumChannels(const Workspace& ws) {
    return std::clamp(static_cast<int>(ws.spectrum.info.NumChannels), 1, kMaxChannels);
}

ChannelWindow ExpandWindow(int channels, int plotPixelWidth, int centre,
                           const std::optional<ChannelWindow>& fittedRegion) {
    channels = std::max(channels, 1);
    // A plot 800 pixels wide gives 200 channels, so centre 500 gives 400..599.
    int width = std::max(plotPixelWidth / 4, 1);
    if (!fittedRegion) return KeptOnSpectrum(centre - width / 2, width, channels);
    // Centred on the region; the margin splits evenly about it.
    width = std::max(width, fittedRegion->width());
    // Region 450..469 with width 200 starts at 450 - 180 / 2 = 360, giving 360..559. A region
    // wider than the quarter-width sets the width itself and starts the window at its own first
    // channel.
    return KeptOnSpectrum(fittedRegion->first - (width - fittedRegion->width()) / 2, width, channels);
}

ChannelWindow ShownWindow(const Workspace& ws, const DisplayState& state) {
    const int channels = SpectrumChannels(ws);
    if (!state.expanded) return {0, channels - 1};
    // The stored window is clamped again here, so the result always lies on the current spectrum's
    // channels.
    return KeptOnSpectrum(state.window.first, state.window.width(), channels);
}

double WindowYMaximum(std::span<const double> counts, ChannelWindow window,
                      const FittedRegionCurves* fitted) {
    double top = 1.0;
    // The scan stops at the last element of `counts` even when the window reaches further.
    const int last = std::min<int>(window.last, static_cast<int>(counts.size()) - 1);
    for (int c = std::max(window.first, 2); c <= last; ++c) top = std::max(top, counts[c]);
    if (fitted) {
        // Fitted entry k is channel channels.first + k; only entries inside the window can raise
        // the top.
        for (int k = 0; k < fitted->size(); ++k) {
            const int c = fitted->channels.first + k;
            if (c < window.first || c > window.last) continue;
            top = std::max(top, fitted->total[k]);
            for (const auto& peak : fitted->peaks)
                top = std::max(top, fitted->background[k] + peak[k]);
        }
    }
    // A non-finite top falls back to 1, the same floor an empty window gets.
    return std::isfinite(top) ? top : 1.0;
}

double WindowYMinimum(std::span<const double> counts, ChannelWindow window) {
    double low = std::numeric_limits<double>::infinity();
    const int last = std::min<int>(window.last, static_cast<int>(counts.size()) - 1);
    for (int c = std::max(window.first, 2); c <= last; ++c) low = std::min(low, counts[c]);
    // An empty range leaves infinity, which becomes 0.
    return std::isfinite(low) ? low : 0.0;
}

double ScaledCount(double counts, YScale scale) {
    switch (scale) {
        case YScale::kLog:
            // A count of 1000 is drawn at 3. A count of 1 is also drawn at 0, the same height as
            // the counts below it.
            return counts >= 1.0 ? std::log10(counts) : 0.0;
        case YScale::kSquareRoot:
            return counts > 0.0 ? std::sqrt(counts) : 0.0;
        case YScale::kLinear:
            break;
    }
    return counts;
}

double OverlapOffset(std::span<const double> main, std::span<const double> overlap,
                     ChannelWindow window) {
    const int common = static_cast<int>(std::min(main.size(), overlap.size()));
    const int first = std::max(window.first, 0);
    const int last = std::min(window.last, common - 1);
    if (last < first) return 0.0;
    double offset = std::numeric_limits<double>::infinity();
    // Main 10, 12 against overlap 4, 9 gives differences 6 and 3, so the offset is 3. The shifted
    // overlap, 7 and 12, touches the main spectrum at the second channel.
    for (int c = first; c <= last; ++c) offset = std::min(offset, main[c] - overlap[c]);
    return std::isfinite(offset) ? offset : 0.0;
}

}  // namespace corvalites
