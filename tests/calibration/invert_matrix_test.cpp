/*
 * Tests InvertMatrix on SolverWork, which holds an n by n normal matrix and a right-hand side and
 * receives a solution and an inverse. Load resets the work arrays to size n and copies A and b in
 * before each call. Well-posed systems are checked by their residual and by multiplying the
 * original A by the returned inverse. Singular, non-finite and out-of-range inputs must return
 * false and leave the solution as it was.
 */
#include "numeric/invert_matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace corvalites {
namespace {

using Matrix = std::vector<std::vector<double>>;

struct System {
    std::string name;
    Matrix a;
    std::vector<double> b;
    double tolerance;  // on the relative residual |A x - b| / |b| and on A A^-1 - I
};

std::unique_ptr<SolverWork> Load(const Matrix& a, const std::vector<double>& b) {
    auto work = std::make_unique<SolverWork>();
    const int n = static_cast<int>(a.size());
    work->Reset(n);
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) work->normal[r][c] = a[r][c];
        work->rhs[r] = b[r];
    }
    return work;
}

// Entries are 1 / (r + c + 1). Its condition number grows quickly with n, hence the looser
// tolerance below.
Matrix Hilbert(int n) {
    Matrix a(n, std::vector<double>(n));
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) a[r][c] = 1.0 / (r + c + 1);
    return a;
}

// Diagonally dominant, filled by a fixed linear congruential sequence.
Matrix LargeSystem(int n) {
    Matrix a(n, std::vector<double>(n));
    unsigned state = 12345;
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            // Unsigned arithmetic wraps modulo 2^32, so the sequence is the same on every run.
            // Entries lie between -0.5 and 0.499.
            state = state * 1103515245u + 12345u;
            a[r][c] = static_cast<double>(state % 1000) / 1000.0 - 0.5;
        }
        // Adding n to the diagonal outweighs the at most (n - 1) * 0.5 that the other entries of
        // the row can sum to.
        a[r][r] += n;
    }
    return a;
}

// The normal matrix of a second-order energy fit over a whole spectrum: its
// entries span fifteen orders of magnitude.
Matrix EnergyFitNormalMatrix() {
    // Entry j, l sums x^(j + l) over five channels, from 5 up to about 4.3e15 for the fourth
    // powers.
    Matrix a(3, std::vector<double>(3, 0.0));
    for (double x : {120.0, 700.0, 1800.0, 3600.0, 8000.0})
        for (int j = 0; j < 3; ++j)
            for (int l = 0; l < 3; ++l) a[j][l] += std::pow(x, j + l);
    return a;
}

std::vector<double> Ones(int n) {
    return std::vector<double>(n, 1.0);
}

TEST(InvertMatrix, SolvesAndInvertsWellPosedSystems) {
    const std::vector<System> systems = {
        {"one by one", {{4.0}}, {10.0}, 1e-15},
        {"zero first pivot needs a row swap", {{0, 2, 1}, {1, 1, 1}, {2, 1, 0}}, {3, 6, 4}, 1e-14},
        {"symmetric positive definite",
         {{4, 1, 0, 0}, {1, 4, 1, 0}, {0, 1, 4, 1}, {0, 0, 1, 4}},
         {1, 2, 3, 4},
         1e-14},
        {"ill-conditioned Hilbert 6 x 6", Hilbert(6), Ones(6), 1e-8},
        {"energy fit normal matrix", EnergyFitNormalMatrix(), {1e3, 1e6, 1e10}, 1e-6},
        {"full 80 x 80", LargeSystem(kMaxSolverSize), Ones(kMaxSolverSize), 1e-12},
    };
    for (const System& s : systems) {
        SCOPED_TRACE(s.name);
        const int n = static_cast<int>(s.a.size());
        auto work = Load(s.a, s.b);
        ASSERT_TRUE(InvertMatrix(*work, n));

        double residual = 0.0, norm = 0.0;
        for (int r = 0; r < n; ++r) {
            double ax = 0.0;
            for (int c = 0; c < n; ++c) ax += s.a[r][c] * work->solution[c];
            residual += (ax - s.b[r]) * (ax - s.b[r]);
            norm += s.b[r] * s.b[r];
        }
        // Checks the relative residual |A x - b| / |b| against the tolerance for the system.
        EXPECT_LT(std::sqrt(residual / norm), s.tolerance);

        // The inverse of the original matrix, whatever rows were swapped.
        for (int r = 0; r < n; ++r) {
            double rowScale = 0.0;
            for (int c = 0; c < n; ++c) rowScale = std::max(rowScale, std::fabs(s.a[r][c]));
            for (int c = 0; c < n; ++c) {
                double product = 0.0;
                for (int k = 0; k < n; ++k) product += s.a[r][k] * work->inverse[k][c];
                // Each row's bound scales with its largest entry and with n, because rows of the
                // fit matrix differ in size by many orders.
                EXPECT_NEAR(product, r == c ? 1.0 : 0.0, s.tolerance * rowScale * n);
            }
        }
    }
}

TEST(InvertMatrix, ExactAnswersForASmallSystem) {
    // The determinant is 5 and the inverse is [[3, -1], [-1, 2]] / 5, so x = (9 - 5) / 5 = 0.8 and
    // (10 - 3) / 5 = 1.4.
    auto work = Load({{2, 1}, {1, 3}}, {3, 5});
    ASSERT_TRUE(InvertMatrix(*work, 2));
    EXPECT_NEAR(work->solution[0], 0.8, 1e-15);
    EXPECT_NEAR(work->solution[1], 1.4, 1e-15);
    EXPECT_NEAR(work->inverse[0][0], 0.6, 1e-15);
    EXPECT_NEAR(work->inverse[0][1], -0.2, 1e-15);
    EXPECT_NEAR(work->inverse[1][1], 0.4, 1e-15);
}

// A singular matrix must not produce NaN or infinity: the fit fails instead,
// leaving the previous solution alone.
TEST(InvertMatrix, SingularAndInvalidSystemsFail) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<System> systems = {
        {"all zero", {{0, 0}, {0, 0}}, {1, 1}, 0},
        {"zero column", {{1, 0, 2}, {3, 0, 4}, {5, 0, 6}}, Ones(3), 0},
        {"equal rows (two peaks at one position)", {{1, 2}, {1, 2}}, {1, 1}, 0},
        {"third row the sum of the others", {{1, 2, 3}, {4, 5, 6}, {5, 7, 9}}, Ones(3), 0},
        {"normal matrix of points at one channel",
         {{3, 300, 30000}, {300, 30000, 3e6}, {30000, 3e6, 3e8}},
         Ones(3),
         0},
        {"not a number", {{1, nan}, {0, 1}}, {1, 1}, 0},
        {"infinite right-hand side",
         {{1, 0}, {0, 1}},
         {std::numeric_limits<double>::infinity(), 1},
         0},
    };
    for (const System& s : systems) {
        SCOPED_TRACE(s.name);
        auto work = Load(s.a, s.b);
        // A marker value that must survive each failed call.
        work->solution[0] = 42.0;
        EXPECT_FALSE(InvertMatrix(*work, static_cast<int>(s.a.size())));
        EXPECT_EQ(work->solution[0], 42.0);
    }
}

TEST(InvertMatrix, SizeOutsideTheWorkArraysFails) {
    auto work = std::make_unique<SolverWork>();
    work->Reset(1);
    work->normal[0][0] = 1.0;
    // Sizes of 0, -1 and one past kMaxSolverSize must all fail.
    EXPECT_FALSE(InvertMatrix(*work, 0));
    EXPECT_FALSE(InvertMatrix(*work, kMaxSolverSize + 1));
    EXPECT_FALSE(InvertMatrix(*work, -1));
}

}  // namespace
}  // namespace corvalites
