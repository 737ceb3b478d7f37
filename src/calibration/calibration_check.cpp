#include "calibration/calibration_check.h"

#include <cmath>
#include <cstdio>
#include <span>

#include "calibration/energy_calibration.h"
#include "calibration/peak_shape.h"

namespace corvalites {
namespace {

// The widths are evaluated at this many steps across the channels. Positive
// widths are required from the second step up: a fitted curve may dip below
// zero under the lowest calibration energy, where no peak is ever analysed.
constexpr int kWidthSteps = 32;
constexpr int kFirstPositiveStep = 2;

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

bool AllFinite(std::span<const float> values) {
    for (const float v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

bool AllFinite(std::span<const double> values) {
    for (const double v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

// A count the record stores as a float: the evaluation compares it with whole
// numbers, so any value from 0 to `most` means something, and nothing else.
bool CountInRange(float count, int most) {
    return count >= 0.0f && count <= static_cast<float>(most);
}

// The leading `count` values (a count already known to be in range).
template <class T, std::size_t N>
std::span<const T> Leading(const std::array<T, N>& values, float count) {
    return std::span<const T>(values).first(static_cast<std::size_t>(count));
}

std::string TermsOutOfRange(const char* what, float terms, int most) {
    return std::string(what) + " has " + Number(terms) + " terms (0 to " + std::to_string(most) +
           " expected)";
}

std::optional<std::string> TailProblem(const char* what, float terms,
                                       const std::array<float, 3>& coeff) {
    if (!CountInRange(terms, 3)) return TermsOutOfRange(what, terms, 3);
    if (terms > 0.0f && !AllFinite(coeff))
        return std::string("a coefficient of ") + what + " is not a number";
    return std::nullopt;
}

std::optional<std::string> CurveProblem(const char* what, float order, int most,
                                        std::span<const float> coeff,
                                        std::span<const double> variance) {
    if (!CountInRange(order, most)) return TermsOutOfRange(what, order, most);
    const auto n = static_cast<std::size_t>(order);
    if (!AllFinite(coeff.first(n)) || (n > 0 && !AllFinite(variance.first(2 * n - 1))))
        return std::string("a coefficient of ") + what + " is not a number";
    return std::nullopt;
}

}  // namespace

std::optional<std::string> EnergyCalibrationProblem(const DetectorCalibration& cal, int channels) {
    const float terms = cal.energyTerms;
    if (!CountInRange(terms, 3)) return TermsOutOfRange("the energy calibration", terms, 3);
    // The gain serves the default peak width even without an energy calibration.
    if (!AllFinite(cal.energyCoeff)) return "an energy calibration coefficient is not a number";
    if (!CountInRange(cal.energyPointCount, 25))
        return "its energy calibration keeps " + Number(cal.energyPointCount) +
               " reference energies (0 to 25 expected)";
    if (!AllFinite(Leading(cal.energyPoints, cal.energyPointCount)))
        return "a reference energy of its energy calibration is not a number";
    if (terms == 0.0f) return std::nullopt;
    if (terms <= 1.0f)
        return "its energy calibration has a constant term only: the energy does not increase "
               "with the channel";

    // The slope k1 + 2 k2 c is a straight line in c: positive at the first and
    // the last channel means positive on every channel between.
    const double k1 = cal.energyCoeff[1];
    const double k2 = terms > 2.0f ? cal.energyCoeff[2] : 0.0;
    const double last = channels - 1;
    if (!(k1 > 0.0) || !(k1 + 2.0 * k2 * last > 0.0)) {
        std::string gain = "gain " + Number(k1) + " keV per channel";
        if (k2 != 0.0) gain += ", " + Number(k2) + " keV per channel squared";
        return "its energy does not increase with the channel (" + gain + ")";
    }
    if (!std::isfinite(ChannelToEnergy(cal, static_cast<float>(last))))
        return "its energy calibration gives no energy at channel " + Number(last);
    return std::nullopt;
}

std::optional<std::string> ShapeCalibrationProblem(const DetectorCalibration& cal, int channels) {
    const float type = cal.widthType;
    if (!(type >= -3.0f && type <= 3.0f))
        return "its peak width calibration is of type " + Number(type) + " (-3 to 3 expected)";
    if (type != 0.0f && !AllFinite(cal.widthCoeff))
        return "a peak width coefficient is not a number";
    if (auto problem = TailProblem("the low-energy tailing", cal.lowTailTerms, cal.lowTailCoeff))
        return problem;
    if (auto problem = TailProblem("the high-energy tailing", cal.highTailTerms, cal.highTailCoeff))
        return problem;
    const auto& factor = cal.widthFactorCoeff;
    if (!std::isfinite(factor[0]) || (factor[0] != 0.0f && !std::isfinite(factor[1])))
        return "a width modification coefficient is not a number";

    const double last = channels - 1;
    for (int step = 0; step <= kWidthSteps; ++step) {
        const double channel = last * step / kWidthSteps;
        const auto width =
            CalibratedWidthAt(cal, ChannelToEnergy(cal, static_cast<float>(channel)));
        if (!width) break;  // no shape calibration in use
        const bool positive = *width > 0.0 || step < kFirstPositiveStep;
        if (!std::isfinite(*width) || !positive || *width > channels)
            return "its peak width at channel " + Number(std::round(channel)) + " is " +
                   Number(*width) + " channels";
    }
    return std::nullopt;
}

std::optional<std::string> EfficiencyCalibrationProblem(const DetectorCalibration& cal) {
    if (!std::isfinite(cal.crossoverEnergy))
        return "its efficiency crossover energy is not a number";
    if (auto problem = CurveProblem("the low-energy efficiency curve", cal.lowOrder, 5,
                                    cal.lowCoeff, cal.lowVariance))
        return problem;
    if (auto problem = CurveProblem("the high-energy efficiency curve", cal.highOrder, 6,
                                    cal.highCoeff, cal.highVariance))
        return problem;
    if (cal.linearPolyOrder < 0 || cal.linearPolyOrder > 6)
        return "its linear-polynomial order is " + std::to_string(cal.linearPolyOrder) +
               " (0 to 6 expected)";
    if (!std::isfinite(cal.totalUncertainty) || !std::isfinite(cal.sampleSize))
        return "its calibration uncertainty or sample size is not a number";
    return std::nullopt;
}

}  // namespace corvalites
