#include "peaks/region_commands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "peaks/fit_region.h"
#include "peaks/fitting_driver.h"
#include "peaks/peak_list_edit.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

constexpr const char* kNoPeaksInRegion = "There are no Peaks in the new Region";

std::string Format(const char* pattern, int value) {
    char text[128];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// Tells the user when the channel is not one of the spectrum's.
bool InSpectrum(Workspace& ws, int channel) {
    if (channel >= 0 && channel < ws.spectrum.info.NumChannels) return true;
    ws.prompt.Tell(Format("Channel %d is outside the spectrum", channel));
    return false;
}

bool HavePeaks(Workspace& ws) {
    if (ws.peaks.count > 0) return true;
    ws.prompt.Tell(kNoPeaksInRegion);
    return false;
}

bool ValidPeak(Workspace& ws, int peak) {
    if (peak >= 1 && peak <= ws.peaks.count) return true;
    ws.prompt.Tell(Format("There is no Peak %d in the Peak list", peak));
    return false;
}

bool InFittedRegion(const PeakRecord& p) {
    return p.fitted != 0 || p.continuumCode != 0;
}

bool SameStoredRegion(const PeakRecord& a, const PeakRecord& b) {
    return InFittedRegion(a) && InFittedRegion(b) && a.regionStart == b.regionStart &&
           a.regionEnd == b.regionEnd;
}

// The first peak of the fitted region peak `k` was accepted in; the peak
// itself when it was not fitted.
int FirstOfStoredRegion(const PeakList& list, int k) {
    while (k > 1 && SameStoredRegion(list[k - 1], list[k])) --k;
    return k;
}

// The region fitted last is remembered by its peak numbers and reused with
// the widths the session's region holds. A session that did not fit it
// (a fresh one, after a fit of its own by the full analysis) must not
// hand its empty widths on, nor complete it with them.
void ForgetRegionFittedElsewhere(Workspace& ws, const FitRegion& r) {
    FittingState& f = ws.fitting;
    if (f.previousCount == 0) return;
    const bool held = r.peakCount == f.previousCount && r.lastPeak - r.peakCount + 1 == f.previousFirst;
    if (!held) f.previousCount = 0;
}

// Makes `first` the session's region. The user's limits, continuum,
// summation and peak limits belong to the region they were chosen for.
void Select(Workspace& ws, FitSession& session, int first) {
    FitRegion& r = *session.region;
    ForgetRegionFittedElsewhere(ws, r);
    if (first != r.firstPeak) {
        r.userRegion = false;
        r.summation = false;
        r.continuumByUser = false;
        r.continuumFixed = false;
        ws.fitting.peakLimitsSet = false;
    }
    r.firstPeak = first;
    ws.peaks.currentPeak = first;
}

// Marks unfitted the peaks whose stored region holds the channel (their
// region is formed afresh); returns the lowest of them, 0 when none.
int UnfitRegionHolding(PeakList& list, double channel) {
    int lowest = 0;
    for (int k = 1; k <= list.count; ++k) {
        PeakRecord& p = list[k];
        if (!InFittedRegion(p) || !(p.regionStart < channel && channel < p.regionEnd)) continue;
        p.fitted = 0;
        p.continuumCode = 0;
        if (lowest == 0) lowest = k;
    }
    return lowest;
}

}  // namespace

int SelectRegionAtChannel(Workspace& ws, FitSession& session, int channel) {
    if (!InSpectrum(ws, channel) || !HavePeaks(ws)) return 0;
    const PeakList& list = ws.peaks;
    int k = 0;
    for (int i = 1; i <= list.count && k == 0; ++i)
        if (InFittedRegion(list[i]) && list[i].regionStart <= channel &&
            channel <= list[i].regionEnd)
            k = i;
    if (k == 0) {
        k = 1;
        for (int i = 2; i <= list.count; ++i)
            if (std::fabs(list[i].centroid - channel) < std::fabs(list[k].centroid - channel)) k = i;
    }
    const int first = FirstOfStoredRegion(list, k);
    Select(ws, session, first);
    session.cursorChannel = channel;
    return first;
}

int RepeatFit(Workspace& ws, FitSession& session) {
    if (!HavePeaks(ws)) return 0;
    FitRegion& r = *session.region;
    ForgetRegionFittedElsewhere(ws, r);
    r.firstPeak = std::clamp(r.firstPeak, 1, ws.peaks.count);
    return FitNextRegion(ws, session, false);
}

int SetRegionWidth(Workspace& ws, FitSession& session, int startChannel, int endChannel) {
    if (!HavePeaks(ws) || !InSpectrum(ws, startChannel) || !InSpectrum(ws, endChannel)) return 0;
    const int start = std::min(startChannel, endChannel);
    const int end = std::max(startChannel, endChannel);
    if (end - start > kMaxRegionChannels - 1) {
        ws.prompt.Tell("Can only have 300 channels in a Region");
        return 0;
    }
    const PeakList& list = ws.peaks;
    const int first = FirstPeakAbove(list, start);
    int last = first - 1;
    while (last < list.count && list[last + 1].centroid < static_cast<float>(end)) ++last;
    if (last < first) {
        ws.prompt.Tell(kNoPeaksInRegion);
        return 0;
    }
    if (last - first + 1 > kMaxRegionPeaks) {
        ws.prompt.Tell("Can only have 20 Peaks in a Region");
        return 0;
    }
    Select(ws, session, first);
    FitRegion& r = *session.region;
    r.userRegion = true;
    r.startChannel = start;
    r.endChannel = end;
    return RepeatFit(ws, session);
}

int SetPeakLimits(Workspace& ws, FitSession& session, int peak, int startChannel,
                  int endChannel) {
    if (!ValidPeak(ws, peak) || !InSpectrum(ws, startChannel) || !InSpectrum(ws, endChannel))
        return 0;
    const int start = std::min(startChannel, endChannel);
    const int end = std::max(startChannel, endChannel);
    PeakRecord& p = ws.peaks[peak];
    if (!(start < p.centroid && p.centroid < end)) {
        ws.prompt.Tell("The Peak limits must lie on either side of the Peak");
        return 0;
    }
    // The region reaches one channel beyond the limits on each side.
    if (end - start + 2 > kMaxRegionChannels - 1) {
        ws.prompt.Tell("Can only have 300 channels in a Region");
        return 0;
    }
    const FitRegion& r = *session.region;
    const bool inRegion = r.peakCount > 0 && peak >= r.firstPeak && peak <= r.lastPeak;
    if (!inRegion) Select(ws, session, FirstOfStoredRegion(ws.peaks, peak));
    p.peakStart = start;
    p.peakEnd = end;
    ws.fitting.peakLimitsSet = true;
    ws.peaks.currentPeak = peak;
    return RepeatFit(ws, session);
}

int FixPeakPosition(Workspace& ws, int peak, bool fixed) {
    if (!ValidPeak(ws, peak)) return 0;
    ws.peaks[peak].fixedPosition = fixed ? 1 : 0;
    return 1;
}

int UseContinuum(Workspace& ws, FitSession& session, ContinuumKind kind) {
    if (!HavePeaks(ws)) return 0;
    FitRegion& r = *session.region;
    r.continuumByUser = true;
    r.continuumFixed = true;
    r.stepContinuum = kind == ContinuumKind::kStep;
    r.continuumTerms = kind == ContinuumKind::kNonLinear ? 3 : 2;
    r.summation = false;  // a continuum chosen is a continuum fitted
    return RepeatFit(ws, session);
}

int UseSummationForArea(Workspace& ws, FitSession& session, bool on) {
    if (!HavePeaks(ws)) return 0;
    FitRegion& r = *session.region;
    r.summation = on;
    const int result = RepeatFit(ws, session);
    // The driver fits a region of several peaks whatever was asked.
    if (on && !r.summation && r.peakCount > 1)
        ws.prompt.Tell("The area can only be found by summation for a Region of one Peak");
    return result;
}

int InsertPeakAt(Workspace& ws, FitSession& session, int channel) {
    if (!InSpectrum(ws, channel)) return 0;
    FitRegion& r = *session.region;
    ForgetRegionFittedElsewhere(ws, r);
    const int peak = InsertPeakAtChannel(ws, channel, &r);
    if (peak == 0) return 0;
    if (r.firstPeak >= peak) ++r.firstPeak;  // the session's region keeps its peaks
    const int held = UnfitRegionHolding(ws.peaks, channel);
    Select(ws, session, held > 0 ? std::min(held, peak) : peak);
    ws.peaks.currentPeak = peak;
    session.cursorChannel = channel;
    return peak;
}

int DeletePeakAt(Workspace& ws, FitSession& session, int channel) {
    PeakList& list = ws.peaks;
    int k = 1;
    while (k <= list.count && std::abs(list[k].nearestChannel - channel) > 1) ++k;
    if (k > list.count) {
        ws.prompt.Tell(Format("There is no Peak at Channel %d", channel));
        return 0;
    }
    FitRegion& r = *session.region;
    ForgetRegionFittedElsewhere(ws, r);
    const PeakRecord removed = list[k];
    if (DeletePeakAtChannel(ws, channel) == 0) return 0;  // the user kept the pulser peak
    if (r.firstPeak > k) --r.firstPeak;
    if (list.count == 0) {
        Select(ws, session, 0);
        return 1;
    }
    int first = std::min(k, list.count);
    if (InFittedRegion(removed)) {
        for (int i = 1; i <= list.count; ++i)
            if (SameStoredRegion(list[i], removed)) {
                list[i].fitted = 0;
                list[i].continuumCode = 0;
                first = std::min(first, i);
            }
    }
    Select(ws, session, first);
    return 1;
}

void ClearPeaks(Workspace& ws, FitSession& session) {
    ClearPeakList(ws);
    session.region = std::make_unique<FitRegion>();
    session.cursorChannel = session.agreedChannel = session.addedPeak = 0;
    session.triedPairs.clear();
    // An open report is left as it stands; the next fit starts a new one.
    ws.fitProgress = {};
}

}  // namespace corvalites
