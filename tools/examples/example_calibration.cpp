#include "examples/example_calibration.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>

#include "numeric/calibration_points.h"
#include "numeric/invert_matrix.h"

namespace corvalites::tools {
namespace {

// Lines of a mixed-nuclide standard (Pb-210, Am-241, Cd-109, Co-57, Ce-139,
// Hg-203, Sn-113, Sr-85, Cs-137, Y-88, Co-60) with the relative standard
// uncertainty of each measured efficiency.
struct StandardLine {
    double energy;
    double uncertainty;
};
constexpr std::array<StandardLine, 14> kStandard = {{
    {46.5, 0.035},
    {59.5, 0.025},
    {88.0, 0.03},
    {122.1, 0.02},
    {136.5, 0.03},
    {165.9, 0.025},
    {279.2, 0.025},
    {391.7, 0.025},
    {514.0, 0.03},
    {661.7, 0.02},
    {898.0, 0.025},
    {1173.2, 0.02},
    {1332.5, 0.02},
    {1836.1, 0.03},
}};

// Shape calibration lines: the standard's and the 2614.5 keV line of a
// thorium source, so the widths hold up to the end of the spectrum.
constexpr std::array<double, 15> kShapeLines = {46.5,  59.5,   88.0,   122.1,  136.5,
                                                165.9, 279.2,  391.7,  514.0,  661.7,
                                                898.0, 1173.2, 1332.5, 1836.1, 2614.5};

// Mass attenuation coefficient of dry mineral soil (cm2/g) against energy
// (keV), after the photon cross-section tables for a quartz-rich soil.
constexpr std::array<std::array<double, 2>, 16> kSoilAttenuation = {{
    {40.0, 0.48},    {50.0, 0.32},    {60.0, 0.26},    {80.0, 0.20},
    {100.0, 0.17},   {150.0, 0.138},  {200.0, 0.123},  {300.0, 0.106},
    {400.0, 0.095},  {500.0, 0.087},  {600.0, 0.080},  {800.0, 0.070},
    {1000.0, 0.0635}, {1500.0, 0.0517}, {2000.0, 0.0447}, {3000.0, 0.036},
}};

// Log-log interpolation in the table, held at its ends.
double SoilAttenuation(double energy) {
    const auto& t = kSoilAttenuation;
    if (energy <= t.front()[0]) return t.front()[1];
    if (energy >= t.back()[0]) return t.back()[1];
    std::size_t i = 1;
    while (t[i][0] < energy) ++i;
    const double f = std::log(energy / t[i - 1][0]) / std::log(t[i][0] / t[i - 1][0]);
    return std::exp(std::log(t[i - 1][1]) + f * std::log(t[i][1] / t[i - 1][1]));
}

// The mean transmission of photons born evenly through a layer of x mean
// free paths towards the detector below it: (1 - exp(-x)) / x.
double SelfAbsorption(double x) {
    return x > 1e-9 ? -std::expm1(-x) / x : 1.0;
}

constexpr double kCrossover = 200.0;  // keV
constexpr int kLowTerms = 5;
constexpr int kHighTerms = 4;

// One section: ln(efficiency) as a polynomial in ln(energy), weights 1 / u^2;
// coefficients and the variance terms of the fitted ln(efficiency).
bool FitSection(const EfficiencyPoints& p, int first, int last, int terms, float* coeff,
                double* variance) {
    auto work = std::make_unique<SolverWork>();
    work->Reset(terms);
    for (int i = first; i <= last; ++i) {
        const double x = std::log(p.energy[i]);
        const double y = std::log(p.efficiency[i]);
        const double w = 1.0 / (p.uncertainty[i] * p.uncertainty[i]);
        for (int j = 0; j < terms; ++j) {
            for (int l = 0; l < terms; ++l) work->normal[j][l] += w * std::pow(x, j + l);
            work->rhs[j] += w * y * std::pow(x, j);
        }
    }
    if (!InvertMatrix(*work, terms)) return false;
    for (int j = 0; j < terms; ++j) coeff[j] = static_cast<float>(work->solution[j]);
    for (int t = 0; t <= 2 * terms - 2; ++t) {
        variance[t] = 0.0;
        for (int j = 0; j < terms; ++j)
            if (t - j >= 0 && t - j < terms) variance[t] += work->inverse[j][t - j];
    }
    return true;
}

// Width (Gaussian standard deviation in channels) and low tail against
// energy, fitted as the shape calibration does to the synthetic peaks.
bool FitShape(const SyntheticDetector& d, DetectorCalibration& cal) {
    CalibrationPoints widths;
    widths.count = static_cast<int>(kShapeLines.size());
    widths.termCount = 3;
    for (std::size_t i = 0; i < kShapeLines.size(); ++i) {
        CalibrationPoint& point = widths.points[i];
        point.energy = static_cast<float>(kShapeLines[i]);
        point.value = static_cast<float>(FwhmAt(d, kShapeLines[i]) / (2.355 * d.gain));
        point.weight = 1.0f;
    }
    auto work = std::make_unique<SolverWork>();
    if (!PolynomialLeastSquares(widths, *work, nullptr)) return false;
    cal.widthType = 3.0f;
    for (int j = 0; j < 3; ++j) cal.widthCoeff[j] = static_cast<float>(work->solution[j]);

    // Nearly Gaussian peaks: the low tail starts three widths out.
    CalibrationPoints tails = widths;
    tails.termCount = 2;
    for (int i = 0; i < tails.count; ++i) tails.points[i].value *= 3.0f;
    if (!PolynomialLeastSquares(tails, *work, nullptr)) return false;
    cal.lowTailTerms = 2.0f;
    for (int j = 0; j < 2; ++j) cal.lowTailCoeff[j] = static_cast<float>(work->solution[j]);
    cal.highTailTerms = 0.0f;  // ten widths: no high-energy tailing
    return true;
}

// Text of the file's convention: NUL after the text, blanks after that.
template <std::size_t N>
void SetPadded(FixedText<N>& field, const std::string& text) {
    field.bytes.fill(' ');
    const std::size_t n = std::min(text.size(), N - 1);
    std::copy_n(text.begin(), n, field.bytes.begin());
    field.bytes[n] = '\0';
}

}  // namespace

// A 9 cm pot: 450 g of dry soil stand about 4.7 cm high.
const ExampleGeometry& SoilPotGeometry() {
    static const ExampleGeometry geometry = {1,       "Soil 450 g pot on end cap",
                                             450.0f,  "gram",
                                             0.0118,  0.82,
                                             85.0,    {2, 2, 2024},
                                             {14, 0}, 63.6,
                                             450.0,   450.0};
    return geometry;
}

// The beaker surrounds the end cap: more efficient than the pot, and water
// absorbs the low energies less than soil.
const ExampleGeometry& MarinelliGeometry() {
    static const ExampleGeometry geometry = {
        2, "1 L Marinelli beaker, water", 1.0f, "L", 0.0205, 0.80, 65.0, {5, 2, 2024}, {11, 0}};
    return geometry;
}

ExampleGeometry AtWeight(const ExampleGeometry& geometry, double grams) {
    ExampleGeometry g = geometry;
    g.grams = grams;
    return g;
}

double GeometryEfficiency(const ExampleGeometry& g, double energy) {
    const double curve = g.scale * std::pow(energy / 661.7, -g.slope) *
                         (1.0 - std::exp(-std::pow(energy / g.cutoff, 2.5)));
    if (!(g.baseArea > 0.0) || g.grams == g.referenceGrams) return curve;
    const double mu = SoilAttenuation(energy);
    return curve * SelfAbsorption(mu * g.grams / g.baseArea) /
           SelfAbsorption(mu * g.referenceGrams / g.baseArea);
}

bool MakeExampleCalibration(const SyntheticDetector& d, const ExampleGeometry& g,
                            ExampleCalibration& out) {
    out = ExampleCalibration{};
    DetectorCalibration& cal = out.record;
    cal.energyTerms = 2.0f;
    cal.energyCoeff = {static_cast<float>(d.offset), static_cast<float>(d.gain), 0.0f};
    cal.energyPointCount = static_cast<float>(kStandard.size());
    for (std::size_t i = 0; i < kStandard.size(); ++i)
        cal.energyPoints[i] = static_cast<float>(kStandard[i].energy);
    cal.energyDate = {1, 2, 2024};
    cal.energyTime = {14, 0};
    if (!FitShape(d, cal)) return false;
    cal.shapeDate = {1, 2, 2024};
    cal.shapeTime = {14, 30};

    EfficiencyPoints& p = out.points;
    p.count = static_cast<int>(kStandard.size());
    for (std::size_t i = 0; i < kStandard.size(); ++i) {
        p.energy[i] = static_cast<float>(kStandard[i].energy);
        p.efficiency[i] = static_cast<float>(GeometryEfficiency(g, kStandard[i].energy));
        p.uncertainty[i] = static_cast<float>(kStandard[i].uncertainty);
    }
    // The low section takes the points up to the crossover and the next one;
    // the high section the points from the last one below the crossover.
    int lastLow = 0;
    while (lastLow + 1 < p.count && p.energy[lastLow + 1] <= kCrossover) ++lastLow;
    if (!FitSection(p, 0, lastLow + 1, kLowTerms, cal.lowCoeff.data(), cal.lowVariance.data()) ||
        !FitSection(p, lastLow, p.count - 1, kHighTerms, cal.highCoeff.data(),
                    cal.highVariance.data()))
        return false;
    cal.crossoverEnergy = static_cast<float>(kCrossover);
    cal.lowOrder = static_cast<float>(kLowTerms);
    cal.highOrder = static_cast<float>(kHighTerms);
    cal.varianceTermsValid = 1;
    cal.linearPolyOrder = 0;
    cal.efficiencyDate = g.calibrated;
    cal.efficiencyTime = g.calibratedAt;
    SetPadded(cal.geometryDescription, g.description);
    cal.sampleSize = g.sampleSize;
    cal.sampleSizeUnits.setUnterminated(g.units);
    cal.geometryNumber = static_cast<std::int16_t>(g.number);
    // A geometry whose efficiency follows the weight is calibrated at several
    // weights: its records go into the density correction file.
    cal.densityCalibrate = g.baseArea > 0.0 ? 1 : 0;
    cal.standardWeight = g.baseArea > 0.0 ? static_cast<float>(g.grams) : g.sampleSize;
    cal.standardWeightUnits.setUnterminated(g.units);
    cal.totalUncertainty = 2.5f;  // % of the standard's certified activities
    return true;
}

bool MakeExampleCalibration(const SyntheticDetector& d, ExampleCalibration& out) {
    return MakeExampleCalibration(d, SoilPotGeometry(), out);
}

}  // namespace corvalites::tools
