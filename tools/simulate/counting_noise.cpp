/*
 * Draws reproducible Poisson counts from a std::mt19937. UniformDraw builds each uniform from two
 * generator outputs, and PoissonDraw picks a method by the mean. CountedSpectrum seeds one
 * generator and draws every channel in index order. Because all channels share that generator, the
 * count drawn for a channel depends on how many uniforms the earlier channels used up.
 */
#include "simulate/counting_noise.h"

#include <cmath>

namespace corvalites::simulate {
namespace {

// Below this mean the multiplication method is fast enough and exact.
constexpr double kSmallMean = 10.0;

// Multiplies uniforms until the product falls to exp(-mean) or below; the count is the number of
// factors after the first. For mean 2 the limit is about 0.135, so draws of 0.5 then 0.2 (product
// 0.1) return 1.
std::int64_t SmallMeanDraw(std::mt19937& random, double mean) {
    const double limit = std::exp(-mean);
    std::int64_t k = 0;
    double product = UniformDraw(random);
    while (product > limit) {
        ++k;
        product *= UniformDraw(random);
    }
    return k;
}

// W. Hoermann, "The transformed rejection method for generating Poisson
// random variables", Insurance: Mathematics and Economics 12 (1993) 39-45.
std::int64_t LargeMeanDraw(std::mt19937& random, double mean) {
    const double rootMean = std::sqrt(mean);
    const double logMean = std::log(mean);
    const double b = 0.931 + 2.53 * rootMean;
    const double a = -0.059 + 0.02483 * b;
    const double inverseAlpha = 1.1239 + 1.1328 / (b - 3.4);
    const double vr = 0.9277 - 3.6224 / (b - 2.0);
    for (;;) {
        const double u = UniformDraw(random) - 0.5;
        const double v = UniformDraw(random);
        const double us = 0.5 - std::fabs(u);
        const double k = std::floor((2.0 * a / us + b) * u + mean + 0.43);
        // A draw that lands in this region is accepted without the log-density comparison below.
        if (us >= 0.07 && v <= vr) return static_cast<std::int64_t>(k);
        // A negative k cannot be a count, and draws in the thin outer strip with v above us are
        // rejected before any logarithm is taken.
        if (k < 0.0 || (us < 0.013 && v > us)) continue;
        if (std::log(v) + std::log(inverseAlpha) - std::log(a / (us * us) + b) <=
            -mean + k * logMean - std::lgamma(k + 1.0))
            return static_cast<std::int64_t>(k);
    }
}

}  // namespace

double UniformDraw(std::mt19937& random) {
    // The top 27 bits of one 32-bit output and the top 26 of the next make the 53 bits of a
    // double's significand. Scaling by 2^-53 keeps the result below 1, so the largest value is 1 -
    // 2^-53.
    const std::uint64_t high = random() >> 5;  // 27 bits
    const std::uint64_t low = random() >> 6;   // 26 bits
    return static_cast<double>((high << 26) | low) * 0x1.0p-53;
}

std::int64_t PoissonDraw(std::mt19937& random, double mean) {
    // The negated comparison also catches NaN, so any mean that is not a positive finite number
    // yields 0 and consumes no random numbers.
    if (!(mean > 0.0) || !std::isfinite(mean)) return 0;
    return mean < kSmallMean ? SmallMeanDraw(random, mean) : LargeMeanDraw(random, mean);
}

std::vector<double> CountedSpectrum(const std::vector<double>& expected, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<double> counted(expected.size(), 0.0);
    for (std::size_t c = 0; c < expected.size(); ++c)
        counted[c] = static_cast<double>(PoissonDraw(random, expected[c]));
    return counted;
}

}  // namespace corvalites::simulate
