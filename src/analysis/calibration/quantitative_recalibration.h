#pragma once
// The "Quantitative Auto-Calibration Results" dialogue ("QuanAutCal")
// without its window: the energy calibration refitted from the peaks the
// first pass of Quan with Auto-cal explained well, with a weighted fit the
// user may trim point by point before accepting it.

#include <functional>
#include <string>
#include <vector>

#include "numeric/invert_matrix.h"
#include "workspace/analysis_results.h"

namespace corvalites {

struct Workspace;

inline constexpr const char* kNotEnoughPeaksLine = "There are not enough Peaks for re-calibration";
// The point that holds the offset when every identified peak lies high.
inline constexpr const char* kOffsetPointName = "Offset";
inline constexpr float kOffsetPointEnergyLimit = 300.0f;
inline constexpr float kOffsetPointWeight = 50.0f;

class QuantitativeRecalibrationSession {
  public:
    // Sorts the points by reference energy, adds the "Offset" point at
    // channel 0 (the present offset, weight 50) when the lowest energy lies
    // above 300 keV, and fits.
    QuantitativeRecalibrationSession(Workspace& ws, std::vector<RecalibrationPoint> points);

    // What the window shows.
    bool isOpen() const { return open_; }
    const std::vector<RecalibrationPoint>& points() const { return points_; }
    // One line per point, "%7s %7.2f %7.2f %6.2f" (nuclide, reference
    // energy, fitted energy, fitted minus reference); with fewer than 2
    // points the one line kNotEnoughPeaksLine.
    std::vector<std::string> lines() const;
    int termCount() const { return terms_; }
    bool fitted() const { return fitted_; }
    bool accepted() const { return accepted_; }   // OK took the fit
    int selection() const { return selection_; }  // -1: no point
    // The last fit, energy = c0 + c1 ch (+ c2 ch^2).
    const std::vector<double>& coefficients() const { return coefficients_; }

    // Commands.
    void Select(int index);
    void DeletePoint();  // "&Delete point", also the Delete key in the list
    void ReCalibrate();
    // With at least 2 points and a usable fit: the fit becomes the energy
    // calibration, dated now, and the dialogue closes. Returns whether the
    // calibration was accepted.
    bool Ok();
    void Cancel();  // the calibration stays as it was

  private:
    void Fit();
    double FittedEnergy(float channel) const;

    Workspace& ws_;
    std::vector<RecalibrationPoint> points_;
    std::vector<double> coefficients_;
    int terms_ = 2;
    bool fitted_ = false;
    bool open_ = true;
    bool accepted_ = false;
    int selection_ = -1;
};

// Shows the session to the user until OK or Cancel closes it; empty in
// unattended runs.
using RecalibrationReview = std::function<void(QuantitativeRecalibrationSession&)>;

// The re-calibration between the two passes of Quan with Auto-cal: the
// session over `points`, shown through `review` when there is one, else
// accepted as fitted when it can be. Returns whether the calibration was
// changed.
bool QuantitativeRecalibration(Workspace& ws, const std::vector<RecalibrationPoint>& points,
                               const RecalibrationReview& review);

}  // namespace corvalites
