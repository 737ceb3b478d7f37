#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "numeric/calibration_points.h"
#include "platform/message_prompt.h"

namespace corvalites {
namespace {

struct Point {
    float x, y, weight = 1.0f;
};

// A list in energy mode (x = channel, y = energy) or value mode (x = energy,
// y = value).
CalibrationPoints ListOf(const std::vector<Point>& points, int terms, bool energyMode) {
    CalibrationPoints list;
    list.energyMode = energyMode;
    list.termCount = terms;
    list.count = static_cast<int>(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        CalibrationPoint& p = list.points[i];
        if (energyMode) {
            p.channel = points[i].x;
            p.energy = points[i].y;
        } else {
            p.energy = points[i].x;
            p.value = points[i].y;
        }
        p.weight = points[i].weight;
    }
    return list;
}

struct Fit {
    bool ok;
    std::unique_ptr<SolverWork> work = std::make_unique<SolverWork>();
};

Fit Solve(CalibrationPoints& list, MessagePrompt* prompt = nullptr) {
    Fit fit{false};
    fit.ok = PolynomialLeastSquares(list, *fit.work, prompt);
    return fit;
}

TEST(PolynomialLeastSquares, EnergyModeRecoversTheCalibration) {
    // E = 0.2 + 0.366 c + 2e-7 c^2 at five peaks.
    std::vector<Point> points;
    for (float c : {160.0f, 650.0f, 1806.0f, 3640.0f, 7142.0f})
        points.push_back({c, 0.2f + 0.366f * c + 2e-7f * c * c});
    CalibrationPoints list = ListOf(points, 3, true);
    const Fit fit = Solve(list);
    ASSERT_TRUE(fit.ok);
    EXPECT_EQ(list.termCount, 3);
    EXPECT_NEAR(fit.work->solution[0], 0.2, 2e-3);
    EXPECT_NEAR(fit.work->solution[1], 0.366, 1e-6);
    EXPECT_NEAR(fit.work->solution[2], 2e-7, 1e-9);
}

TEST(PolynomialLeastSquares, SecondOrderWithTwoPointsFallsBackToFirstOrder) {
    CalibrationPoints list = ListOf({{100, 36.5f}, {1000, 366.5f}}, 3, true);
    const Fit fit = Solve(list);
    ASSERT_TRUE(fit.ok);
    EXPECT_EQ(list.termCount, 2);
    EXPECT_NEAR(fit.work->solution[1], 330.0 / 900.0, 1e-12);
    EXPECT_NEAR(fit.work->solution[0], 36.5 - 100.0 * 330.0 / 900.0, 1e-10);
}

// Hand-worked fits: a line through three points on it, the least-squares
// line of three points off one (slope 13/14, intercept 1/2 from the sums
// n = 3, Sx = 7, Sy = 8, Sxx = 21, Sxy = 23), a known quadratic.
TEST(PolynomialLeastSquares, HandWorkedFits) {
    struct Case {
        const char* name;
        std::vector<Point> points;
        int terms;
        std::vector<double> coefficients;
    };
    const std::vector<Case> cases = {
        {"line through three points", {{100, 40}, {200, 70}, {400, 130}}, 2, {10.0, 0.3}},
        {"least-squares line", {{1, 1}, {2, 3}, {4, 4}}, 2, {0.5, 13.0 / 14.0}},
        {"quadratic y = 2 - 3x + x^2/2",
         {{1, -0.5f}, {2, -2}, {3, -2.5f}, {5, -0.5f}},
         3,
         {2.0, -3.0, 0.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CalibrationPoints list = ListOf(c.points, c.terms, true);
        const Fit fit = Solve(list);
        ASSERT_TRUE(fit.ok);
        EXPECT_EQ(list.termCount, c.terms);
        for (std::size_t j = 0; j < c.coefficients.size(); ++j)
            EXPECT_NEAR(fit.work->solution[j], c.coefficients[j], 1e-9) << "a" << j;
    }
}

// A point with a zero x or y is "not entered" or "not found" and stays out of
// the fit, the first point as much as the others: an unmatched first energy
// (channel 0) must not pull the calibration, nor pass the two-point test.
TEST(PolynomialLeastSquares, PointsWithAZeroAreLeftOutTheFirstOneIncluded) {
    CalibrationPoints list =
        ListOf({{0, 50.0f}, {10, 0.0f}, {20, 45.0f}, {0, 7.0f}, {30, 65.0f}, {40, 85.0f}}, 2, true);
    Fit fit = Solve(list);
    ASSERT_TRUE(fit.ok);  // (20, 45), (30, 65), (40, 85): E = 5 + 2c
    EXPECT_NEAR(fit.work->solution[0], 5.0, 1e-9);
    EXPECT_NEAR(fit.work->solution[1], 2.0, 1e-9);

    ScriptedPrompt prompt;
    CalibrationPoints unentered = ListOf({{100, 0.0f}, {200, 45.0f}}, 2, true);
    EXPECT_FALSE(Solve(unentered, &prompt).ok);
    EXPECT_TRUE(prompt.Saw("Need at least 2 Peaks for Calibration"));
}

TEST(PolynomialLeastSquares, WeightsAndCovariance) {
    // One term: the weighted mean of the values, and its variance 1 / sum(w).
    CalibrationPoints mean = ListOf({{100, 1, 1}, {200, 2, 1}, {300, 4, 2}}, 1, false);
    Fit fit = Solve(mean);
    ASSERT_TRUE(fit.ok);
    EXPECT_NEAR(fit.work->solution[0], 11.0 / 4.0, 1e-12);
    EXPECT_NEAR(fit.work->inverse[0][0], 1.0 / 4.0, 1e-12);

    // A straight line with unit weights: var(intercept) = Sxx / (n Sxx - Sx^2).
    CalibrationPoints line = ListOf({{1, 1}, {2, 3}, {4, 4}}, 2, false);
    fit = Solve(line);
    ASSERT_TRUE(fit.ok);
    EXPECT_NEAR(fit.work->inverse[0][0], 21.0 / (3 * 21.0 - 49.0), 1e-12);
    EXPECT_NEAR(fit.work->inverse[0][1], fit.work->inverse[1][0], 1e-15);
}

TEST(PolynomialLeastSquares, SquareRootFormFitsInTheRootOfEnergy) {
    std::vector<Point> points;
    for (float e : {59.5f, 661.7f, 1332.5f}) points.push_back({e, 2.0f + 0.05f * std::sqrt(e)});
    CalibrationPoints list = ListOf(points, kSquareRootTerms, false);
    const Fit fit = Solve(list);
    ASSERT_TRUE(fit.ok);
    EXPECT_EQ(list.termCount, kSquareRootTerms);
    EXPECT_NEAR(fit.work->solution[0], 2.0, 1e-5);
    EXPECT_NEAR(fit.work->solution[1], 0.05, 1e-6);

    // Two points keep the square-root form: it has two terms anyway.
    list.count = 2;
    ASSERT_TRUE(Solve(list).ok);
    EXPECT_EQ(list.termCount, kSquareRootTerms);
}

// An energy not above 0 has no square root on the curve: such points stay
// out, the first one too, and do not count towards the two points needed.
TEST(PolynomialLeastSquares, SquareRootFormLeavesOutEnergiesNotAboveZero) {
    std::vector<Point> points = {{-4.0f, 9.0f}, {0.0f, 9.0f}};
    for (float e : {100.0f, 400.0f}) points.push_back({e, 1.0f + 0.1f * std::sqrt(e)});
    CalibrationPoints list = ListOf(points, kSquareRootTerms, false);
    Fit fit = Solve(list);
    ASSERT_TRUE(fit.ok);
    EXPECT_NEAR(fit.work->solution[0], 1.0, 1e-6);
    EXPECT_NEAR(fit.work->solution[1], 0.1, 1e-7);

    list.count = 3;  // one usable point left
    EXPECT_FALSE(Solve(list).ok);
}

TEST(PolynomialLeastSquares, TooFewOrCoincidingPointsFail) {
    ScriptedPrompt prompt;
    CalibrationPoints one = ListOf({{100, 36.8f}, {0, 0}}, 2, true);
    EXPECT_FALSE(Solve(one, &prompt).ok);
    EXPECT_TRUE(prompt.Saw("Need at least 2 Peaks for Calibration"));

    // Three peaks at one channel determine no gain: a failed fit, not NaN.
    prompt.Clear();
    CalibrationPoints same = ListOf({{500, 100}, {500, 200}, {500, 300}}, 2, true);
    EXPECT_FALSE(Solve(same, &prompt).ok);
    EXPECT_EQ(prompt.prompts().size(), 1u);

    CalibrationPoints other = ListOf({{1, 1}, {2, 2}}, -2, false);
    EXPECT_FALSE(Solve(other).ok);  // other negative forms are not fitted here
}

}  // namespace
}  // namespace corvalites
