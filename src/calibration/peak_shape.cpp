/*
 * Evaluates peak shape at a channel from the calibration record's shape block: Gaussian width, low
 * tail, high tail and width modification factor. Each function converts the channel to energy
 * through ChannelToEnergy, using the context's pulser gain. It then uses the record's polynomial
 * or square-root form, or a default when none is calibrated. Both tails take their defaults and
 * floors from PeakWidthAt.
 */
#include "calibration/peak_shape.h"

#include <algorithm>
#include <cmath>

namespace corvalites {
namespace {

// This is the ratio of FWHM to standard deviation for a Gaussian.
constexpr double kFwhmPerSigma = 2.355;
constexpr float kSmallestWidth = 0.5f;

double Energy(const DetectorCalibration& cal, const EvaluationContext& ctx, float channel) {
    return ChannelToEnergy(cal, channel, ctx.pulser);
}

// c0 + c1 E, plus c2 E^2 with three or more terms.
double Polynomial(const std::array<float, 3>& c, float terms, double e) {
    double v = c[0] + c[1] * e;
    // A term count of exactly 2 ignores the third coefficient.
    if (terms > 2.0f) v += c[2] * e * e;
    return v;
}

double UncalibratedWidth(const DetectorCalibration& cal, const EvaluationContext& ctx,
                         float channel, double e) {
    const double gain = cal.energyCoeff[1];
    // Example: gain 0.5 and E = 1500 give (1 + 0.5) / 0.5 = 3 channels.
    if (gain > 0.0) return (e / 1500.0 + 0.5) / gain;
    // Example: channel 1000 of 4096 channels gives 0.3 + 1 = 1.3 channels.
    return channel * 0.0003 + ctx.numChannels / 4096.0;
}

}  // namespace

std::optional<double> CalibratedWidthAt(const DetectorCalibration& cal, double energy) {
    const float type = cal.widthType;
    const auto& s = cal.widthCoeff;
    const double gain = cal.energyCoeff[1];
    // A positive type is read as the polynomial term count.
    if (type > 0.0f) return Polynomial(s, type, energy);
    // FWHM in keV: converted to a standard deviation in channels.
    if (type == -2.0f && gain != 0.0)
        return (s[0] + s[1] * std::sqrt(std::max(0.0, energy))) / (gain * kFwhmPerSigma);
    // Type -3 is already in channels and needs no gain. Negative energies are clamped to 0 under
    // the root.
    if (type == -3.0f) return s[0] + s[1] * std::sqrt(std::max(0.0, energy));
    // Types 0 and -1, and any other value, mean no shape calibration.
    return std::nullopt;
}

float PeakWidthAt(const DetectorCalibration& cal, const EvaluationContext& ctx, float channel) {
    const double e = Energy(cal, ctx, channel);
    const auto calibrated = CalibratedWidthAt(cal, e);
    double width = calibrated ? *calibrated : UncalibratedWidth(cal, ctx, channel, e);
    // The negated comparison also floors NaN, which fails every comparison.
    if (!(width >= kSmallestWidth)) width = kSmallestWidth;  // NaN included
    return static_cast<float>(width);
}

float LowTailAt(const DetectorCalibration& cal, const EvaluationContext& ctx, float channel) {
    const double width = PeakWidthAt(cal, ctx, channel);
    // A calibrated low tail replaces the default outright; it is not scaled by the width.
    double tail = 1.75 * width;
    if (cal.lowTailTerms > 0.0f)
        tail = Polynomial(cal.lowTailCoeff, cal.lowTailTerms, Energy(cal, ctx, channel));
    if (!(tail >= 0.5 * width)) tail = 0.5 * width;
    return static_cast<float>(tail);
}

float HighTailAt(const DetectorCalibration& cal, const EvaluationContext& ctx, float channel) {
    const double width = PeakWidthAt(cal, ctx, channel);
    double tail = 10.0 * width;
    if (cal.highTailTerms > 0.0f)
        tail = Polynomial(cal.highTailCoeff, cal.highTailTerms, Energy(cal, ctx, channel));
    // The high tail is floored at one full width, while the low tail is floored at half.
    if (!(tail >= width)) tail = width;
    return static_cast<float>(tail);
}

float WidthFactorAt(const DetectorCalibration& cal, const EvaluationContext& ctx, float channel) {
    const float a = cal.widthFactorCoeff[0];
    if (a == 0.0f) return ctx.regionWidthFactor.value_or(0.0f);
    const double factor = a + cal.widthFactorCoeff[1] * Energy(cal, ctx, channel);
    // Example: a = 0.05, b = 0.0001 and E = 1000 give 0.15, which is capped to 0.1.
    return static_cast<float>(factor < 0.1 ? factor : 0.1);
}

}  // namespace corvalites
