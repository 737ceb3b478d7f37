// Changes to the peak list while fitting: the residual search for a hidden
// peak, the removal rules with the Currie critical limit, and the removal.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "calibration/current_calibration.h"
#include "peaks/fitting_driver.h"
#include "peaks/peak_list_edit.h"
#include "peaks/peak_search_filter.h"
#include "peaks/region_areas.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

std::string Format(const char* pattern, double value) {
    char text[128];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

float RegionSigma(const FitRegion& r) {
    // Falls back to the expected width, at least one channel, when the first peak has no width
    // yet.
    return r.width[0] > 0.0f ? r.width[0] : std::max(r.expectedWidth, 1.0f);
}

void ClearRegionCodes(Workspace& ws, const FitRegion& r) {
    for (int k = r.firstPeak; k <= std::min(r.lastPeak, ws.peaks.count); ++k)
        ws.peaks[k].continuumCode = 0;
}

// The detection threshold for a candidate at x: raised near the region's
// peaks, near very significant ones and on a step-like background.
double CandidateThreshold(const Workspace& ws, const FitRegion& r, double x, double sigma) {
    // Worked: NewPeakDiscrim 3 and a peak 2 widths away give 3 x (7 - 2) x 0.25 = 3.75; the factor
    // is 1 at 3 widths, and within one width 9999 blocks the candidate.
    double t = ws.params.NewPeakDiscrim;
    double q = 0.0;
    for (int k = r.firstPeak; k <= std::min(r.lastPeak, ws.peaks.count); ++k) {
        const double d = std::fabs(ws.peaks[k].centroid - x);
        if (d < sigma)
            t = 9999.0;
        else if (d < 3.0 * sigma)
            t *= (7.0 - d / sigma) * 0.25;
        if (d < 8.0 * sigma) q = std::max(q, static_cast<double>(ws.peaks[k].significance));
    }
    // A peak of significance 500 within eight widths raises the threshold by half.
    if (q > 100.0) t += t * q * 0.001;
    if (r.stepLike)
        t *= 1.5;
    else if (r.stepMeasure > 20.0f)
        t *= 1.2;
    else if (r.stepMeasure > 10.0f)
        t *= 1.1;
    return t;
}

bool NearRecentChannel(const PeakList& list, double x, double sigma) {
    // Ring slots never filled hold 0 and are skipped.
    for (int channel : list.recentChannels)
        if (channel > 0 && std::fabs(channel - x) < sigma) return true;
    return false;
}

}  // namespace

bool CurrieCriticalLimit(double area, double uncertaintyPercent, double k, double* limit) {
    if (area <= 0.0 || k <= 0.0) return false;
    // Worked: area 100, 30 % uncertainty and k 1.645 give spread 18.24, v 232.6 and a limit of
    // 25.1; the result is false when v is not positive or the area or k is not.
    const double spread = area * uncertaintyPercent * 0.01 / k;
    const double v = spread * spread - area;
    if (!(v > 0.0)) return false;
    *limit = k * std::sqrt(v);
    return true;
}

int FindNewPeakInResiduals(const Workspace& ws, FitRegion& r) {
    r.candidateChannel = 0;
    r.candidateSignificance = 0.0f;
    if (StandardisedResiduals(ws, r) == 0) return 0;
    const int n = std::min(r.channelCount(), kMaxRegionChannels);
    if (n <= 0) return 0;
    std::vector<double> res(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double v = r.residuals[static_cast<std::size_t>(i)];
        // Only positive excess counts toward a candidate, while negative and non-finite residuals
        // count as zero.
        res[static_cast<std::size_t>(i)] = std::isfinite(v) && v > 0.0 ? v : 0.0;
    }
    const double sigma = PeakWidthAt(ws, r.centre);
    if (!(sigma > 0.0)) return 0;
    SearchFilter filter;
    int best = 0;
    double bestZ = 0.0;
    // There are ten filter scales, from 1.0 to 1.9 times the width, and the best candidate over
    // all of them is kept.
    for (int step = 0; step < 10; ++step) {
        const float f = 1.0f + 0.1f * static_cast<float>(step);
        // Channels closer than the margin to the region's ends are not scanned; a width of 2 at
        // scale 1.5 gives a margin of 4.
        const int margin = std::max(2, static_cast<int>(1.5 * sigma * f));
        const int k = std::min(BuildSearchFilter(filter, static_cast<float>(sigma), f),
                               kSearchFilterRoom - 1);
        double sumZ = 0.0, sumZc = 0.0, maxZ = 0.0;
        bool open = false;
        const int first = margin, last = n - 1 - margin;
        for (int c = first; c <= last; ++c) {
            double a = 0.0, b = 0.0;
            for (int j = -k; j <= k; ++j) {
                const int i = c + j;
                if (i < 0 || i >= n) continue;
                const auto aj = static_cast<std::size_t>(std::abs(j));
                a += filter.f[aj] * res[static_cast<std::size_t>(i)];
                b += filter.squared[aj] * res[static_cast<std::size_t>(i)];
            }
            const double z = b > 0.0 ? -1.25 * a / std::sqrt(b) : 0.0;
            // Consecutive channels above 0.5 form one run, whose position is the z-weighted mean
            // channel in spectrum numbering.
            if (z > 0.5) {
                open = true;
                sumZ += z;
                sumZc += z * (c + r.startChannel);
                maxZ = std::max(maxZ, z);
                // The last channel falls through so a run reaching it is still closed and judged.
                if (c < last) continue;
            }
            if (!open) continue;
            open = false;
            // A run is taken only if its top z beats the discriminator, it is not within a width
            // of a recently inserted peak, it exceeds the local threshold and it beats earlier
            // runs.
            if (sumZ > 0.0 && maxZ > ws.params.NewPeakDiscrim) {
                const double x = sumZc / sumZ;
                if (!NearRecentChannel(ws.peaks, x, sigma) && maxZ > bestZ &&
                    CandidateThreshold(ws, r, x, sigma) < maxZ) {
                    best = static_cast<int>(x);
                    bestZ = maxZ;
                }
            }
            sumZ = sumZc = maxZ = 0.0;
        }
    }
    r.candidateChannel = best;
    r.candidateSignificance = static_cast<float>(bestZ);
    return best;
}

int RemovePeak(Workspace& ws, FitRegion& r, float energy, int peak) {
    PeakList& list = ws.peaks;
    if (peak < 1 || peak > list.count) return 0;
    ws.status.Show(Format("Removing Peak at %3.1f keV", energy));
    // The region's continuum is released and its peaks' continuum codes cleared before the list
    // changes.
    r.continuumFixed = false;
    r.continuumByUser = false;
    ws.fitting.peakLimitsSet = false;
    ClearRegionCodes(ws, r);
    // The stored nearest channel may predate this fit: point it at the peak.
    list[peak].nearestChannel = static_cast<int>(list[peak].centroid + 0.5f);
    // DeletePeakAtChannel matches within one channel and may ask before deleting a pulser peak; a
    // refusal returns 0 with the resets above already done.
    if (DeletePeakAtChannel(ws, list[peak].nearestChannel) == 0) return 0;
    ws.fitting.peakRemoved = true;
    if (r.peakCount == 1) {
        while (r.firstPeak <= list.count && list[r.firstPeak].fitted != 0) ++r.firstPeak;
        r.userRegion = false;
    }
    if (r.firstPeak > list.count) {
        r.firstPeak = std::max(list.count, 1);
        list.currentPeak = -1;
    }
    // A stop requested meanwhile returns 0 although the peak is gone.
    return ws.stop.Requested() ? 0 : peak;
}

int CheckPeakRemoval(Workspace& ws, FitSession& session, float* centroid) {
    FitRegion& r = *session.region;
    const PeakList& list = ws.peaks;
    const int first = r.firstPeak;
    const int last = std::min(r.lastPeak, list.count);
    if (first < 1 || first > last) return 0;
    const float sigma = RegionSigma(r);
    int candidate = 0;
    bool negative = false, tooNear = false, critical = false;

    // Rules apply in order, with later ones overriding: most negative area, then a neighbour too
    // near, then, only if nothing is chosen yet, the largest area uncertainty above MaxAreaUncert,
    // and last the critical limit. Library peaks are left out of all but the nearness test.
    float mostNegative = 0.0f;
    for (int k = first; k <= last; ++k)
        if (list[k].libraryEnergy == 0 && list[k].fittedArea < mostNegative) {
            mostNegative = list[k].fittedArea;
            candidate = k;
            negative = true;
        }
    // The nearness distance is 1.5 widths and at least 1.25 channels, so a width of 2 gives 3.
    const float s = std::max(1.5f * sigma, 1.25f);
    for (int k = first; k < last; ++k)
        if (list[k + 1].centroid - list[k].centroid < s) {
            // The smaller of the pair goes, and the last close pair found wins.
            candidate = list[k].fittedArea < list[k + 1].fittedArea ? k : k + 1;
            tooNear = true;
            negative = false;
        }
    // Neighbours just outside the region count too, and the region's own edge peak is the one
    // offered.
    if (first > 1 && list[first].centroid - list[first - 1].centroid < s) {
        candidate = first;
        tooNear = true;
    }
    if (last < list.count && list[last + 1].centroid - list[last].centroid < s) {
        candidate = last;
        tooNear = true;
    }
    if (candidate == 0) {
        float largest = static_cast<float>(ws.params.MaxAreaUncert);
        for (int k = first; k <= last; ++k)
            if (list[k].libraryEnergy == 0 && list[k].fittedAreaUncert > largest) {
                largest = list[k].fittedAreaUncert;
                candidate = k;
            }
    }
    bool haveLimit = false;
    double limit = 0.0;
    // Skipped for summation regions. A limit computed at one peak carries on to later peaks whose
    // own limit cannot be computed, and the first non-library peak below it is taken.
    for (int k = first; k <= last && !r.summation; ++k) {
        const double area = list[k].fittedArea;
        if (!(area > 0.0)) continue;
        double lc = 0.0;
        if (CurrieCriticalLimit(area, list[k].fittedAreaUncert, ws.params.AreaSigma, &lc)) {
            limit = lc;
            haveLimit = true;
            r.criticalLimit = static_cast<float>(lc);
        }
        if (haveLimit && list[k].libraryEnergy == 0 && area < limit) {
            candidate = k;
            critical = true;
            break;
        }
    }
    if (candidate == 0) return 0;

    const PeakRecord& peak = list[candidate];
    const float energy = ChannelToEnergy(ws, peak.centroid);
    const int nearest = static_cast<int>(peak.centroid + 0.5f);
    // Removal without asking needs prompting off, a free continuum, a region not set by the user
    // and the peak at least two widths from session.agreedChannel, e.g. 5 channels for a width of
    // 2.5.
    const bool automatic =
        ws.params.PromptRemovePeak == 0 && !r.continuumFixed && !r.userRegion &&
        std::abs(nearest - session.agreedChannel) >= static_cast<int>(2.0f * sigma);
    if (!automatic) {
        session.cursorChannel = nearest;
        const char* reason = negative   ? "This Peak has a negative area"
                             : tooNear  ? "This Peak is too near another one"
                             : critical ? "This Peak is below the Critical Limit"
                                        : "This Peak has a high uncertainty value";
        const int answer =
            ws.prompt.AskDuringFit(Format("Remove the Peak at %3.1f keV ?", energy), reason);
        // Cancel also stops the fit, and only Yes goes on to remove.
        if (answer == kAnswerCancel) ws.stop.Request();
        if (answer != kAnswerYes) return 0;
    }
    *centroid = peak.centroid;
    return RemovePeak(ws, r, energy, candidate);
}

}  // namespace corvalites
