#pragma once
// The working list of calibration points shared by the energy, shape and
// efficiency calibrations and the auto re-calibration, and the weighted
// polynomial least-squares fit they all use.

#include <array>
#include <cstdint>

#include "numeric/invert_matrix.h"

namespace corvalites {

class MessagePrompt;

inline constexpr int kMaxCalibrationPoints = 100;
// Told when fewer than two points can be fitted, by every calibration.
inline constexpr const char* kNeedTwoPeaksMessage = "Need at least 2 Peaks for Calibration";
// Term count of the square-root form: two terms in the square root of energy.
inline constexpr int kSquareRootTerms = -3;

struct CalibrationPoint {
    float channel = 0.0f;  // peak centroid
    float energy = 0.0f;   // keV; 0 = not yet entered
    // 1.0 for energy points, the peak area for shape points, the relative
    // uncertainty of the measured efficiency for efficiency points.
    float weight = 1.0f;
    float value = 0.0f;  // the quantity fitted against energy
    float width = 0.0f;
    float lowTail = 0.0f;
    float highTail = 0.0f;
    float widthFactor = 0.0f;
    std::int32_t peakIndex = 0;  // 1-based index into the peak list; 0 = no peak
    // The auto re-calibration: the peak's energy under the calibration in
    // force before it, for its report.
    float previousEnergy = 0.0f;
};

struct CalibrationPoints {
    std::array<CalibrationPoint, kMaxCalibrationPoints> points{};
    int count = 0;
    // Number of polynomial terms of the fit in progress: 2 first order, 3
    // second order; kSquareRootTerms selects the square-root form.
    int termCount = 2;
    bool calibrated = false;          // the fit of the current list succeeded
    bool energyMode = false;          // fit channel (x) to energy (y)
    bool energyListModified = false;  // energies edited since the list was read or saved
};

// Fits y = a0 + a1 x + ... with termCount terms and the points' weights. In
// energy mode x is the channel and y the energy; otherwise x is the energy (its
// square root for the square-root form) and y the value. A point takes part
// when its x and y are finite and not 0 (the square-root form also needs an
// energy above 0), the first point included. With fewer than
// three such points a polynomial request drops to two terms (termCount is
// lowered). On success work.solution holds the coefficients and work.inverse
// the inverse normal matrix (the coefficients' covariance when the weights are
// inverse variances). Fewer than two points shows "Need at least 2 Peaks for
// Calibration" (when a prompt is given); a singular system fails as well.
[[nodiscard]] bool PolynomialLeastSquares(CalibrationPoints& list, SolverWork& work,
                                          MessagePrompt* prompt);

}  // namespace corvalites
