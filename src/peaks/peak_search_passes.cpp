// Stage 1 of the peak search: the spectrum is scanned with the matched
// filter in several passes, the filter 10 % wider each time, so that narrow
// peaks are found first and broader or weaker ones by the later passes.

#include <algorithm>
#include <cmath>
#include <span>

#include "calibration/current_calibration.h"
#include "peaks/peak_list_edit.h"
#include "peaks/peak_search_filter.h"
#include "peaks/peak_search_stages.h"
#include "workspace/peak_list.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

// Significances computed ahead once the segment's own length is used up.
constexpr int kStretch = 16;

// A run of channels whose significance is above 2.
struct Candidate {
    bool open = false;
    double largest = 0.0;
    double sumZC = 0.0;
    double sumZ = 0.0;
    int width = 0;
};

// How close a later pass may find a peak next to one already in the list,
// in widths: pass 0 has no such test.
double ProximityWidths(int pass) {
    switch (pass) {
        case 1:
            return 2.1;
        case 2:
            return 2.5;
        case 3:
            return 3.0;
        default:
            return 1.8;
    }
}

class PassScanner {
  public:
    PassScanner(Workspace& ws, std::span<const double> counts, std::span<double> significance,
                int pass, float factor)
        : ws_(ws),
          pass_(pass),
          factor_(factor),
          discriminator_(ws.params.SearchDiscrim),
          shapeCalibrated_(ws.spectrum.calibration.widthType != 0.0f),
          last_(SearchLastChannel(ws)),
          counts_(counts),
          z_(significance) {}

    // Returns false when the search must stop (abort or full list).
    bool Run() {
        int c = TruncatedChannel(ws_.params.SearchStart) + 5;
        for (;;) {
            // A segment: the filter follows the peak width along the spectrum.
            const float sigma = PeakWidthAt(ws_, static_cast<float>(c));
            const int segmentEnd = c + TruncatedChannel(15.0 * sigma);
            const int quietLimit = TruncatedChannel(9.0 * sigma);
            const int minWidth = TruncatedChannel(sigma + 0.5);
            const int k = BuildSearchFilter(filter_, sigma, factor_);
            if (c <= k) c = k + 2;
            if (c >= last_ - k) return true;
            const bool passEnded = ScanSegment(c, k, segmentEnd, quietLimit, minWidth);
            if (ws_.peaks.tooManyPeaks || ws_.stop.Requested()) return false;
            if (passEnded) return true;
        }
    }

  private:
    // Scans from c until the segment or the pass ends; returns true at the
    // end of the pass.
    bool ScanSegment(int& c, int k, int segmentEnd, int quietLimit, int minWidth) {
        Candidate candidate;
        int quiet = 0;
        int lobe = lobe_;  // kept in a register: it changes on every channel
        // Significances are computed a stretch at a time (the segment lasts
        // at least to its end), so that their square roots and divisions
        // overlap instead of waiting on each channel's decisions.
        const int stop = last_ - k;
        int computed = c;
        for (;;) {
            if (c >= computed) {
                const int to = std::min(stop, std::max(segmentEnd, c + kStretch));
                for (; computed < to; ++computed)
                    z_[computed] = SearchSignificance(filter_, counts_, computed);
            }
            const double z = z_[c];
            if (z > 2.0) {
                if (!candidate.open) {
                    candidate = Candidate{true};
                    quiet = 0;
                }
                candidate.sumZC += z * c;
                candidate.sumZ += z;
                ++candidate.width;
                candidate.largest = std::max(candidate.largest, z);
            } else {
                ++quiet;
            }
            if (candidate.open && z < 0.0) {
                candidate.open = false;
                if (candidate.width >= minWidth && candidate.largest > discriminator_ &&
                    candidate.sumZ > 0.0)
                    Judge(candidate, lobe);
                candidate.width = 0;
                // The 901st peak ends the search at once: a segment can last
                // as long as strong peaks follow each other.
                if (ws_.peaks.tooManyPeaks) return true;
            }
            // Channels since the significance last dipped below -0.5: a real
            // peak has a negative lobe beside it.
            lobe = z < -0.5 ? 0 : lobe + 1;
            ++c;
            if (c >= stop) {
                if (candidate.open && candidate.width >= minWidth &&
                    candidate.largest > discriminator_)
                    Judge(candidate, lobe);
                lobe_ = lobe;
                return true;
            }
            if (candidate.largest >= discriminator_ || c < segmentEnd || quiet < quietLimit)
                continue;
            lobe_ = lobe;
            return false;
        }
    }

    void Judge(const Candidate& candidate, int lobe) {
        const double x = candidate.sumZC / candidate.sumZ;
        const float sigma = PeakWidthAt(ws_, static_cast<float>(x));
        // No negative lobe within 12 widths: a broad hump, not a peak.
        if (lobe > TruncatedChannel(12.0 * sigma)) return;
        if (shapeCalibrated_ && candidate.width > 8.0 * sigma) return;
        if (pass_ > 0 && PeakWithin(ws_.peaks, x, ProximityWidths(pass_) * sigma)) return;
        InsertFoundPeak(ws_, static_cast<float>(x), sigma, static_cast<float>(candidate.largest));
    }

    Workspace& ws_;
    const int pass_;
    const float factor_;
    const double discriminator_;
    const bool shapeCalibrated_;
    const int last_;
    const std::span<const double> counts_;
    const std::span<double> z_;
    SearchFilter filter_;
    int lobe_ = 0;
};

}  // namespace

void RunSearchPasses(Workspace& ws) {
    const int channels = std::clamp<int>(ws.spectrum.info.NumChannels, 0, kMaxChannels);
    const std::vector<double> counts = PositiveCounts(
        std::span<const double>(ws.spectrum.counts.data(), static_cast<std::size_t>(channels)));
    std::vector<double> significance(counts.size(), 0.0);
    const int passes = channels > 8192 ? 6 : 8;
    float factor = ws.params.SearchSmooth * 0.45f;
    for (int pass = 0; pass < passes; ++pass) {
        if (!PassScanner(ws, counts, significance, pass, factor).Run()) return;
        factor *= 1.1f;
    }
}

}  // namespace corvalites
