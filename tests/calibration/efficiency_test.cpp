#include "calibration/efficiency.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "calibration/current_calibration.h"
#include "support/shell_fixture.h"

namespace corvalites {
namespace {

// ln(eff) = a + b ln E in both sections, with different values per section.
DetectorCalibration Curve() {
    DetectorCalibration c;
    c.crossoverEnergy = 200.0f;
    c.lowOrder = 2.0f;
    c.lowCoeff = {-6.0f, 0.5f};
    c.highOrder = 2.0f;
    c.highCoeff = {0.8f, -0.8f};
    c.lowVariance = {4e-4, 0.0, 0.0};
    c.highVariance = {1e-4, 0.0, 1e-6};
    c.varianceTermsValid = 1;
    return c;
}

EfficiencyPoints Points(const std::vector<std::vector<float>>& rows) {
    EfficiencyPoints p;
    p.count = static_cast<int>(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        p.energy[i] = rows[i][0];
        p.efficiency[i] = rows[i][1];
        p.uncertainty[i] = rows[i].size() > 2 ? rows[i][2] : 0.0f;
    }
    return p;
}

double LowCurve(double e) {
    return std::exp(-6.0 + 0.5 * std::log(e));
}
double HighCurve(double e) {
    return std::exp(0.8 - 0.8 * std::log(e));
}

TEST(PolynomialEfficiency, SectionsAndForms) {
    const EvaluationContext ctx;
    DetectorCalibration cal = Curve();
    EXPECT_NEAR(PolynomialEfficiency(cal, ctx, 100.0f), LowCurve(100.0), 1e-7);
    EXPECT_NEAR(PolynomialEfficiency(cal, ctx, 200.0f), LowCurve(200.0), 1e-7);  // at the crossover
    EXPECT_NEAR(PolynomialEfficiency(cal, ctx, 200.5f), HighCurve(200.5), 1e-7);
    EXPECT_NEAR(PolynomialEfficiency(cal, ctx, 1332.5f), HighCurve(1332.5), 1e-7);

    // Linear-energy form of the high section: c1 E / 1000 + c2 + c3 (1000 / E).
    cal.highOrder = 3.0f;
    cal.highCoeff = {-0.5f, -4.0f, 0.2f};
    cal.linearPolyOrder = 3;
    EXPECT_NEAR(PolynomialEfficiency(cal, ctx, 500.0f), std::exp(-0.25 - 4.0 + 0.4), 1e-7);

    EXPECT_EQ(PolynomialEfficiency(cal, ctx, 0.0f), 1.0f);
    EXPECT_EQ(PolynomialEfficiency(cal, ctx, -5.0f), 1.0f);
    cal.lowOrder = 0.0f;  // no low-energy section
    EXPECT_EQ(PolynomialEfficiency(cal, ctx, 100.0f), 1.0f);
}

TEST(PolynomialEfficiency, ExponentIsClamped) {
    const EvaluationContext ctx;
    DetectorCalibration cal = Curve();
    cal.highCoeff = {5.0f, 0.0f};
    EXPECT_FLOAT_EQ(PolynomialEfficiency(cal, ctx, 500.0f), static_cast<float>(std::exp(0.693471)));
    cal.highCoeff = {-50.0f, 0.0f};
    EXPECT_FLOAT_EQ(PolynomialEfficiency(cal, ctx, 500.0f), static_cast<float>(std::exp(-30.0)));
    cal.highCoeff = {std::nanf(""), 0.0f};  // damaged file: a bounded value, not NaN
    EXPECT_TRUE(std::isfinite(PolynomialEfficiency(cal, ctx, 500.0f)));
    cal.highOrder = 1e9f;  // an order beyond the record's six coefficients
    EXPECT_TRUE(std::isfinite(PolynomialEfficiency(cal, ctx, 500.0f)));
}

TEST(PolynomialEfficiency, PointsRuleWhereTheRecordSaysSo) {
    const EfficiencyPoints points = Points({{100, 0.04f, 0.03f}, {1000, 0.01f, 0.02f}});
    EvaluationContext ctx;
    ctx.points = &points;
    DetectorCalibration cal = Curve();

    ctx.interpolated = true;  // the interpolated-efficiency switch
    EXPECT_FLOAT_EQ(PolynomialEfficiency(cal, ctx, 1000.0f), 0.01f);

    // An Ortec SPC spectrum with its own one-term curve: straight lines.
    ctx.interpolated = false;
    ctx.spectrumFormat = kFormatOrtecSpc;
    cal.highOrder = 1.0f;
    EXPECT_NEAR(PolynomialEfficiency(cal, ctx, 550.0f), 0.025, 1e-7);
    ctx.detectorFile = 3;  // a detector file's curve is used as it stands
    cal.highCoeff[0] = -4.0f;
    EXPECT_NEAR(PolynomialEfficiency(cal, ctx, 550.0f), std::exp(-4.0), 1e-7);
}

TEST(EfficiencyUncertainty, VarianceTermsAndPoints) {
    const EfficiencyPoints points = Points({{100, 0.04f, 0.03f}, {1000, 0.01f, 0.05f}});
    EvaluationContext ctx;
    ctx.points = &points;
    DetectorCalibration cal = Curve();

    EXPECT_NEAR(EfficiencyUncertainty(cal, ctx, 100.0f), 0.02, 1e-7);  // sqrt(4e-4)
    const double x = std::log(1000.0);
    EXPECT_NEAR(EfficiencyUncertainty(cal, ctx, 1000.0f), std::sqrt(1e-4 + 1e-6 * x * x), 1e-7);
    EXPECT_EQ(EfficiencyUncertainty(cal, ctx, 0.0f), 0.0f);

    // The linear-energy form uses powers of 1000 / E (its terms are those of
    // ln(eff) x 1000 / E, so the result is scaled back by E / 1000), or the
    // points when its variance terms did not come from the efficiency fit.
    cal.linearPolyOrder = 2;
    EXPECT_NEAR(EfficiencyUncertainty(cal, ctx, 500.0f), 0.5 * std::sqrt(1e-4 + 1e-6 * 4.0),
                1e-7);
    cal.varianceTermsValid = 0;
    EXPECT_NEAR(EfficiencyUncertainty(cal, ctx, 550.0f), 0.04, 1e-7);

    cal = Curve();
    cal.highVariance[0] = 0.0;  // no variance terms
    EXPECT_EQ(EfficiencyUncertainty(cal, ctx, 1000.0f), 0.0f);

    // A foreign spectrum with its own calibration, or the switch: the points.
    ctx.spectrumFormat = kFormatChn;
    EXPECT_NEAR(EfficiencyUncertainty(cal, ctx, 550.0f), 0.04, 1e-7);
    ctx.spectrumFormat = kFormatNative;
    ctx.interpolated = true;
    EXPECT_NEAR(EfficiencyUncertainty(cal, ctx, 50.0f), 0.515, 1e-6);  // from 1.0 at 0 keV
}

TEST(PointInterpolations, StraightLines) {
    const EfficiencyPoints p =
        Points({{100, 0.04f, 0.03f}, {200, 0.03f, 0.02f}, {400, 0.02f, 0.04f}});
    struct Case {
        float energy, efficiency, uncertainty;
    };
    const std::vector<Case> cases = {
        {-1.0f, 0.0f, 1.0f + (0.03f - 1.0f) * -0.01f},
        {50.0f, 0.02f, 0.515f},  // from (0, 0) and (0, 1.0)
        {100.0f, 0.04f, 0.03f},
        {150.0f, 0.035f, 0.025f},
        {400.0f, 0.02f, 0.04f},
        {600.0f, 0.01f, 0.06f},  // the last segment extended
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.energy);
        EXPECT_NEAR(PiecewiseLinearEfficiency(p, c.energy), c.efficiency, 1e-7);
        EXPECT_NEAR(InterpolatedPointUncertainty(p, c.energy), c.uncertainty, 1e-6);
    }
    const EfficiencyPoints one = Points({{300, 0.02f, 0.05f}});
    EXPECT_FLOAT_EQ(PiecewiseLinearEfficiency(one, 10.0f), 0.02f);
    EXPECT_FLOAT_EQ(PiecewiseLinearEfficiency(one, 3000.0f), 0.02f);
    EXPECT_EQ(InterpolatedPointUncertainty(one, 300.0f), 0.0f);
}

// Power laws are straight in log-log: the interpolation reproduces them.
TEST(InterpolatedEfficiency, FollowsALogLogCurve) {
    auto law = [](float e) { return 2.0f * std::pow(e, -0.8f); };
    const EfficiencyPoints two = Points({{100, law(100)}, {1000, law(1000)}});
    EXPECT_NEAR(InterpolatedEfficiency(two, 400.0f), law(400), 1e-6);
    EXPECT_NEAR(InterpolatedEfficiency(two, 3000.0f), law(3000), 1e-6);

    std::vector<std::vector<float>> rows;
    for (float e : {60.0f, 120.0f, 300.0f, 660.0f, 1330.0f, 1800.0f}) rows.push_back({e, law(e)});
    const EfficiencyPoints many = Points(rows);
    for (float e : {130.0f, 500.0f, 1000.0f, 1500.0f, 2500.0f})
        EXPECT_NEAR(InterpolatedEfficiency(many, e), law(e), law(e) * 1e-4) << e;
}

TEST(InterpolatedEfficiency, EdgesAndGuards) {
    const EfficiencyPoints one = Points({{300, 0.02f}});
    for (float e : {10.0f, 300.0f, 5000.0f}) EXPECT_FLOAT_EQ(InterpolatedEfficiency(one, e), 0.02f);
    EXPECT_EQ(InterpolatedEfficiency(one, 0.0f), 1.0f);

    // Rising then falling: below the first point the curve may not exceed it.
    const EfficiencyPoints peak =
        Points({{50, 0.02f}, {120, 0.05f}, {600, 0.015f}, {1400, 0.007f}});
    EXPECT_LE(InterpolatedEfficiency(peak, 30.0f), 0.02f);
    // Between the first two points a value above the second is replaced by
    // the straight line (the curve through 50, 120 and 130 keV peaks near
    // 110 keV, above the 120 keV point).
    const EfficiencyPoints steep = Points({{50, 0.02f}, {120, 0.05f}, {130, 0.03f}});
    EXPECT_NEAR(InterpolatedEfficiency(steep, 110.0f), 0.02 + 0.03 * 60.0 / 70.0, 1e-7);

    // A quadratic bulging between two points that it should join monotonically
    // is replaced by the straight line between them.
    const EfficiencyPoints bulge =
        Points({{100, 0.01f}, {200, 0.05f}, {300, 0.0501f}, {400, 0.01f}});
    const float mid = InterpolatedEfficiency(bulge, 250.0f);
    EXPECT_NEAR(mid, 0.05005f, 1e-6);

    // Points that cannot carry a logarithm give a finite answer.
    const EfficiencyPoints zero = Points({{100, 0.0f}, {200, 0.03f}, {300, 0.02f}});
    EXPECT_TRUE(std::isfinite(InterpolatedEfficiency(zero, 150.0f)));
    const EfficiencyPoints same = Points({{100, 0.01f}, {100, 0.02f}, {300, 0.02f}});
    EXPECT_TRUE(std::isfinite(InterpolatedEfficiency(same, 150.0f)));
}

TEST(EfficiencyAt, CorrectionsInForce) {
    EvaluationContext ctx;
    const DetectorCalibration cal = Curve();
    float u = -1.0f;
    EXPECT_NEAR(EfficiencyAt(cal, ctx, 1000.0f, &u), HighCurve(1000.0), 1e-7);
    EXPECT_GT(u, 0.0f);

    ctx.densityEfficiency = [](float, float* unc) {
        *unc = 0.07f;
        return 0.5f;
    };
    EXPECT_FLOAT_EQ(EfficiencyAt(cal, ctx, 1000.0f, &u), 0.5f);
    EXPECT_FLOAT_EQ(u, 0.07f);
    ctx.densityEfficiency = [](float, float*) { return 0.0f; };  // no weights: the curve
    EXPECT_NEAR(EfficiencyAt(cal, ctx, 1000.0f, nullptr), HighCurve(1000.0), 1e-7);

    ctx.geometryFactor = [](float) { return 2.0f; };
    EXPECT_NEAR(EfficiencyAt(cal, ctx, 1000.0f, nullptr), HighCurve(1000.0) / 2.0, 1e-7);
    ctx.geometryFactor = [](float) { return 0.0f; };  // not a usable factor
    EXPECT_NEAR(EfficiencyAt(cal, ctx, 1000.0f, nullptr), HighCurve(1000.0), 1e-7);
}

TEST(EfficiencyAt, WorkspaceUsesTheSpectrumPoints) {
    testing::ShellFixture f;
    f.ws.spectrum.calibration = Curve();
    f.ws.spectrum.efficiencyPoints = Points({{100, 0.04f, 0.03f}, {1000, 0.01f, 0.02f}});
    EXPECT_NEAR(EfficiencyAt(f.ws, 1000.0f, nullptr), HighCurve(1000.0), 1e-7);
    f.ws.spectrum.efficiencyPointsInUse = true;
    EXPECT_FLOAT_EQ(EfficiencyAt(f.ws, 1000.0f, nullptr), 0.01f);
}

}  // namespace
}  // namespace corvalites
