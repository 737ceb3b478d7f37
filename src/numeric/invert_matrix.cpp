/*
 * Solves the normal equations by Gauss-Jordan inversion with partial pivoting, on work arrays each
 * caller owns. Reset clears the n x n system and sets the inverse to the identity. InvertMatrix
 * then checks every input for finiteness, reduces the normal matrix to a diagonal while applying
 * the same row operations to the inverse, scales, and multiplies the inverse by rhs. Explicit
 * instantiations cover the two sizes.
 */
#include "numeric/invert_matrix.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace corvalites {
namespace {

// A pivot this small against the largest original element of its column means
// the column is a combination of the others (two peaks at one position, two
// calibration points at one channel): the inverse would be rounding noise.
constexpr double kPivotTolerance = 1e-12;

}  // namespace

// Only the leading n x n block and n entries of rhs are touched.
template <int Size>
void BasicSolverWork<Size>::Reset(int n) {
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            normal[r][c] = 0.0;
            inverse[r][c] = r == c ? 1.0 : 0.0;
        }
        rhs[r] = 0.0;
    }
}

template <int Size>
bool InvertMatrix(BasicSolverWork<Size>& work, int n) {
    using Row = typename BasicSolverWork<Size>::Row;
    if (n < 1 || n > Size) return false;
    auto& a = work.normal;
    auto& inv = work.inverse;

    // Each column's largest original magnitude makes the pivot test relative. An all-zero column
    // has scale 0 and fails, since 0 > 0 is false.
    Row scale{};
    for (int c = 0; c < n; ++c) {
        for (int r = 0; r < n; ++r) {
            if (!std::isfinite(a[r][c]) || !std::isfinite(inv[r][c])) return false;
            scale[c] = std::max(scale[c], std::fabs(a[r][c]));
        }
    }
    for (int r = 0; r < n; ++r)
        if (!std::isfinite(work.rhs[r])) return false;

    for (int c = 0; c < n; ++c) {
        int pivot = c;
        for (int r = c + 1; r < n; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
        // With a column scale of 1e6 the pivot must exceed 1e-6. A NaN pivot fails through the
        // negated test.
        if (!(std::fabs(a[pivot][c]) > kPivotTolerance * scale[c])) return false;
        if (pivot != c) {
            // Whole rows of both arrays are swapped so the inverse keeps receiving the same row
            // operations.
            std::swap(a[pivot], a[c]);
            std::swap(inv[pivot], inv[c]);
        }
        // Eliminates column c from every other row, above as well as below, which leaves the
        // matrix diagonal.
        for (int j = 0; j < n; ++j) {
            if (j == c) continue;
            const double f = a[j][c] / a[c][c];
            if (f == 0.0) continue;
            for (int k = 0; k < n; ++k) {
                a[j][k] -= f * a[c][k];
                inv[j][k] -= f * inv[c][k];
            }
        }
    }
    for (int r = 0; r < n; ++r)
        for (int k = 0; k < n; ++k) inv[r][k] /= a[r][r];

    // The solution is built in a temporary and written only when every entry is finite. On failure
    // normal and inverse are already overwritten, but the solution is not.
    Row x{};
    for (int r = 0; r < n; ++r) {
        double sum = 0.0;
        for (int k = 0; k < n; ++k) sum += inv[r][k] * work.rhs[k];
        if (!std::isfinite(sum)) return false;
        x[r] = sum;
    }
    for (int r = 0; r < n; ++r) work.solution[r] = x[r];
    return true;
}

template struct BasicSolverWork<kMaxSolverSize>;
template struct BasicSolverWork<3>;
template bool InvertMatrix(BasicSolverWork<kMaxSolverSize>&, int);
template bool InvertMatrix(BasicSolverWork<3>&, int);

}  // namespace corvalites
