#pragma once
// Two lines closer than about one FWHM look like one peak that is too wide:
// the width fit runs into the limit the calibration allows, and the residual
// search never proposes the partner (it refuses candidates within a width of
// a fitted peak). The fitting driver offers such a peak as a pair instead
// and keeps the pair only when it fits clearly better.

#include <vector>

namespace corvalites {

struct Workspace;
struct FitRegion;

// Where the two members of the pair would start, in channels.
struct WidePeakPair {
    int peak = 0;  // the wide peak's number in the list
    float lower = 0.0f;
    float upper = 0.0f;
};

// The pair to try for a fitted region, or peak 0 when none: the region's
// width fit stopped at its upper bound (not at 511 keV, not a user region),
// no candidate came from the residuals, and its largest peak is significant
// (area above 10 uncertainties). The members start symmetric about the
// peak, as far apart as the excess second moment of its net counts over the
// calibration width says (at least 1.5, at most 4 calibration widths).
// Peaks already tried (`tried`, centroids) are not offered again.
WidePeakPair ProposeWidePeakPair(const Workspace& ws, const FitRegion& r,
                                 const std::vector<float>& tried);

// Whether the pair fit (region `pair`) is kept over the single fit whose
// reduced chi-square was `singleGoodness`: both members positive with
// uncertainties within the Maximum Peak Area Uncertainty, and the goodness
// of fit at most 0.8 of the single fit's.
bool PairFitsBetter(const Workspace& ws, const FitRegion& pair, int firstMember,
                    float singleGoodness);

}  // namespace corvalites
