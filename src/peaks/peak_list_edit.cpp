#include "peaks/peak_list_edit.h"

#include <algorithm>
#include <cmath>

#include "calibration/current_calibration.h"
#include "calibration/energy_calibration.h"
#include "calibration/energy_tolerance.h"
#include "peaks/fit_region.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

// Peak limits are channel indexes later on (summation, region limits): they
// stay inside the spectrum.
int ClampChannel(const Workspace& ws, double channel) {
    const int last = std::max(0, ws.spectrum.info.NumChannels - 1);
    const double t = std::trunc(channel);
    if (!(t >= 0.0)) return 0;
    return t > last ? last : static_cast<int>(t);
}

// Opens room at `index` (1..count+1), stores the peak and does what every
// insertion does: the current peak, the pulser peak and the ring.
int Place(PeakList& list, int index, const PeakRecord& peak) {
    for (int k = list.count; k >= index; --k) list[k + 1] = list[k];
    list[index] = peak;
    ++list.count;
    list.currentPeak = index;
    if (list.pulserPeak > 0 && index <= list.pulserPeak) ++list.pulserPeak;
    list.recentChannels[static_cast<std::size_t>(list.ringPosition)] = peak.nearestChannel;
    list.ringPosition = (list.ringPosition + 1) % kRecentChannelCount;
    return index;
}

// The width held for the peak last handled: its fitted width when it belongs
// to the region, else none.
float HeldWidth(const Workspace& ws, const FitRegion& r) {
    const int k = ws.peaks.currentPeak - r.firstPeak;
    if (r.peakCount > 0 && k >= 0 && k < r.peakCount && k < kMaxGrowingPeaks &&
        r.width[static_cast<std::size_t>(k)] > 0.0f)
        return r.width[static_cast<std::size_t>(k)];
    return 0.0f;
}

}  // namespace

void ClearPeakList(Workspace& ws) {
    PeakList& list = ws.peaks;
    list.count = 0;
    list.currentPeak = 0;
    std::fill(list.entries.begin(), list.entries.end(), PeakRecord{});
    list.recentChannels.fill(0);
    list.ringPosition = 0;
    list.pulserPeak = 0;
    // The pulser peak measured belongs to the list it was found in.
    ws.calibrationState.pulser.measured = PulserMeasurement{};
    list.tooManyPeaks = false;
    ws.fitting = FittingState{};
    ws.fitting.searchLowLimit = ws.params.SearchStart;
    ws.auxiliaryPeaks = AuxiliaryPeaks{};
    // The display's channel range and an open peak fitting report are reset
    // here by the display and the report writer.
}

int InsertFoundPeak(Workspace& ws, float x, float width, float significance) {
    PeakList& list = ws.peaks;
    if (list.count == kSearchPeakLimit) {
        ws.prompt.Tell("Too many Peaks were found",
                       "Check Shape Calibration and Search Discriminator", kOk | kIconError);
        list.tooManyPeaks = true;
    }
    if (list.full()) {
        list.tooManyPeaks = true;
        return 0;
    }
    PeakRecord peak;
    peak.centroid = x;
    peak.nearestChannel = static_cast<std::int32_t>(std::trunc(x + 0.5f));
    peak.peakStart = ClampChannel(ws, x - 3.5 * width);
    peak.peakEnd = ClampChannel(ws, x + 4.5 * width);
    peak.regionStart = peak.peakStart;
    peak.regionEnd = peak.peakEnd;
    peak.significance = significance;
    return Place(list, FirstPeakAbove(list, x), peak);
}

int InsertPeakAtChannel(Workspace& ws, int channel, const FitRegion* held) {
    PeakList& list = ws.peaks;
    FittingState& fitting = ws.fitting;
    if (channel < 0 || channel >= ws.spectrum.info.NumChannels) return 0;
    if (list.full()) {
        list.tooManyPeaks = true;
        ws.status.Show("The Peak list is full");
        return 0;
    }
    // A region fitted since the search keeps its stored limits otherwise; the
    // new peak changes it, so it is formed afresh.
    if (fitting.previousCount > 0) {
        const int last = std::min(list.count, fitting.previousFirst + fitting.previousCount - 1);
        for (int k = std::max(1, fitting.previousFirst); k <= last; ++k) list[k].continuumCode = 0;
    }
    float w = held ? HeldWidth(ws, *held) : 0.0f;
    if (w <= 0.0f) w = PeakWidthAt(ws, static_cast<float>(channel));

    int index = 1;
    while (index <= list.count && list[index].nearestChannel <= channel) ++index;

    PeakRecord peak;
    peak.centroid = static_cast<float>(channel);
    peak.nearestChannel = channel;
    peak.significance = kInsertedSignificance;
    peak.peakStart = ClampChannel(ws, channel - 3.0 * w);
    peak.peakEnd = ClampChannel(ws, channel + 3.0 * w);
    peak.regionStart = peak.peakStart;
    peak.regionEnd = peak.peakEnd;
    Place(list, index, peak);

    fitting.searchDone = false;
    fitting.peakLimitsSet = false;
    fitting.previousCount = 0;
    return index;
}

int DeletePeakAtChannel(Workspace& ws, int channel) {
    PeakList& list = ws.peaks;
    int k = 1;
    while (k <= list.count && std::abs(list[k].nearestChannel - channel) > 1) ++k;
    if (k > list.count) return 0;
    if (k == list.pulserPeak) {
        const int answer =
            ws.prompt.Ask("Are you sure you want to delete this Peak ?",
                          "This Peak is being used for Pulser correction", kYesNo, kAnswerNo);
        if (answer != kAnswerYes) return 0;
        list.pulserPeak = 0;
    }
    // The region fitted last is known by its peak numbers, which name other
    // peaks once one in it or below it goes: its fitted widths and tails must
    // not be handed to them.
    FittingState& fitting = ws.fitting;
    if (fitting.previousCount > 0 && k < fitting.previousFirst + fitting.previousCount)
        fitting.previousCount = 0;
    for (int j = k; j < list.count; ++j) list[j] = list[j + 1];
    list[list.count] = PeakRecord{};
    --list.count;
    if (list.pulserPeak > k) --list.pulserPeak;
    if (list.currentPeak > k) --list.currentPeak;
    if (list.currentPeak > list.count) list.currentPeak = list.count;
    return 1;
}

int FindPeakNearEnergy(const Workspace& ws, float energy) {
    const PeakList& list = ws.peaks;
    // One evaluation context for the whole list: the library search asks
    // for every line of the library.
    const auto pulser = CurrentContext(ws).pulser;
    const DetectorCalibration& cal = ws.spectrum.calibration;
    int best = 0;
    double distance = 100.0;
    for (int k = 1; k <= list.count; ++k) {
        const double d = std::fabs(ChannelToEnergy(cal, list[k].centroid, pulser) - energy);
        if (d < distance) {
            distance = d;
            best = k;
        }
    }
    if (best > 0 && distance <= EnergyTolerance(ws, energy)) return best;
    return 0;
}

}  // namespace corvalites
