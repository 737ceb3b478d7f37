// Currie's limits in counts, and the Poisson limit that replaces a small
// continuum, where the normal approximation no longer holds.

#include <cmath>

#include "nuclides/limits_of_detection.h"

namespace corvalites {

const char* LimitTypeName(int type) {
    switch (type) {
        case kCriticalLimit:
            return "Critical Limit or LLD";
        case kMinimumDetectableActivity:
            return "Minimum Detectable Activity";
        case kUpperLimit:
            return "Upper Limit";
        case kLimitOfDetermination:
            return "Limit of Determination";
        case kMaximumSampleActivity:
            return "LOD - maximum sample activity";
        default:
            return "";
    }
}

double PoissonTailProbability(float sigma) {
    if (sigma <= 1.0f) return 0.1587;
    if (sigma < 1.3f) return 0.1;
    if (sigma < 1.7f) return 0.05;
    if (sigma <= 2.0f) return 0.0227;
    if (sigma < 2.33f) return 0.01;
    if (sigma < 2.5f) return 0.0062;
    if (sigma < 3.0f) return 0.005;
    return 0.0013;
}

int PoissonSumLimit(double mean) {
    if (mean < 4.0) return 10;
    if (mean < 10.0) return 20;
    return 30;
}

double PoissonLimit(double mean, float sigma) {
    // No counts at all leave nothing to limit: an empty window gives 0.
    if (!(mean > 0.0)) return 0.0;
    const double a = PoissonTailProbability(sigma);
    const int m = PoissonSumLimit(mean);
    // Terms mu^i e^-mu / i! for i = 0 .. M-1, built by recurrence.
    double terms[30];
    double term = std::exp(-mean);
    for (int i = 0; i < m; ++i) {
        if (i > 0) term *= mean / i;
        terms[i] = term;
    }
    const int first = static_cast<int>(mean);
    for (int n = first; n <= 49; ++n) {
        double tail = 0.0;
        for (int i = n; i < m; ++i) tail += terms[i];
        if (tail < a) return n;
    }
    return mean;  // past 49 the continuum is used as it is
}

double LimitCounts(int type, double continuum, double peakArea, double sigma,
                   double maxAreaUncertPercent) {
    const double k = sigma;
    const double b = continuum > 0.0 ? continuum : 0.0;
    switch (type) {
        case kCriticalLimit:
            return k * std::sqrt(b);
        case kMinimumDetectableActivity:
            return k * k + 2.0 * k * std::sqrt(b);
        case kUpperLimit:
            if (peakArea > 0.0) return k * std::sqrt(b + peakArea) + peakArea;
            return k * std::sqrt(b);
        case kLimitOfDetermination:
        case kMaximumSampleActivity: {
            // Without a required relative deviation there is no determination
            // limit to speak of.
            if (!(maxAreaUncertPercent > 0.0)) return 0.0;
            const double f = maxAreaUncertPercent / 100.0;
            const double r2 = (k / f) * (k / f);
            const double l = r2 / 2.0 * (1.0 + std::sqrt(1.0 + 4.0 * b / r2));
            return type == kLimitOfDetermination ? l : l * (1.0 + f);
        }
        default:
            return 0.0;
    }
}

}  // namespace corvalites
