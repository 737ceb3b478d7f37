#pragma once
// The matched filter of the peak search (and of the residual search of the
// fitting): an inverted second derivative of a Gaussian, so that a peak of
// about its width gives a large positive significance and a straight
// continuum gives none.

#include <array>
#include <span>
#include <vector>

namespace corvalites {

inline constexpr int kSearchFilterRoom = 200;

struct SearchFilter {
    std::array<double, kSearchFilterRoom> f{};        // f[0..K]; f[-j] = f[j]
    std::array<double, kSearchFilterRoom> squared{};  // f[j]^2, for the variance
    int halfWidth = 0;                                // K
};

// Fills the filter for the width s = sigma x factor (at least 0.1 channel)
// and returns its half-width K. The coefficients over -K..K sum to zero.
int BuildSearchFilter(SearchFilter& filter, float sigma, float factor);

// Significance z(c) of a peak centred at channel c: -A / sqrt(B) with A and
// B the filter-weighted sums of the counts (and their variances) over
// c - K .. c + K; 0 when B is 0. Channels without counts take no part: the
// caller passes the counts with every value below 0 set to 0 (PositiveCounts)
// and keeps c - K .. c + K inside them.
double SearchSignificance(const SearchFilter& filter, std::span<const double> counts, int c);

// The counts with every value below 0 (and every NaN) set to 0.
std::vector<double> PositiveCounts(std::span<const double> counts);

}  // namespace corvalites
