/*
 * Evaluates full-energy-peak efficiency and its relative uncertainty. EfficiencyAt tries the
 * context's density callback first and otherwise falls back to PolynomialEfficiency and
 * EfficiencyUncertainty. Those two pick the low or high section of a record by the crossover
 * energy and sum either a polynomial in ln E or the linear-energy form, or they hand over to the
 * measured points. The points serve in three ways: InterpolatedEfficiency fits local quadratics in
 * ln E, PiecewiseLinearEfficiency joins the points with straight lines, and
 * InterpolatedPointUncertainty interpolates their uncertainties. The searches over the points take
 * them to be in ascending energy.
 */
#include "calibration/efficiency.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>

#include "numeric/invert_matrix.h"

namespace corvalites {
namespace {

constexpr int kMaxLowOrder = 5;
constexpr int kMaxHighOrder = 6;
// Variance terms 0-8 belong to the low section and 9 onward to the high one. A low order of 5
// needs 2×5−1 = 9 terms, which exactly fills its part.
constexpr int kHighVarianceStart = 9;

// Used when the context carries no points, so the point functions see a count of zero.
const EfficiencyPoints kNoPoints{};

const EfficiencyPoints& PointsOf(const EvaluationContext& ctx) {
    return ctx.points ? *ctx.points : kNoPoints;
}

int CountOf(const EfficiencyPoints& points) {
    // A negative count reads as 0, and a count above the array size reads as the array size.
    return std::clamp(points.count, 0, kMaxEfficiencyPoints);
}

// Straight line through (x0, y0) and (x1, y1), evaluated at x.
double Linear(double x0, double y0, double x1, double y1, double x) {
    // Two points at the same energy give the second point's value instead of a division by zero.
    if (x1 == x0) return y1;
    return y0 + (y1 - y0) * (x - x0) / (x1 - x0);
}

double ExpClamped(double exponent) {
    if (!(exponent <= kMaxEfficiencyExponent)) exponent = kMaxEfficiencyExponent;  // NaN too
    if (exponent < kMinEfficiencyExponent) exponent = kMinEfficiencyExponent;
    return std::exp(exponent);
}

// The section of the curve an energy falls in: its order and coefficients.
struct Section {
    bool high = false;
    int order = 0;
    const float* coeff = nullptr;
};

int OrderOf(float stored, int most) {
    // NaN and anything below 1 give no section. A fractional order truncates, so 3.7 gives 3, and
    // any value at or above most gives most.
    if (!(stored >= 1.0f)) return 0;
    return stored >= static_cast<float>(most) ? most : static_cast<int>(stored);
}

Section SectionAt(const DetectorCalibration& record, double energy) {
    Section s;
    // An energy exactly at the crossover falls in the low section.
    s.high = energy > record.crossoverEnergy;
    s.order =
        s.high ? OrderOf(record.highOrder, kMaxHighOrder) : OrderOf(record.lowOrder, kMaxLowOrder);
    s.coeff = s.high ? record.highCoeff.data() : record.lowCoeff.data();
    return s;
}

double VarianceTerm(const DetectorCalibration& record, int index) {
    return index < kHighVarianceStart ? record.lowVariance[index]
                                      : record.highVariance[index - kHighVarianceStart];
}

// Coefficients of the polynomial in ln E through the points first..last (a
// least-squares solve; exact for as many points as terms), or nullopt when the
// points cannot carry one.
std::optional<std::array<double, 3>> LogPolynomialThrough(const EfficiencyPoints& points, int first,
                                                          int last) {
    // Here terms is two or three. With two points c[2] stays 0, so the curve is a straight line in
    // ln E.
    const int terms = last - first + 1;
    SmallSolverWork work;
    work.Reset(terms);
    for (int k = first; k <= last; ++k) {
        // The logarithms need a positive energy and efficiency, so one bad point fails the whole
        // fit.
        if (!(points.energy[k] > 0.0f) || !(points.efficiency[k] > 0.0f)) return std::nullopt;
        const double x = std::log(points.energy[k]);
        const double y = std::log(points.efficiency[k]);
        for (int j = 0; j < terms; ++j) {
            // Normal equations: sums of x^(j+l) on the left and y·x^j on the right. With as many
            // points as terms, the solution passes through every point.
            for (int l = 0; l < terms; ++l) work.normal[j][l] += std::pow(x, j + l);
            work.rhs[j] += y * std::pow(x, j);
        }
    }
    if (!InvertMatrix(work, terms)) return std::nullopt;
    std::array<double, 3> c{};
    for (int j = 0; j < terms; ++j) c[j] = work.solution[j];
    return c;
}

double EvaluateLogPolynomial(const std::array<double, 3>& c, double energy) {
    const double x = std::log(energy);
    return ExpClamped(c[0] + c[1] * x + c[2] * x * x);
}

}  // namespace

float EfficiencyAt(const DetectorCalibration& cal, const EvaluationContext& ctx, float energy,
                   float* uncertainty) {
    float u = 0.0f;
    float eff = 0.0f;
    // A non-positive or NaN density result counts as none, and then both the value and the
    // uncertainty come from the record.
    if (ctx.densityEfficiency) eff = ctx.densityEfficiency(energy, &u);
    if (!(eff > 0.0f)) {
        u = EfficiencyUncertainty(cal, ctx, energy);
        eff = PolynomialEfficiency(cal, ctx, energy);
    }
    if (ctx.geometryFactor) {
        const float factor = ctx.geometryFactor(energy);
        // A factor of 0 or below is ignored rather than divided by.
        if (factor > 0.0f) eff /= factor;
    }
    if (uncertainty) *uncertainty = u;
    return eff;
}

float PolynomialEfficiency(const DetectorCalibration& record, const EvaluationContext& ctx,
                           float energy) {
    if (ctx.interpolated) return InterpolatedEfficiency(PointsOf(ctx), energy);
    const Section s = SectionAt(record, energy);
    const int n = s.order;
    // Ortec SPC files carry a one-term "curve" and the measured points.
    if (n == 1 && ctx.spectrumFormat == kFormatOrtecSpc && ctx.detectorFile == 0)
        return PiecewiseLinearEfficiency(PointsOf(ctx), energy);
    if (energy <= 0.0f || n < 1) return 1.0f;

    const double e = energy;
    double sum = 0.0;
    // The linear-energy form is used when linearPolyOrder equals the section's order. For n 3 the
    // sum is c0·E/1000 + c1 + c2·1000/E.
    if (record.linearPolyOrder == n) {
        sum = s.coeff[0] * (e / 1000.0);
        for (int j = 2; j <= n; ++j) sum += s.coeff[j - 1] * std::pow(1000.0 / e, j - 2);
    } else {
        // Log form: for n 3 the sum is c0 + c1·ln E + c2·(ln E)².
        const double x = std::log(e);
        for (int j = 1; j <= n; ++j) sum += s.coeff[j - 1] * std::pow(x, j - 1);
    }
    return static_cast<float>(ExpClamped(sum));
}

float EfficiencyUncertainty(const DetectorCalibration& record, const EvaluationContext& ctx,
                            float energy) {
    if (ctx.interpolated || (ctx.spectrumFormat > kFormatSpectran && ctx.detectorFile == 0))
        return InterpolatedPointUncertainty(PointsOf(ctx), energy);
    const Section s = SectionAt(record, energy);
    const int n = s.order;
    const int start = s.high ? kHighVarianceStart : 0;
    if (energy <= 0.0f || n < 1 || VarianceTerm(record, start) == 0.0) return 0.0f;

    // The variance of an n-term polynomial has 2n−1 powers, so n 3 uses the five terms from start
    // to start+4.
    const int terms = 2 * n - 1;
    const double e = energy;
    double sum = 0.0;
    if (record.linearPolyOrder == n) {
        if (record.varianceTermsValid == 0)
            return InterpolatedPointUncertainty(PointsOf(ctx), energy);
        for (int t = 0; t < terms; ++t)
            sum += VarianceTerm(record, start + t) * std::pow(1000.0 / e, t);
        // That is the variance of ln(eff) x 1000 / E, the quantity this form
        // fits; the relative uncertainty of the efficiency is that of ln(eff).
        sum *= (e / 1000.0) * (e / 1000.0);
    } else {
        const double x = std::log(e);
        for (int t = 0; t < terms; ++t) sum += VarianceTerm(record, start + t) * std::pow(x, t);
    }
    // The sum is a variance. A non-positive sum gives 0 instead of the NaN that sqrt would give.
    return sum > 0.0 ? static_cast<float>(std::sqrt(sum)) : 0.0f;
}

float InterpolatedEfficiency(const EfficiencyPoints& points, float energy) {
    const int n = CountOf(points);
    if (energy <= 0.0f) return 1.0f;
    // With one point or none, the first stored efficiency is returned whatever the energy.
    if (n < 2) return points.efficiency[0];
    const auto& e = points.energy;
    const auto& f = points.efficiency;

    if (n == 2) {
        const auto line = LogPolynomialThrough(points, 0, 1);
        if (!line) return PiecewiseLinearEfficiency(points, energy);
        return static_cast<float>(EvaluateLogPolynomial(*line, energy));
    }

    // i is the last of three consecutive points. At or below e[1] it takes the first three; above
    // that, the first k from 2 with e[k] above the energy, or the last three past the end. With
    // points at 100, 200, 400 and 800 keV, 300 keV uses 100-400 and 500 keV uses 200-800.
    int i = 2;
    if (energy > e[1]) {
        i = n - 1;
        for (int k = 2; k < n; ++k) {
            if (e[k] > energy) {
                i = k;
                break;
            }
        }
    }
    const auto curve = LogPolynomialThrough(points, i - 2, i);
    // A fit that fails falls back to straight lines between the points.
    if (!curve) return PiecewiseLinearEfficiency(points, energy);
    double value = EvaluateLogPolynomial(*curve, energy);

    // A quadratic through three points can bulge between them or run away
    // beyond them; the straight line between the neighbours is safer there.
    if (energy < e[0]) {
        // Below the first point the value never exceeds f[0].
        value = std::min(value, static_cast<double>(f[0]));
    } else if (energy <= e[1]) {
        if (value > f[1]) value = Linear(e[0], f[0], e[1], f[1], energy);
    } else {
        // This is the fitted value midway between the bracketing points. If it is above both or
        // below both, the curve bulges there.
        const double mid = EvaluateLogPolynomial(*curve, 0.5 * (e[i - 1] + e[i]));
        const bool above = mid > f[i - 1] && mid > f[i];
        const bool below = mid < f[i - 1] && mid < f[i];
        if (above || below) value = Linear(e[i - 1], f[i - 1], e[i], f[i], energy);
    }
    return static_cast<float>(value);
}

float PiecewiseLinearEfficiency(const EfficiencyPoints& points, float energy) {
    const int n = CountOf(points);
    if (energy <= 0.0f) return 0.0f;
    if (n < 2) return points.efficiency[0];
    int i = n - 1;
    // i is the first point above the energy. If no point is above it, i stays n-1 and the last
    // segment is extended.
    for (int k = 0; k < n; ++k) {
        if (points.energy[k] > energy) {
            i = k;
            break;
        }
    }
    // Below the first point the line starts at the origin. With e[0] 100 and f[0] 0.04, 50 keV
    // gives 0.02.
    const double x0 = i == 0 ? 0.0 : points.energy[i - 1];
    const double y0 = i == 0 ? 0.0 : points.efficiency[i - 1];
    return static_cast<float>(Linear(x0, y0, points.energy[i], points.efficiency[i], energy));
}

float InterpolatedPointUncertainty(const EfficiencyPoints& points, float energy) {
    const int n = CountOf(points);
    if (n < 2) return 0.0f;
    const auto& e = points.energy;
    const auto& r = points.uncertainty;
    // This runs from (0 keV, 1.0) to the first point. With e[0] 100 and r[0] 0.05, 50 keV gives
    // 0.525.
    if (energy <= e[0]) return static_cast<float>(Linear(0.0, 1.0, e[0], r[0], energy));
    int i = n - 1;
    // Beyond the last point i stays n-1 and the last segment is extended. Inside the range, i is
    // the first point at or above the energy.
    if (energy < e[n - 1]) {
        for (int k = 1; k < n; ++k) {
            if (e[k] >= energy) {
                i = k;
                break;
            }
        }
    }
    return static_cast<float>(Linear(e[i - 1], r[i - 1], e[i], r[i], energy));
}

}  // namespace corvalites
