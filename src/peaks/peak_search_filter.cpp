#include "peaks/peak_search_filter.h"

#include <cmath>

namespace corvalites {

int BuildSearchFilter(SearchFilter& filter, float sigma, float factor) {
    double s = static_cast<double>(sigma) * factor;
    if (!(s >= 0.1)) s = 0.1;  // a zero width would divide by zero
    const double s2 = s * s;
    const double reach = std::trunc(2.0 * s);
    auto& f = filter.f;
    f[0] = -100.0;
    int k = 1;
    for (; k < kSearchFilterRoom; ++k) {
        const double k2 = static_cast<double>(k) * k;
        f[k] = std::exp(k2 / (-2.0 * s2)) * (k2 - s2) * 100.0 / s2;
        if (k > reach && std::fabs(f[k]) < 1.0) break;
    }
    // Balance the wings against the centre so that a flat continuum sums to zero.
    double wings = 0.0;
    for (int j = 1; j < k; ++j) wings += f[j];
    f[1] += 50.0 - wings;
    filter.halfWidth = k - 1;
    for (int j = 0; j <= filter.halfWidth; ++j) filter.squared[j] = f[j] * f[j];
    return filter.halfWidth;
}

double SearchSignificance(const SearchFilter& filter, std::span<const double> counts, int c) {
    // The filter is symmetric, so the two channels at distance j share one
    // coefficient; two sets of sums keep the additions independent.
    const int K = filter.halfWidth;
    const double* y = counts.data() + c;
    const double* f = filter.f.data();
    const double* f2 = filter.squared.data();
    double a0 = f[0] * y[0];
    double b0 = f2[0] * y[0];
    double a1 = 0.0;
    double b1 = 0.0;
    int j = 1;
    for (; j < K; j += 2) {
        const double pair0 = y[-j] + y[j];
        const double pair1 = y[-j - 1] + y[j + 1];
        a0 += f[j] * pair0;
        b0 += f2[j] * pair0;
        a1 += f[j + 1] * pair1;
        b1 += f2[j + 1] * pair1;
    }
    if (j == K) {
        const double pair = y[-j] + y[j];
        a0 += f[j] * pair;
        b0 += f2[j] * pair;
    }
    const double a = a0 + a1;
    const double b = b0 + b1;
    return b > 0.0 ? -a / std::sqrt(b) : 0.0;
}

std::vector<double> PositiveCounts(std::span<const double> counts) {
    std::vector<double> out(counts.size());
    for (std::size_t i = 0; i < counts.size(); ++i) out[i] = counts[i] > 0.0 ? counts[i] : 0.0;
    return out;
}

}  // namespace corvalites
