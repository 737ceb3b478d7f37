#pragma once
// Counting noise that is the same on every machine: std::mt19937 is fully
// specified by the standard, but the library's distributions are not, so the
// uniform and Poisson draws are our own.

#include <cstdint>
#include <random>
#include <vector>

namespace corvalites::simulate {

// A double in [0, 1) from 53 random bits of two generator outputs.
double UniformDraw(std::mt19937& random);

// A Poisson-distributed count of the given mean (0 for a mean of 0 or less or
// not finite). Small means multiply uniforms; larger ones use Hoermann's
// transformed rejection (PTRS), which is exact.
std::int64_t PoissonDraw(std::mt19937& random, double mean);

// Every channel drawn around its expected count, reproducible for a seed.
std::vector<double> CountedSpectrum(const std::vector<double>& expected, std::uint32_t seed);

}  // namespace corvalites::simulate
