#include "peaks/region_setup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "calibration/current_calibration.h"
#include "calibration/energy_tolerance.h"
#include "peaks/fit_region.h"
#include "peaks/peak_list_edit.h"
#include "peaks/pulser_correction.h"
#include "workspace/peak_list.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

constexpr double kSmallestWidth = 0.1;
// Peaks below this channel on a rising low-level discriminator edge are
// artefacts of the cut-off rather than gamma rays.
constexpr float kLldChannel = 250.0f;
constexpr float kAnnihilationKeV = 511.0f;

int SpectrumChannels(const Workspace& ws) {
    return std::clamp<int>(ws.spectrum.info.NumChannels, 0, kMaxChannels);
}

bool Between510And512(float energy) {
    return energy > 510.0f && energy < 512.0f;
}

bool InRegion(const FitRegion& r, int peak) {
    return r.peakCount > 0 && peak >= r.firstPeak && peak <= r.lastPeak &&
           peak - r.firstPeak < kMaxGrowingPeaks;
}

// The auxiliary peaks entry whose energy lies within the identification
// tolerance of the peak, or -1.
int AuxiliaryEntryOf(const Workspace& ws, int peak) {
    const AuxiliaryPeaks& aux = ws.auxiliaryPeaks;
    if (aux.count <= 0) return -1;
    const float energy = ChannelToEnergy(ws, ws.peaks[peak].centroid);
    const float tol = EnergyTolerance(ws, energy);
    const int n = std::min(aux.count, kMaxAuxiliaryPeaks);
    for (int i = 0; i < n; ++i)
        if (std::fabs(aux.entries[i].energy - energy) <= tol) return i;
    return -1;
}

// The separation below which the next peak joins the region, for the peak
// last added.
double Separation(const Workspace& ws, const FitRegion& r, int peak, bool shapeCalibration) {
    const PeakList& list = ws.peaks;
    const double factor = ws.params.PeakSepFactor;
    const float centroid = list[peak].centroid;
    const double sigma = PeakWidthAt(ws, centroid);
    const double energy = ChannelToEnergy(ws, centroid);
    const double q = list[peak].significance;
    const double qNext = list[peak + 1].significance;

    double d = factor * sigma;
    if (q < 10.0 && qNext < 10.0 && !r.stepLike) d *= 1.1;
    const double ratio = (q - 2.5) / std::max(qNext - 2.5, 1.0);
    if (ratio > 40.0 || ratio < 0.025) d = factor * 0.75 * sigma;
    if (energy < 40.0)
        d = factor * 0.5 * sigma;
    else if (energy < 60.0)
        d = factor * 0.65 * sigma;
    if (r.stepLike || shapeCalibration) d *= 0.75;
    if (Between510And512(static_cast<float>(energy))) d *= 1.25;
    if (Between510And512(ChannelToEnergy(ws, list[peak + 1].centroid))) d *= 1.25;
    return std::max(d, 6.0 * sigma);
}

// Cuts the region before its largest gap until it is small enough.
void Shrink(const Workspace& ws, FitRegion& r) {
    const PeakList& list = ws.peaks;
    const double factor = ws.params.PeakSepFactor;
    while (r.peakCount >= 2) {
        const int first = r.firstPeak;
        const int last = r.lastPeak;
        const float sigmaFirst = PeakWidthAt(ws, list[first].centroid);
        const float sigmaLast = PeakWidthAt(ws, list[last].centroid);
        const int span = static_cast<int>(list[last].centroid + 4.0f * sigmaLast) -
                         static_cast<int>(list[first].centroid - 4.0f * sigmaFirst) + 20;
        double gap = -1.0;
        int gapAfter = first;
        float qmax = list[first].significance;
        for (int k = first; k < last; ++k) {
            const double g = list[k + 1].centroid - list[k].centroid;
            if (g > gap) {
                gap = g;
                gapAfter = k;
            }
            qmax = std::max(qmax, list[k + 1].significance);
        }
        double limit = r.peakCount > 2 ? (factor - r.peakCount + 1) / 2.0 + 6.0 : factor;
        limit *= sigmaFirst;
        if (r.stepLike) limit *= 0.8;
        if (qmax < 20.0f) limit *= 1.2;
        const float energyFirst = ChannelToEnergy(ws, list[first].centroid);
        if (energyFirst < 100.0f) limit *= 0.9;
        if (energyFirst < 50.0f) limit *= 0.9;
        limit = std::max(limit, 5.0);
        if (span < kMaxRegionChannels &&
            (r.peakCount < 3 || (r.peakCount < kMaxRegionPeaks && gap < limit)))
            return;
        r.lastPeak = gapAfter;
        r.peakCount = r.lastPeak - r.firstPeak + 1;
    }
}

// Groups the neighbours of the first peak into the region, then shrinks it.
void GroupPeaks(const Workspace& ws, FitRegion& r, bool shapeCalibration) {
    const PeakList& list = ws.peaks;
    r.lastPeak = r.firstPeak;
    r.peakCount = 1;
    while (r.peakCount < kMaxGrowingPeaks && r.lastPeak < list.count) {
        const double gap = list[r.lastPeak + 1].centroid - list[r.lastPeak].centroid;
        if (!(gap < Separation(ws, r, r.lastPeak, shapeCalibration))) break;
        ++r.lastPeak;
        ++r.peakCount;
    }
    // An auxiliary entry may ask for the step continuum at one of its peaks.
    for (int k = r.firstPeak; k <= r.lastPeak; ++k) {
        const int entry = AuxiliaryEntryOf(ws, k);
        if (entry >= 0 && ws.auxiliaryPeaks.entries[entry].third < 0.0f) {
            r.stepLike = true;
            r.continuumFixed = true;
            if (r.continuumByUser) continue;  // the user's choice stands
            r.stepContinuum = true;
            r.continuumTerms = 2;
        }
    }
    Shrink(ws, r);
}

// The spectrum's long tail, measured before the fit, for every peak but the
// annihilation line (Doppler broadened) and the pulser peak; none in a
// calibration's own fits.
void AssignLongTails(const Workspace& ws, FitRegion& r) {
    const LongTailModel& model = ws.fitting.longTail;
    r.tailCount = 0;
    r.longTailSlope = static_cast<float>(model.slopeWidths);
    r.pureCore = model.pureCore;
    for (int j = 0; j < r.peakCount; ++j) {
        const int k = r.firstPeak + j;
        const double energy = ChannelToEnergy(ws, ws.peaks[k].centroid);
        const bool excluded = r.longTailsOff || k == ws.peaks.pulserPeak ||
                              std::fabs(energy - kAnnihilationKeV) <
                                  std::max(1.0f, ws.params.EnergyTol);
        r.longTailRatio[j] = excluded ? 0.0f : static_cast<float>(model.RatioAt(energy));
    }
}

// Starting widths and tails of the region's peaks, the expected values and
// the largest significance. A region set up again as it was fitted last
// keeps its fitted widths and tails.
void AssignWidths(const Workspace& ws, FitRegion& r) {
    const PeakList& list = ws.peaks;
    const FittingState& fitting = ws.fitting;
    const bool same = fitting.previousCount > 0 && fitting.previousFirst == r.firstPeak &&
                      fitting.previousCount == r.peakCount;
    r.largestSignificance = 0.0f;
    for (int j = 0; j < r.peakCount; ++j) {
        const int k = r.firstPeak + j;
        const float centroid = list[k].centroid;
        r.position[j] = centroid;
        r.largestSignificance = std::max(r.largestSignificance, list[k].significance);
        if (same) continue;
        float sigma = PeakWidthAt(ws, centroid);
        r.lowTail[j] = LowTailAt(ws, centroid);
        r.highTail[j] = HighTailAt(ws, centroid);
        if (k == list.pulserPeak) {
            // The pulser peak is not shaped by the detector: its width comes
            // from the pulser calibration (the calibration width while there
            // is none) and it has no low tail.
            if (const auto pulserWidth = PulserPeakWidth(ws)) sigma = *pulserWidth;
            r.lowTail[j] = 10.0f * sigma;
        }
        const int entry = AuxiliaryEntryOf(ws, k);
        if (entry >= 0) sigma *= ws.auxiliaryPeaks.entries[entry].widthFactor;
        r.width[j] = std::max(sigma, static_cast<float>(kSmallestWidth));
    }
    AssignLongTails(ws, r);
    const float firstCentroid = list[r.firstPeak].centroid;
    r.expectedWidth = PeakWidthAt(ws, firstCentroid);
    r.expectedLowTail = LowTailAt(ws, firstCentroid);
    r.widthFactor = WidthFactorAt(ws, 0.5f * (firstCentroid + list[r.lastPeak].centroid));
    r.widthModification = r.widthFactor != 0.0f;
}

// A region given by its limits (stored with its first peak, or forced): its
// peaks are those strictly inside. Returns the failure message or "".
std::string TakePeaksInside(const Workspace& ws, FitRegion& r) {
    const PeakList& list = ws.peaks;
    const int channels = SpectrumChannels(ws);
    r.startChannel = std::clamp(r.startChannel, 0, std::max(channels - 1, 0));
    r.endChannel = std::clamp(r.endChannel, 0, std::max(channels - 1, 0));
    if (r.endChannel - r.startChannel > kMaxRegionChannels - 1)
        return "Can only have 300 channels in a Region";
    const int first = FirstPeakAbove(list, r.startChannel);
    int last = first - 1;
    while (last < list.count && list[last + 1].centroid < static_cast<float>(r.endChannel)) ++last;
    if (last < first) return "There are no Peaks in the new Region";
    if (last - first + 1 > kMaxRegionPeaks) return "Can only have 20 Peaks in a Region";
    r.firstPeak = first;
    r.lastPeak = last;
    r.peakCount = last - first + 1;
    r.centre = static_cast<float>((r.startChannel + r.endChannel) * 0.5);
    return {};
}

// Whether the first peak of the first region sits on the LLD step.
bool OnLldStep(const Workspace& ws, const FitRegion& r, const RegionSetupOptions& options) {
    const PeakRecord& peak = ws.peaks[r.firstPeak];
    if (options.newPeakPending || peak.centroid >= kLldChannel) return false;
    if (peak.significance == kInsertedSignificance) return false;
    const float leftEdge = peak.centroid - PeakExtent(ws, r, r.firstPeak).left;
    return r.leftLevel < 0.25f * r.rightLevel || leftEdge < ws.fitting.searchLowLimit;
}

}  // namespace

Extent PeakExtent(const Workspace& ws, const FitRegion& r, int peak) {
    const PeakList& list = ws.peaks;
    const PeakRecord& p = list[peak];
    double f = 3.0;
    if (p.significance > 300.0f)
        f = 3.75;
    else if (p.significance > 100.0f)
        f = 3.5;
    else if (p.significance > 25.0f)
        f = 3.25;
    double sigma = 0.0;
    double low = 0.0;
    if (InRegion(r, peak)) {
        const int j = peak - r.firstPeak;
        sigma = r.width[j];
        low = r.lowTail[j];
        if (r.widthModification) sigma -= 3.0 * sigma * r.widthFactor;
    } else {
        sigma = PeakWidthAt(ws, p.centroid);
        low = LowTailAt(ws, p.centroid);
    }
    sigma = std::max(sigma, kSmallestWidth);
    low = std::max(low, kSmallestWidth);
    Extent e;
    // Where the low tail has fallen to e^-5.3 of the peak height.
    if (low <= 3.0 * sigma)
        e.left = static_cast<float>((10.6 * sigma * sigma / low + low) * 0.5 + (f - 3.0) * sigma);
    else
        e.left = static_cast<float>(f * sigma);
    e.right = static_cast<float>(f * sigma);
    return e;
}

RegionSetupResult SetUpRegion(Workspace& ws, FitRegion& r, const RegionSetupOptions& options) {
    RegionSetupResult result;
    PeakList& list = ws.peaks;
    FittingState& fitting = ws.fitting;
    bool grouped = false;
    while (true) {
        if (!r.continuumByUser) r.stepContinuum = false;
        r.stepLike = false;
        r.continuumFixed = r.continuumByUser;
        r.haveSolution = false;
        r.widthLimitReached = false;
        r.doubleWidth511 = false;
        // The part of a split region keeps what the limits of the whole
        // found beside it; only the limits set it otherwise.
        if (!r.forced) {
            r.linearAdequate = false;
            r.leftLevel = r.rightLevel = r.stepMeasure = 0.0f;
        }
        if (r.firstPeak < 1) r.firstPeak = 1;
        const bool forced = r.forced || r.userRegion;
        if (!forced && r.firstPeak > list.count) {
            result.message = "There are no Peaks in the new Region";
            return result;
        }
        const int code = forced ? 0 : list[r.firstPeak].continuumCode;
        const bool given = code != 0;
        if (given) {
            r.startChannel = list[r.firstPeak].regionStart;
            r.endChannel = list[r.firstPeak].regionEnd;
            r.continuumFixed = true;
            const int terms = std::abs(code);
            if (!r.continuumByUser) {
                r.stepContinuum = terms == 1;
                r.continuumTerms = terms == 3 ? 3 : 2;
            }
            r.stepLike = code < 0;
        }
        if (forced || given) {
            const int storedFirst = r.firstPeak;
            result.message = TakePeaksInside(ws, r);
            if (!result.message.empty()) return result;
            if (given && fitting.previousCount > 0 && fitting.previousFirst == storedFirst)
                for (int k = r.firstPeak; k <= r.lastPeak; ++k) list[k].continuumCode = 0;
            AssignWidths(ws, r);
        } else {
            grouped = true;
            GroupPeaks(ws, r, options.shapeCalibration);
            AssignWidths(ws, r);
            SetRegionLimits(ws, r, options.shapeCalibration);
            if (options.firstRegion && OnLldStep(ws, r, options)) {
                const int channel = list[r.firstPeak].nearestChannel;
                char text[128];
                if (ws.params.PromptRemovePeak != 0) {
                    std::snprintf(text, sizeof text,
                                  "Peak at Channel %d dropped (Press F1 for Help)", channel);
                    ws.prompt.Tell(text, "The peak is too near the LLD Step");
                }
                if (DeletePeakAtChannel(ws, channel) == 1) {
                    std::snprintf(text, sizeof text,
                                  "The Peak at Channel %d was dropped, too near LLD Step\r\n\r\n",
                                  channel);
                    result.report += text;
                    r.peakCount = 0;
                    continue;  // form the region again from the new first peak
                }
            }
        }
        break;
    }
    const float low = list[r.firstPeak].centroid - 3.0f * r.width[0];
    if (low < fitting.searchLowLimit) fitting.searchLowLimit = low;
    if (r.stepLike && grouped) {
        const int count = r.peakCount;
        GroupPeaks(ws, r, options.shapeCalibration);
        if (r.peakCount != count) {
            AssignWidths(ws, r);
            SetRegionLimits(ws, r, options.shapeCalibration);
        }
    }
    r.centre = static_cast<float>((r.startChannel + r.endChannel) * 0.5);
    r.widthFactor = WidthFactorAt(ws, r.centre);
    r.widthModification = r.widthFactor != 0.0f;
    result.ok = 1;
    return result;
}

}  // namespace corvalites
