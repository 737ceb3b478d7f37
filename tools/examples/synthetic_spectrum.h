#pragma once
// A germanium-detector spectrum with known peaks, made from a simple physical
// model: Gaussian full-energy peaks on a falling continuum with a Compton
// step below each peak, then Poisson counting noise.

#include <cstdint>
#include <vector>

namespace corvalites::tools {

struct SyntheticPeak {
    double energy;  // keV
    double counts;  // expected net counts in the peak
};

struct SyntheticDetector {
    int channels = 8192;
    double offset = 0.2;  // keV at channel 0
    double gain = 0.366;  // keV per channel
    // FWHM(E) = sqrt(noise^2 + fano * E), keV: about 1.9 keV at 1332 keV.
    double noise = 0.9;
    double fano = 0.0021;
    // Continuum: amplitude * exp(-E / slope) + flat, counts per channel.
    double continuumAmplitude = 400.0;
    double continuumSlope = 260.0;
    double continuumFlat = 6.0;
    // Counts below a peak per peak count per keV, the Compton step.
    double stepFraction = 0.00025;
};

double FwhmAt(const SyntheticDetector& detector, double energy);

// Expected counts per channel (no noise).
std::vector<double> ExpectedCounts(const SyntheticDetector& detector,
                                   const std::vector<SyntheticPeak>& peaks);

// Poisson-distributed counts around the expected ones, reproducible for a seed.
std::vector<double> CountedSpectrum(const std::vector<double>& expected, std::uint32_t seed);

}  // namespace corvalites::tools
