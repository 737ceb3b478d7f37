#pragma once
// The one linear solver of the system: Gauss-Jordan inversion with partial
// pivoting of a normal matrix of at most 80 x 80, used by region fitting, the
// calibration fits and the activity calculation. Each user owns its work
// arrays, so a solve in the middle of another fit disturbs nothing.

#include <array>

namespace corvalites {

inline constexpr int kMaxSolverSize = 80;

// Work arrays for systems of up to Size unknowns. Small fits (a curve
// through three points) use a small instance, so they cost no more than the
// system they solve.
template <int Size>
struct BasicSolverWork {
    static constexpr int kSize = Size;
    using Row = std::array<double, Size>;
    std::array<Row, Size> normal{};   // A; reduced to a diagonal by the inversion
    std::array<Row, Size> inverse{};  // the identity before, A^-1 after
    Row rhs{};                        // b
    Row solution{};                   // x = A^-1 b

    // Zeroes A and b over n x n and sets the inverse to the identity.
    void Reset(int n);
};

using SolverWork = BasicSolverWork<kMaxSolverSize>;
using SmallSolverWork = BasicSolverWork<3>;

// Inverts work.normal (n x n) into work.inverse and sets work.solution to
// inverse x rhs. The caller sets the inverse to the identity first (Reset).
// Returns false, leaving the solution untouched, for n outside 1-Size, a
// singular or nearly singular matrix (a pivot that is tiny compared with its
// column's original scale) or values that are not finite.
template <int Size>
[[nodiscard]] bool InvertMatrix(BasicSolverWork<Size>& work, int n);

extern template struct BasicSolverWork<kMaxSolverSize>;
extern template struct BasicSolverWork<3>;
extern template bool InvertMatrix(BasicSolverWork<kMaxSolverSize>&, int);
extern template bool InvertMatrix(BasicSolverWork<3>&, int);

}  // namespace corvalites
