#pragma once
// The region being fitted: which peaks and channels, the continuum, the
// per-peak shape values, the linear solution with its covariance, and the
// bookkeeping the fitting driver carries from region to region. One instance
// per workspace; the region model and the fitting driver work on it.

#include <array>

#include "numeric/invert_matrix.h"

namespace corvalites {

inline constexpr int kMaxRegionPeaks = 20;
inline constexpr int kMaxGrowingPeaks = 25;  // considered before trimming
inline constexpr int kMaxRegionChannels = 300;
inline constexpr int kMaxAuxiliaryPeaks = 100;

// One entry of the auxiliary peaks file.
struct AuxiliaryPeak {
    float energy = 0.0f;       // keV
    float widthFactor = 1.0f;  // multiplies the calibration width near the energy
    // Above 0: the energy of a peak to insert when the named peak is found;
    // negative: the region of a peak at the energy takes the step continuum.
    float third = -1.0f;
};

struct FitRegion {
    using Row = SolverWork::Row;

    int firstPeak = 0;
    int peakCount = 0;
    int lastPeak = 0;
    int startChannel = 0;
    int endChannel = 0;   // endChannel - startChannel <= 299
    float centre = 0.0f;  // (start + end) * 0.5; the polynomial runs in channel - centre
    // The Peak Search Start Channel, lowered to the first fitted peak's
    // centroid - 3 widths when that is lower.
    float searchLowLimit = 0.0f;

    int continuumTerms = 2;       // 2 linear, 3 quadratic
    bool stepContinuum = false;   // two terms: a constant and a step
    bool stepLike = false;        // the background differs markedly across the region
    bool continuumFixed = false;  // chosen by the user or a stored code
    bool userRegion = false;      // limits set by Set Region Width
    bool peakLimitsSet = false;   // by Set Peak Limits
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
    float criticalLimit = 0.0f;  // Currie limit of the peak last examined, counts

    int previousFirst = 0;  // the region fitted last
    int previousCount = 0;
    // The continuum terms of the last accepted fit and the centroid of its
    // first peak: a strong single peak last fitted curved is iterated before
    // the continuum choice solves it again.
    int acceptedTerms = 0;
    float acceptedCentroid = -1.0f;
    int candidateChannel = 0;  // a new peak found in the residuals
    float candidateSignificance = 0.0f;

    std::array<AuxiliaryPeak, kMaxAuxiliaryPeaks> auxiliary{};
    int auxiliaryCount = 0;

    bool widthLimitReached = false;  // for the "!" legend of the fitting report
    bool doubleWidth511 = false;
    bool peakRemoved = false;
    bool peakAdded = false;
    bool searchDone = false;
    bool peaksFitted = false;

    int channelCount() const { return endChannel - startChannel + 1; }
};

}  // namespace corvalites
