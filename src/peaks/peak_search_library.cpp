// Stage 3 of the peak search: a peak at every line of the peak search
// library where the search found none, so that the fit measures the area
// there even when the peak is too weak to be found.

#include <algorithm>
#include <cmath>
#include <memory>
#include <span>

#include "calibration/current_calibration.h"
#include "peaks/fit_region.h"
#include "peaks/peak_list_edit.h"
#include "peaks/peak_search.h"
#include "peaks/peak_search_stages.h"
#include "peaks/region_model.h"
#include "workspace/library_reader.h"
#include "workspace/peak_list.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

// True when a peak other than `self` has its centroid strictly inside (lo, hi).
bool OtherPeakInside(const PeakList& list, int self, double lo, double hi) {
    for (int k = FirstPeakAbove(list, lo); k <= list.count && list[k].centroid < hi; ++k)
        if (k != self) return true;
    return false;
}

// The single-peak test of a conditionally inserted peak: a first-pass fit
// with a linear continuum, no iterations. True when the peak stays.
bool PassesSinglePeakTest(const Workspace& ws, FitRegion& region, int peak, float c, float sigma) {
    const PeakList& list = ws.peaks;
    int start = TruncatedChannel(c - 5.0 * sigma);
    int end = TruncatedChannel(c + 5.0 * sigma);
    if (OtherPeakInside(list, peak, c - 8.0 * sigma, c)) start = TruncatedChannel(c - 3.0 * sigma);
    if (OtherPeakInside(list, peak, c, c + 8.0 * sigma)) end = TruncatedChannel(c + 3.0 * sigma);
    start = std::max(start, 0);
    end = std::min({end, ws.spectrum.info.NumChannels - 1, start + kMaxRegionChannels - 1});

    region.firstPeak = region.lastPeak = peak;
    region.peakCount = 1;
    region.startChannel = start;
    region.endChannel = end;
    region.continuumTerms = 2;
    region.stepContinuum = false;
    region.position[0] = c;
    region.width[0] = sigma;
    region.lowTail[0] = LowTailAt(ws, c);
    region.highTail[0] = 8.0f * sigma;
    const bool solved = SolveRegion(ws, region, SolvePass::First) == 1;
    const double a = region.solver.solution[2];
    const double v = region.solver.inverse[2][2];
    if (!solved || a < 0.0) return false;
    const double uncertainty = v > 0.0 && a > 0.0 ? 100.0 * std::sqrt(v) / a : 100.0;
    return uncertainty < 100.0;
}

}  // namespace

void TryLibraryLine(Workspace& ws, float energy, FitRegion& trial) {
    const bool unconditional = ws.params.UnconditionalLibPeaks != 0;
    const float c = EnergyToChannel(ws, energy);
    // A line the calibration puts outside the spectrum has no channel.
    if (!(c >= 0.0f && c < static_cast<float>(ws.spectrum.info.NumChannels))) return;
    const float sigma = PeakWidthAt(ws, c);

    if (const int found = FindPeakNearEnergy(ws, energy)) {
        if (unconditional) ws.peaks[found].libraryEnergy = 1;
        return;
    }
    const int channel = TruncatedChannel(c + 0.5f);
    const int peak = InsertPeakAtChannel(ws, channel);
    if (peak == 0) return;
    if (unconditional) {
        PeakRecord& p = ws.peaks[peak];
        p.libraryEnergy = 1;
        p.fixedPosition = 1;
        p.libraryInserted = 1;
        return;
    }
    ws.peaks[peak].libraryTrial = true;
    // Beside another peak a lone fit means little: the peak stays untested.
    if (OtherPeakInside(ws.peaks, peak, c - 5.0 * sigma, c + 5.0 * sigma)) return;
    if (!PassesSinglePeakTest(ws, trial, peak, c, sigma)) DeletePeakAtChannel(ws, channel);
}

int LibraryPeakSearch(Workspace& ws) {
    if (!ws.spectrum.present) return 0;
    const auto& p = ws.params;
    const float low = ChannelToEnergy(ws, p.SearchStart);
    const float high = ChannelToEnergy(
        ws, std::min(p.SearchStop, static_cast<float>(ws.spectrum.info.NumChannels)));
    auto inWindow = [&](const StagedLine& line) { return line.energy > low && line.energy < high; };

    // The single-peak tests share one region: its work arrays are allocated once.
    const auto trial = std::make_unique<FitRegion>();
    LibraryReader reader;
    for (int end = reader.Open(ws, p.PeakSearchLib.str()); end == 0; end = reader.Next()) {
        if (ws.peaks.tooManyPeaks) break;
        const std::span<const StagedLine> lines = reader.lines();
        int strongest = -1;
        for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
            const StagedLine& line = lines[static_cast<std::size_t>(i)];
            if (!inWindow(line) || !(line.emission > 0.0f)) continue;
            if (strongest < 0 ||
                line.emission > lines[static_cast<std::size_t>(strongest)].emission)
                strongest = i;
        }
        if (strongest < 0) continue;
        TryLibraryLine(ws, lines[static_cast<std::size_t>(strongest)].energy, *trial);
        for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
            const StagedLine& line = lines[static_cast<std::size_t>(i)];
            if (i != strongest && inWindow(line)) TryLibraryLine(ws, line.energy, *trial);
        }
    }
    // The display is redrawn and the fit command enabled by the desktop program.
    return reader.failed() ? 0 : 1;
}

}  // namespace corvalites
