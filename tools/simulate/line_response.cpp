#include "simulate/line_response.h"

#include <cmath>
#include <numbers>

#include "simulate/detector_physics.h"

namespace corvalites::simulate {
namespace {

constexpr double kFwhmPerSigma = 2.355;  // the width convention of the stored calibration
constexpr double kStepFade = 0.5;        // of the distance to the Compton edge

// exp(x^2) erfc(x) for large x, where erfc underflows: its asymptotic series,
// good to 3e-9 from x = 10.
double ScaledErfc(double x) {
    const double r = 1.0 / (2.0 * x * x);
    return (1.0 - r * (1.0 - 3.0 * r * (1.0 - 5.0 * r * (1.0 - 7.0 * r)))) /
           (x * std::sqrt(std::numbers::pi));
}

// Share of a unit Gaussian between a and b, each side computed from its own
// tail so that far channels keep their precision.
double GaussianShare(double a, double b, double sigma) {
    const double u = a / (sigma * std::numbers::sqrt2);
    const double v = b / (sigma * std::numbers::sqrt2);
    if (a >= 0.0) return 0.5 * (std::erfc(u) - std::erfc(v));
    if (b <= 0.0) return 0.5 * (std::erfc(-v) - std::erfc(-u));
    return 1.0 - 0.5 * std::erfc(-u) - 0.5 * std::erfc(v);
}

// What the low tail adds to the Gaussian's cumulative distribution at z:
// 1/2 exp(z/beta + sigma^2/(2 beta^2)) erfc((z/sigma + sigma/beta)/sqrt2).
// The exponent and the erfc are large together; beyond erfc's range the
// product is written as exp(-z^2/(2 sigma^2)) times the scaled erfc.
double TailTerm(double z, double sigma, double beta) {
    const double b = (z / sigma + sigma / beta) / std::numbers::sqrt2;
    if (b < 10.0)
        return 0.5 * std::exp(z / beta + sigma * sigma / (2.0 * beta * beta)) * std::erfc(b);
    return 0.5 * std::exp(-z * z / (2.0 * sigma * sigma)) * ScaledErfc(b);
}

double LowTailShare(double a, double b, double sigma, double beta) {
    if (!(beta > 0.0)) return GaussianShare(a, b, sigma);
    return GaussianShare(a, b, sigma) + TailTerm(b, sigma, beta) - TailTerm(a, sigma, beta);
}

}  // namespace

LineShape LineShapeAt(const LineResponseSettings& s, double energyKeV, double fwhmKeV,
                      double keVPerChannel) {
    LineShape shape;
    shape.sigma = fwhmKeV / (kFwhmPerSigma * keVPerChannel);
    shape.tailFraction = s.tailFraction.At(energyKeV, fwhmKeV);
    shape.tailSlope = s.tailSlope.At(energyKeV, fwhmKeV) / keVPerChannel;
    shape.pileupFraction = s.pileupFraction.At(energyKeV, fwhmKeV);
    shape.pileupSlope = s.pileupSlope.At(energyKeV, fwhmKeV) / keVPerChannel;
    shape.step = s.step.At(energyKeV, fwhmKeV);
    shape.stepLength = kStepFade * (energyKeV - ComptonEdge(energyKeV)) / keVPerChannel;
    return shape;
}

double PeakShare(const LineShape& s, double a, double b) {
    const double core = 1.0 - s.tailFraction - s.pileupFraction;
    double share = core * GaussianShare(a, b, s.sigma);
    if (s.tailFraction > 0.0) share += s.tailFraction * LowTailShare(a, b, s.sigma, s.tailSlope);
    // The high tail is the low tail mirrored.
    if (s.pileupFraction > 0.0)
        share += s.pileupFraction * LowTailShare(-b, -a, s.sigma, s.pileupSlope);
    return share;
}

double StepTotal(const LineShape& s) {
    if (!(s.step > 0.0)) return 0.0;
    return s.step * s.stepLength / (std::sqrt(2.0 * std::numbers::pi) * s.sigma);
}

double StepShare(const LineShape& s, double a, double b) {
    const double total = StepTotal(s);
    return total > 0.0 ? total * LowTailShare(a, b, s.sigma, s.stepLength) : 0.0;
}

}  // namespace corvalites::simulate
