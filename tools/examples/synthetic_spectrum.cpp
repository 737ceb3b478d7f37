/*
 * Builds a noise-free germanium spectrum from a detector's parameters and a list of peaks, then
 * draws Poisson counts around it. ExpectedCounts lays a falling continuum over every channel and
 * adds, for each peak, a Gaussian taken from FwhmAt plus a smoothed Compton step. CountedSpectrum
 * takes that result and a seed.
 */
#include "examples/synthetic_spectrum.h"

#include <cmath>
#include <random>

namespace corvalites::tools {

// With the default detector at 1332 keV this is sqrt(0.81 + 2.797) ≈ 1.90 keV.
double FwhmAt(const SyntheticDetector& d, double energy) {
    return std::sqrt(d.noise * d.noise + d.fano * energy);
}

std::vector<double> ExpectedCounts(const SyntheticDetector& d,
                                   const std::vector<SyntheticPeak>& peaks) {
    std::vector<double> counts(static_cast<std::size_t>(d.channels), 0.0);
    for (int c = 0; c < d.channels; ++c) {
        const double e = d.offset + d.gain * c;
        counts[c] = d.continuumAmplitude * std::exp(-e / d.continuumSlope) + d.continuumFlat;
    }
    for (const auto& peak : peaks) {
        // 2.3548 is 2·sqrt(2·ln 2), which converts FWHM to the Gaussian sigma.
        const double sigmaKeV = FwhmAt(d, peak.energy) / 2.3548;
        const double centre = (peak.energy - d.offset) / d.gain;
        const double sigma = sigmaKeV / d.gain;
        // Only channels within 8 sigma of the centre get peak counts, clipped to the channel
        // range.
        const int from = std::max(0, static_cast<int>(centre - 8 * sigma));
        const int to = std::min(d.channels - 1, static_cast<int>(centre + 8 * sigma));
        // Channel contents are integrals of the Gaussian over the channel.
        for (int c = from; c <= to; ++c) {
            const double lo = (c - 0.5 - centre) / (sigma * std::sqrt(2.0));
            const double hi = (c + 0.5 - centre) / (sigma * std::sqrt(2.0));
            counts[c] += peak.counts * 0.5 * (std::erf(hi) - std::erf(lo));
        }
        // Compton step: a smoothed edge under the peak, flat towards low energy.
        const double step = peak.counts * d.stepFraction * d.gain;
        // 0.5·erfc is about 1 well below the centre and 0 above it, so every lower channel gets
        // about `step` counts. Channels past the window get none.
        for (int c = 0; c < std::min(d.channels, to + 1); ++c)
            counts[c] += step * 0.5 * std::erfc((c - centre) / (sigma * std::sqrt(2.0)));
    }
    return counts;
}

std::vector<double> CountedSpectrum(const std::vector<double>& expected, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<double> counted(expected.size(), 0.0);
    for (std::size_t c = 0; c < expected.size(); ++c) {
        std::poisson_distribution<long> poisson(expected[c] > 0.0 ? expected[c] : 0.0);
        // Channels whose expectation is not positive stay at zero without a draw.
        counted[c] = expected[c] > 0.0 ? static_cast<double>(poisson(random)) : 0.0;
    }
    return counted;
}

}  // namespace corvalites::tools
