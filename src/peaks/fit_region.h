#pragma once
// The region being fitted: which peaks and channels, the continuum, the
// per-peak shape values, and the linear solution with its covariance. Owned
// by whoever fits: the fitting driver keeps one for the analysis from region
// to region, and a calibration or a single-peak test fits one of its own
// without disturbing it. Some 380 kB of work arrays: kept on the heap.

#include <array>

#include "numeric/invert_matrix.h"

namespace corvalites {

inline constexpr int kMaxRegionPeaks = 20;
inline constexpr int kMaxGrowingPeaks = 25;  // considered before trimming
inline constexpr int kMaxRegionChannels = 300;

struct FitRegion {
    using Row = SolverWork::Row;

    int firstPeak = 0;
    int peakCount = 0;
    int lastPeak = 0;
    int startChannel = 0;
    int endChannel = 0;   // endChannel - startChannel <= 299
    float centre = 0.0f;  // (start + end) * 0.5; the polynomial runs in channel - centre

    int continuumTerms = 2;       // 2 linear, 3 quadratic
    bool stepContinuum = false;   // two terms: a constant and a step
    bool stepLike = false;        // the background differs markedly across the region
    bool continuumFixed = false;  // chosen by the user or a stored code
    // Use Linear, Use Non-Linear or Use Step Continuum: the terms and step
    // flag above stay through every set-up until the user's region changes.
    bool continuumByUser = false;
    bool userRegion = false;      // limits set by Set Region Width
    bool summation = false;       // Use summation for Area
    bool forced = false;          // a split or user region: its peaks follow from its limits

    // Per peak, in region order.
    std::array<float, kMaxGrowingPeaks> position{};  // channels
    std::array<float, kMaxGrowingPeaks> width{};     // sigma, channels
    std::array<float, kMaxGrowingPeaks> lowTail{};
    std::array<float, kMaxGrowingPeaks> highTail{};
    float expectedWidth = 0.0f;  // calibration values at the first peak
    float expectedLowTail = 0.0f;
    float widthFactor = 0.0f;  // WidthFactorAt(centre) when the shape has one
    bool widthModification = false;

    // The linear problem: the continuum coefficients then one amplitude per
    // peak. solver.solution is the solution and solver.inverse its
    // covariance; `normal` keeps the normal matrix the inversion consumes.
    SolverWork solver;
    std::array<Row, kMaxSolverSize> normal{};
    // Work arrays of the small solves made beside the region's own (position
    // shifts, background windows); kept so that each solve does not clear
    // 100 kB of fresh arrays. Reset before every use.
    SolverWork scratch;
    bool haveSolution = false;  // the solution belongs to this region's set-up

    // Shape of each peak at unit amplitude, per region channel.
    std::array<std::array<double, kMaxGrowingPeaks>, kMaxRegionChannels> basis{};
    // The spectrum's long low-energy tail, fixed: per peak the tail's area
    // over its Gaussian core's (0: none), the decay length in widths, and
    // whether the core is then a plain Gaussian.
    std::array<float, kMaxGrowingPeaks> longTailRatio{};
    float longTailSlope = 0.0f;
    bool pureCore = false;
    bool longTailsOff = false;  // a calibration fits the shape of the model alone
    // Free long tails, measured: an exponential of `tailSlope` widths
    // convolved with the peak's Gaussian, of unit area, each with its own
    // amplitude after the peak amplitudes in the solution. `tailPeak` holds
    // the region index of each tail's peak.
    int tailCount = 0;
    std::array<int, kMaxGrowingPeaks> tailPeak{};
    float tailSlope = 0.0f;
    // A free step under the first peak, after the tails in the solution.
    bool freeStep = false;
    std::array<std::array<double, kMaxGrowingPeaks>, kMaxRegionChannels> tailBasis{};
    std::array<float, kMaxRegionChannels> residuals{};  // data minus fit
    // The step continuum's running integral of the peaks per region channel
    // (-1 to +1), and whether the current solution was found with it.
    std::array<double, kMaxRegionChannels> stepBasis{};
    bool stepSolved = false;
    float goodnessOfFit = 0.0f;  // reduced chi-square of the last first-pass solution
    float largestSignificance = 0.0f;

    float leftLevel = 0.0f;  // background counts per channel beside the region
    float rightLevel = 0.0f;
    float stepMeasure = 0.0f;
    // Both background windows lie on a straight line: the continuum choice
    // may stay linear.
    bool linearAdequate = false;

    int candidateChannel = 0;  // a new peak found in the residuals
    float candidateSignificance = 0.0f;
    // The Currie limit of the peak last examined for removal, counts; a
    // region that computes none keeps the one before for its report line.
    float criticalLimit = 0.0f;

    bool widthLimitReached = false;  // the width fit stopped at its bound
    bool doubleWidth511 = false;

    // Solutions made since the caller last reset the count, and the most it
    // allows (0: no limit). Past the allowance SolveRegion refuses, so that a
    // fit that does not converge ends however its loops are nested.
    int solveCount = 0;
    int solveLimit = 0;
    bool solveAllowanceSpent() const { return solveLimit > 0 && solveCount >= solveLimit; }

    int channelCount() const { return endChannel - startChannel + 1; }
};

}  // namespace corvalites
