/*
 * Draws expected counts into a SpectrumCanvas. Peaks use the region model's PeakShape, normalised
 * over its own reach. Full lines use the channel integrals of line_response, plus a step. A
 * Compton continuum comes from Klein-Nishina smeared by a Gaussian kernel, and an
 * exponential-plus-flat continuum is also drawn. Every contribution passes through
 * SpectrumCanvas::Add, which scales it by a per-channel acceptance built once in the constructor.
 * The draw functions return the counts that actually landed after clipping and acceptance, which
 * can be less than the area asked for.
 */
#include "simulate/peak_drawing.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "peaks/region_model.h"
#include "simulate/detector_physics.h"

namespace corvalites::simulate {
namespace {

// Shapes are followed out to exp(-28), about 7e-13 of the peak height.
constexpr double kDepth = 28.0;
// Drawing stops this far out, whatever the tails.
constexpr double kMostChannels = 4096.0;
// The kernel reaches ceil(4 sigma) channels each way, and at least one.
constexpr double kGaussianCut = 4.0;  // kernel half-width in sigmas
// The number of midpoint-rule slices used to normalise Klein-Nishina between 0 and the Compton
// edge.
constexpr int kKleinNishinaSteps = 2000;

// Distance below and above the position beyond which the shape is negligible.
double ReachBelow(double sigma, double lowTail) {
    // With no tail, the Gaussian reach is sqrt(56) sigma, about 7.48 sigma. A tail at least that
    // long keeps this reach; a shorter one extends it, capped at kMostChannels. For sigma 2 and
    // lowTail 1: 28*4/1 + 0.5 = 112.5 channels.
    const double gaussian = std::sqrt(2.0 * kDepth) * sigma;
    if (lowTail >= gaussian) return gaussian;
    return std::min(kMostChannels, kDepth * sigma * sigma / lowTail + lowTail / 2.0);
}

// The weights are normalised to sum to 1, so smoothing keeps the total counts. For sigma 1.2, half
// is 5 and the kernel has 11 weights.
std::vector<double> GaussianKernel(double sigma, int& half) {
    half = std::max(1, static_cast<int>(std::ceil(kGaussianCut * sigma)));
    std::vector<double> kernel(static_cast<std::size_t>(2 * half + 1));
    double sum = 0.0;
    for (int k = -half; k <= half; ++k) {
        const double v = std::exp(-0.5 * k * k / (sigma * sigma));
        kernel[static_cast<std::size_t>(k + half)] = v;
        sum += v;
    }
    for (double& v : kernel) v /= sum;
    return kernel;
}

}  // namespace

// Acceptance is one half at the lowerLevel energy, rising toward 1 above it over about 1 keV; 2
// keV above, it is about 0.977. Channels 0 and 1 accept nothing.
SpectrumCanvas::SpectrumCanvas(const DetectorResponse& response, double lowerLevel)
    : counts_(static_cast<std::size_t>(response.channels()), 0.0),
      acceptance_(static_cast<std::size_t>(response.channels()), 1.0) {
    constexpr double kEdge = 1.0;  // keV
    for (int c = 0; c < channels(); ++c) {
        const double e = response.EnergyOf(c);
        acceptance_[static_cast<std::size_t>(c)] =
            c < 2 ? 0.0 : 0.5 * std::erfc((lowerLevel - e) / (kEdge * std::sqrt(2.0)));
    }
}

// An out-of-range channel or non-finite counts are ignored and return 0; otherwise the accepted
// part is returned.
double SpectrumCanvas::Add(int channel, double counts) {
    if (channel < 0 || channel >= channels() || !std::isfinite(counts)) return 0.0;
    const auto c = static_cast<std::size_t>(channel);
    const double accepted = counts * acceptance_[c];
    counts_[c] += accepted;
    return accepted;
}

// The shape is summed over its whole reach, including channels off the canvas, so the
// normalisation to area does not depend on clipping; only on-canvas channels receive counts.
double DrawPeak(SpectrumCanvas& canvas, double position, double sigma, double lowTail,
                double highTail, double area) {
    if (!(area > 0.0) || !(sigma > 0.0)) return 0.0;
    // ReachBelow also serves the high side, with highTail in place of lowTail.
    const int from = static_cast<int>(std::floor(position - ReachBelow(sigma, lowTail)));
    const int to = static_cast<int>(std::ceil(position + ReachBelow(sigma, highTail)));
    double total = 0.0;
    for (int c = from; c <= to; ++c) total += PeakShape(c - position, sigma, lowTail, highTail);
    if (!(total > 0.0)) return 0.0;
    double landed = 0.0;
    const int first = std::max(from, 0);
    const int last = std::min(to, canvas.channels() - 1);
    for (int c = first; c <= last; ++c)
        landed += canvas.Add(c, area * PeakShape(c - position, sigma, lowTail, highTail) / total);
    return landed;
}

// The step's counts go onto the canvas but not into the returned total. *stepCounts reports the
// step's full area, including any part clipped or cut by acceptance.
double DrawLine(SpectrumCanvas& canvas, double position, const LineShape& shape, double area,
                double* stepCounts) {
    if (stepCounts) *stepCounts = 0.0;
    if (!(area > 0.0) || !(shape.sigma > 0.0)) return 0.0;
    // Out to exp(-kDepth) of every part.
    const double core = std::sqrt(2.0 * kDepth) * shape.sigma;
    double below = core;
    if (shape.tailFraction > 0.0) below = std::max(below, core + kDepth * shape.tailSlope);
    if (shape.step > 0.0) below = std::max(below, core + kDepth * shape.stepLength);
    const double above = shape.pileupFraction > 0.0 ? core + kDepth * shape.pileupSlope : core;
    const int first = std::max(0, static_cast<int>(std::floor(position - below)));
    const int last = std::min(canvas.channels() - 1, static_cast<int>(std::ceil(position + above)));
    double landed = 0.0;
    for (int c = first; c <= last; ++c) {
        const double a = c - 0.5 - position;
        const double b = c + 0.5 - position;
        landed += canvas.Add(c, area * PeakShare(shape, a, b));
        canvas.Add(c, area * StepShare(shape, a, b));
    }
    if (stepCounts) *stepCounts = area * StepTotal(shape);
    return landed;
}

// With infinite tails, ReachBelow returns the plain Gaussian reach, because infinity is at least
// that reach.
double DrawGaussian(SpectrumCanvas& canvas, double position, double sigma, double area) {
    const double none = std::numeric_limits<double>::infinity();
    return DrawPeak(canvas, position, sigma, none, none, area);
}

void DrawCompton(SpectrumCanvas& canvas, const DetectorResponse& response, double energy,
                 double counts) {
    if (!(counts > 0.0) || !(energy > 0.0)) return;
    const double edge = ComptonEdge(energy);
    double norm = 0.0;  // integral of Klein-Nishina over 0..edge, midpoint rule
    const double step = edge / kKleinNishinaSteps;
    for (int i = 0; i < kKleinNishinaSteps; ++i) norm += KleinNishina((i + 0.5) * step, energy);
    norm *= step;
    if (!(norm > 0.0)) return;
    // This multiple-scatter share is spread evenly between the edge and the line energy; the rest
    // follows Klein-Nishina below the edge.
    const double multiple = MultipleScatterFraction(response.relativeEfficiency());

    // Unsmeared density per channel, up to the line (or a little past the
    // spectrum's end when the line lies beyond it).
    const double peakChannel = response.ChannelOf(energy);
    int half = 0;
    // The width at the line's own channel is used to smear the whole continuum.
    const auto kernel = GaussianKernel(response.WidthAt(peakChannel), half);
    // Density runs up to half channels past the canvas end, so that counts just beyond the end
    // still smear back into the last channels.
    const int last = std::min(static_cast<int>(std::ceil(peakChannel)), canvas.channels() + half);
    if (last < 0) return;
    std::vector<double> density(static_cast<std::size_t>(last + 1), 0.0);
    for (int c = 0; c <= last; ++c) {
        const double t = response.EnergyOf(c);
        const double width = response.KeVPerChannel(c);
        double value = 0.0;
        if (t >= 0.0 && t <= edge) value += (1.0 - multiple) * KleinNishina(t, energy) / norm;
        if (t > edge && t < energy) value += multiple / (energy - edge);
        // Multiplying by keV per channel turns the per-keV density into counts per channel.
        density[static_cast<std::size_t>(c)] = value * width;
    }
    for (int c = 0; c < canvas.channels() && c <= last + half; ++c) {
        double value = 0.0;
        for (int k = -half; k <= half; ++k) {
            const int source = c - k;
            if (source >= 0 && source <= last)
                value += density[static_cast<std::size_t>(source)] *
                         kernel[static_cast<std::size_t>(k + half)];
        }
        canvas.Add(c, counts * value);
    }
}

// Counts per keV are amplitude*exp(-e/slope) + flat, times the channel width and liveTime. For
// amplitude 10, slope 100, flat 1 and e = 100, that gives 4.68 per keV per unit live time.
// Channels with negative energy are skipped.
void DrawContinuum(SpectrumCanvas& canvas, const DetectorResponse& response, double amplitude,
                   double slope, double flat, double liveTime) {
    for (int c = 0; c < canvas.channels(); ++c) {
        const double e = response.EnergyOf(c);
        if (e < 0.0) continue;
        const double perKeV = amplitude * std::exp(-e / slope) + flat;
        canvas.Add(c, perKeV * response.KeVPerChannel(c) * liveTime);
    }
}

}  // namespace corvalites::simulate
