// Currie's limits in counts for the five limit types, and the Poisson limit
// that replaces a small continuum.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "nuclides/limits_of_detection.h"

namespace corvalites {
namespace {

struct LimitCase {
    int type;
    double continuum;
    double peakArea;
    double sigma;
    double maxAreaUncert;
    double expected;
};

TEST(LimitCounts, FollowsTheFormulaOfEachType) {
    const double k = 1.645;
    const double r2 = (k / 0.1) * (k / 0.1);
    const double determination = r2 / 2.0 * (1.0 + std::sqrt(1.0 + 400.0 / r2));
    const LimitCase cases[] = {
        {kCriticalLimit, 100.0, 0.0, k, 10.0, 16.45},
        {kMinimumDetectableActivity, 100.0, 0.0, k, 10.0, 2.706025 + 32.9},
        {kUpperLimit, 100.0, 0.0, k, 10.0, 16.45},    // no peak: as type 1
        {kUpperLimit, 100.0, -20.0, k, 10.0, 16.45},  // a negative area counts as none
        {kUpperLimit, 100.0, 44.0, k, 10.0, k * 12.0 + 44.0},
        {kLimitOfDetermination, 100.0, 0.0, k, 10.0, determination},
        {kMaximumSampleActivity, 100.0, 0.0, k, 10.0, 1.1 * determination},
        // An empty window: types 1 and 3 give 0, type 2 k^2, type 4 r^2.
        {kCriticalLimit, 0.0, 0.0, k, 10.0, 0.0},
        {kUpperLimit, 0.0, 0.0, k, 10.0, 0.0},
        {kMinimumDetectableActivity, 0.0, 0.0, k, 10.0, k * k},
        {kLimitOfDetermination, 0.0, 0.0, k, 10.0, r2},
        // No required relative deviation, or an unknown type: no limit.
        {kLimitOfDetermination, 100.0, 0.0, k, 0.0, 0.0},
        {0, 100.0, 0.0, k, 10.0, 0.0},
        {6, 100.0, 0.0, k, 10.0, 0.0},
    };
    for (const LimitCase& c : cases) {
        const double l = LimitCounts(c.type, c.continuum, c.peakArea, c.sigma, c.maxAreaUncert);
        EXPECT_NEAR(l, c.expected, 1e-9 * std::max(1.0, c.expected))
            << "type " << c.type << " B " << c.continuum << " P " << c.peakArea;
    }
    EXPECT_NEAR(determination, 348.2958, 1e-3);
}

TEST(LimitTypeName, NamesTheFiveTypes) {
    EXPECT_STREQ(LimitTypeName(1), "Critical Limit or LLD");
    EXPECT_STREQ(LimitTypeName(2), "Minimum Detectable Activity");
    EXPECT_STREQ(LimitTypeName(3), "Upper Limit");
    EXPECT_STREQ(LimitTypeName(4), "Limit of Determination");
    EXPECT_STREQ(LimitTypeName(5), "LOD - maximum sample activity");
    EXPECT_STREQ(LimitTypeName(0), "");
}

// The sigma values are the parameters' floats: 1.3f and 2.33f lie just below
// 1.3 and 2.33 as doubles and must still open their bands.
TEST(PoissonLimit, TailProbabilityFollowsTheSigmaValueBands) {
    const std::pair<float, double> cases[] = {
        {0.5, 0.1587}, {1.0, 0.1587}, {1.01, 0.1},   {1.29, 0.1},   {1.3, 0.05},    {1.645, 0.05},
        {1.7, 0.0227}, {2.0, 0.0227}, {2.01, 0.01},  {2.32, 0.01},  {2.33, 0.0062}, {2.49, 0.0062},
        {2.5, 0.005},  {2.99, 0.005}, {3.0, 0.0013}, {5.0, 0.0013},
    };
    for (const auto& [sigma, a] : cases)
        EXPECT_DOUBLE_EQ(PoissonTailProbability(sigma), a) << sigma;
}

TEST(PoissonLimit, SumLimitGrowsWithTheMean) {
    EXPECT_EQ(PoissonSumLimit(0.0), 10);
    EXPECT_EQ(PoissonSumLimit(3.99), 10);
    EXPECT_EQ(PoissonSumLimit(4.0), 20);
    EXPECT_EQ(PoissonSumLimit(9.99), 20);
    EXPECT_EQ(PoissonSumLimit(10.0), 30);
    EXPECT_EQ(PoissonSumLimit(12.0), 30);
}

TEST(PoissonLimit, FirstCountWhoseTruncatedTailFallsBelowTheProbability) {
    struct Case {
        double mean, sigma, expected;
    };
    const Case cases[] = {
        {12.0, 1.645, 19},  // M = 30: P(12..29 from 19) < 0.05, from 18 not
        {2.0, 1.645, 6},
        {5.0, 1.645, 10},
        {0.5, 1.0, 2},
        // The tail stops at M - 1: past it the sum is empty. With M = 10 the
        // limit for 3.9 is 10, with M = 20 the limit for 4.0 reaches 12.
        {3.9, 3.0, 10},
        {4.0, 3.0, 12},
        {25.0, 2.0, 30},  // the untruncated tail would give 36
        {0.4, 2.33, 4},   // a = 0.0062: P(3..9) = 0.0079 is not below it
        // An empty window has nothing to limit.
        {0.0, 1.645, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PoissonLimit(c.mean, c.sigma), c.expected) << c.mean << " k " << c.sigma;
}

}  // namespace
}  // namespace corvalites
