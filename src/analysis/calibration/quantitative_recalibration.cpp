/*
 * Refits the energy calibration from a set of peak points, shows each point's residual and commits
 * the result to the spectrum. The constructor sorts the points by energy, may add an offset point,
 * caps their number and fits. Each deletion and each ReCalibrate fits again, and Ok fits once more
 * before checking and storing the coefficients. QuantitativeRecalibration runs one session,
 * through a review callback when one is given, and returns whether it was accepted.
 */
#include "analysis/calibration/quantitative_recalibration.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "calibration/calibration_check.h"
#include "calibration/calibration_file.h"
#include "numeric/report_format.h"
#include "workspace/workspace.h"

namespace corvalites {

QuantitativeRecalibrationSession::QuantitativeRecalibrationSession(
    Workspace& ws, std::vector<RecalibrationPoint> points)
    : ws_(ws), points_(std::move(points)) {
    // The sort is stable, so points of equal energy keep their given order.
    std::stable_sort(points_.begin(), points_.end(),
                     [](const RecalibrationPoint& a, const RecalibrationPoint& b) {
                         return a.energy < b.energy;
                     });
    // Peaks all high up leave the offset to a long extrapolation: the
    // present offset holds it.
    if (!points_.empty() && points_.front().energy > kOffsetPointEnergyLimit)
        points_.insert(points_.begin(),
                       RecalibrationPoint{0.0f, ws_.spectrum.calibration.energyCoeff[0],
                                          kOffsetPointWeight, kOffsetPointName});
    // Because the points are sorted, the cap drops the highest-energy ones.
    if (points_.size() > static_cast<std::size_t>(kMaxCalibrationPoints))
        points_.resize(static_cast<std::size_t>(kMaxCalibrationPoints));
    Fit();
}

// Weighted least squares of energy against channel, the terms as many as
// the points allow (3 with more than 2 points). Sums in double precision: in
// single precision the channel^4 sums of a long spectrum swamp the smaller
// ones.
void QuantitativeRecalibrationSession::Fit() {
    fitted_ = false;
    coefficients_.clear();
    const int count = static_cast<int>(points_.size());
    // Two points give a straight line, and three or more a quadratic; below two nothing is fitted
    // and coefficients_ stays empty.
    terms_ = count > 2 ? 3 : 2;
    if (count < 2) return;
    auto work = std::make_unique<SmallSolverWork>();
    work->Reset(terms_);
    for (const RecalibrationPoint& p : points_) {
        const double c = p.channel;
        const double w = p.weight;
        // !(w > 0) turns away a NaN weight as well as zero and negative ones.
        if (!std::isfinite(c) || !std::isfinite(w) || !std::isfinite(p.energy) || !(w > 0.0))
            continue;
        for (int j = 0; j < terms_; ++j) {
            // These are the normal equations: for two terms the matrix is [[Σw, Σwc], [Σwc, Σwc²]]
            // and the right side is [ΣwE, ΣwEc].
            for (int l = 0; l < terms_; ++l) work->normal[j][l] += w * std::pow(c, j + l);
            work->rhs[j] += w * p.energy * std::pow(c, j);
        }
    }
    if (!InvertMatrix(*work, terms_)) return;
    for (int j = 0; j < terms_; ++j) {
        // A non-finite coefficient leaves fitted_ false, and lines then ignores the partial
        // coefficients.
        if (!std::isfinite(work->solution[j])) return;
        coefficients_.push_back(work->solution[j]);
    }
    fitted_ = true;
}

double QuantitativeRecalibrationSession::FittedEnergy(float channel) const {
    double e = 0.0;
    double power = 1.0;
    for (double c : coefficients_) {
        // A power series in channel: coefficients {1, 0.5} at channel 100 give 1 + 50 = 51.
        e += c * power;
        power *= channel;
    }
    return e;
}

std::vector<std::string> QuantitativeRecalibrationSession::lines() const {
    if (points_.size() < 2) return {kNotEnoughPeaksLine};
    std::vector<std::string> out;
    for (const RecalibrationPoint& p : points_) {
        const double fitted = fitted_ ? FittedEnergy(p.channel) : 0.0;
        // The name is cut to eight characters; unfitted rows show 0 for both the fitted energy and
        // the residual.
        out.push_back(Formatted("%7s %7.2f %7.2f %6.2f", p.nuclide.substr(0, 8).c_str(), p.energy,
                                fitted, fitted_ ? fitted - p.energy : 0.0));
    }
    return out;
}

void QuantitativeRecalibrationSession::Select(int index) {
    if (open_ && index >= 0 && index < static_cast<int>(points_.size())) selection_ = index;
}

void QuantitativeRecalibrationSession::DeletePoint() {
    const int count = static_cast<int>(points_.size());
    if (!open_ || selection_ < 0 || selection_ >= count) return;
    points_.erase(points_.begin() + selection_);
    // The selection keeps its index or falls back to the new last row: deleting row 4 of 5 selects
    // 3, while deleting row 1 keeps 1.
    selection_ = points_.empty() ? -1 : std::min(selection_, count - 2);
    Fit();
}

void QuantitativeRecalibrationSession::ReCalibrate() {
    if (open_) Fit();
}

bool QuantitativeRecalibrationSession::Ok() {
    if (!open_) return false;
    // Fits the current points again so the stored coefficients match the list shown.
    Fit();
    if (points_.size() < 2 || !fitted_) return false;
    DetectorCalibration cal = ws_.spectrum.calibration;
    cal.energyTerms = static_cast<float>(terms_);
    // Zeroed first, so a two-term fit stores 0 as the quadratic coefficient.
    cal.energyCoeff = {};
    for (int j = 0; j < terms_; ++j)
        cal.energyCoeff[static_cast<std::size_t>(j)] = static_cast<float>(coefficients_[j]);
    // A fit that runs backwards would stop every later analysis.
    if (const auto problem = EnergyCalibrationProblem(cal, ws_.spectrum.info.NumChannels)) {
        ws_.prompt.Tell("The fitted Energy Calibration cannot be used: " + *problem,
                        "Could not Calibrate");
        return false;
    }
    const std::time_t now = ws_.Now();
    cal.energyDate = DateOf(now);
    cal.energyTime = TimeOf(now);
    ws_.spectrum.calibration = cal;
    ws_.spectrum.modified = true;
    NoteCalibrationChanged(ws_, CalibrationBlock::Energy);
    open_ = false;
    accepted_ = true;
    return true;
}

void QuantitativeRecalibrationSession::Cancel() {
    open_ = false;
}

bool QuantitativeRecalibration(Workspace& ws, const std::vector<RecalibrationPoint>& points,
                               const RecalibrationReview& review) {
    QuantitativeRecalibrationSession session(ws, points);
    // The review callback drives the session; without one, the fit is accepted directly if Ok
    // succeeds.
    if (review)
        review(session);
    else if (!session.Ok())
        session.Cancel();
    return session.accepted();
}

}  // namespace corvalites
