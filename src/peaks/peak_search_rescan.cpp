// Stage 2 of the peak search: around strong peaks the smoothed spectrum's
// second difference is scanned for its negative lobes. A close doublet that
// the matched filter saw as one peak shows two lobes there.

#include <algorithm>
#include <cmath>
#include <vector>

#include "calibration/current_calibration.h"
#include "peaks/peak_list_edit.h"
#include "peaks/peak_search_stages.h"
#include "workspace/peak_list.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

constexpr float kStrongSignificance = 5.0f;

void RescanStretch(Workspace& ws, int lo, int hi) {
    const std::vector<double>& y = ws.spectrum.counts;
    const int channels = std::min<int>(ws.spectrum.info.NumChannels, kMaxChannels);
    hi = std::min({hi, SearchLastChannel(ws), channels - 1});
    if (lo < 0 || hi <= lo) return;
    const int m = std::max(1, TruncatedChannel(PeakWidthAt(ws, static_cast<float>((lo + hi) / 2))));
    const int a = lo + m;
    const int b = hi - m;
    if (b - a < 3) return;

    // S, then in place its first and second forward differences, indexed c - lo.
    std::vector<double> work(static_cast<std::size_t>(hi - lo + 2), 0.0);
    auto at = [&](int c) -> double& { return work[static_cast<std::size_t>(c - lo)]; };
    double smallest = 1e20;
    for (int c = a; c <= b; ++c) {
        at(c) = m < 2 ? (2.0 * y[c] + y[c - 1] + y[c + 1]) * 0.25
                      : (y[c - 2] + 2.0 * y[c - 1] + 4.0 * y[c] + 2.0 * y[c + 1] + y[c + 2]) * 0.1;
        smallest = std::min(smallest, at(c));
    }
    for (int pass = 0; pass < 2; ++pass)
        for (int c = a; c <= b - 1; ++c) at(c) -= at(c + 1);

    const double noise = smallest > 25.0 ? std::sqrt(smallest) : 5.0;
    const float sigma = PeakWidthAt(ws, static_cast<float>((lo + hi) / 2));
    const int minLobe = TruncatedChannel(0.75 * sigma);
    const int maxLobe = TruncatedChannel(3.5 * sigma);
    const double discriminator = ws.params.SearchDiscrim;
    const bool shapeCalibrated = ws.spectrum.calibration.widthType != 0.0f;

    bool rising = false;
    int count = 0;
    double sum = 0.0;
    double lowest = 0.0;
    int position = 0;
    for (int c = a; c < b - 1; ++c) {
        // Start on a rising edge, so that the tail of a peak to the left is
        // not taken for a lobe.
        if (!rising) {
            if (!(y[c] > y[c - 1])) continue;
            rising = true;
        }
        const double d2 = at(c);
        if (d2 < 0.0) {
            ++count;
            if (d2 < lowest) {
                lowest = d2;
                sum += d2;
                position = c;
            }
            continue;
        }
        if (position == 0) continue;
        const double denominator = std::fabs(at(c - 1)) + d2;
        const double x = denominator > 0.0 ? c - d2 / denominator : c;
        const double q = std::fabs(sum) / noise;
        if (count > minLobe && q > discriminator && count <= maxLobe) {
            const float width = PeakWidthAt(ws, static_cast<float>(x));
            const bool tooWide = shapeCalibrated && count > 8.0 * width;
            if (!tooWide && !PeakWithin(ws.peaks, x, 1.8 * width))
                InsertFoundPeak(ws, static_cast<float>(x), width, static_cast<float>(-q));
            if (ws.peaks.tooManyPeaks) return;
        }
        count = 0;
        sum = 0.0;
        lowest = 0.0;
        position = 0;
    }
}

}  // namespace

void RunSecondDifferenceRescan(Workspace& ws) {
    PeakList& list = ws.peaks;
    const std::vector<double>& y = ws.spectrum.counts;
    const int channels = std::min<int>(ws.spectrum.info.NumChannels, kMaxChannels);
    int done = TruncatedChannel(ws.params.SearchStart) + 1;  // end of the last stretch
    int first = 1;
    while (!list.tooManyPeaks && !ws.stop.Requested()) {
        // The next strong peak beyond the last stretch where the spectrum is
        // not empty 8 widths below it.
        int k = first;
        int lo = 0;
        float sigmaK = 0.0f;
        for (; k <= list.count; ++k) {
            if (list[k].significance < kStrongSignificance) continue;
            sigmaK = PeakWidthAt(ws, list[k].centroid);
            lo = TruncatedChannel(list[k].centroid - 8.0 * sigmaK);
            if (lo > done && lo >= 0 && lo < channels && y[lo] != 0.0) break;
        }
        if (k > list.count) return;

        // Strong neighbours whose own neighbourhood overlaps join the stretch.
        int hi = TruncatedChannel(list[k].centroid + 11.0 * sigmaK);
        int next = k + 1;
        for (; next <= list.count; ++next) {
            if (list[next].significance < kStrongSignificance) continue;
            const float sigma = PeakWidthAt(ws, list[next].centroid);
            if (TruncatedChannel(list[next].centroid - 8.0 * sigma) > hi) break;
            hi = TruncatedChannel(list[next].centroid + 11.0 * sigma);
        }
        const bool lastPeak = k == list.count;
        if (lastPeak) hi = TruncatedChannel(list[k].centroid + 11.0 * sigmaK);

        const int before = list.count;
        RescanStretch(ws, lo, hi);
        done = hi;
        // Peaks the rescan inserted lie inside the stretch, before `next`.
        first = lastPeak ? k : next + (list.count - before);
    }
}

}  // namespace corvalites
