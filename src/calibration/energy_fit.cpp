/*
 * Fits the working calibration points to a first or second order energy polynomial and stores the
 * result as the current record's energy block. FitEnergyCalibration solves the list with
 * PolynomialLeastSquares and fills a copy of the record with the coefficients and up to 25
 * energies. StoreFittedEnergyCalibration then stamps that copy with the time and checks it with
 * EnergyCalibrationProblem. Only after that check does it replace ws.spectrum.calibration.
 */
#include "calibration/energy_fit.h"

#include <algorithm>
#include <memory>

#include "calibration/calibration_check.h"
#include "calibration/calibration_file.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

constexpr int kRecordedEnergies = 25;

}  // namespace

bool FitEnergyCalibration(Workspace& ws, bool secondOrder) {
    CalibrationPoints& list = ws.calibrationState.points;
    const int count = std::clamp(list.count, 0, kMaxCalibrationPoints);
    if (count < 2) return false;
    // Second order needs a third point: with exactly two, asking for second order still gives a
    // straight line.
    list.termCount = secondOrder && count > 2 ? 3 : 2;
    list.energyMode = true;
    // Every point is given equal weight, overwriting whatever weight an earlier fit left.
    for (int i = 0; i < count; ++i) list.points[static_cast<std::size_t>(i)].weight = 1.0f;

    auto work = std::make_unique<SolverWork>();
    if (!PolynomialLeastSquares(list, *work, &ws.prompt)) return false;

    DetectorCalibration fitted = ws.spectrum.calibration;
    fitted.energyTerms = static_cast<float>(list.termCount);
    // Cleared so that a first-order fit carries no quadratic coefficient over from the previous
    // record.
    fitted.energyCoeff = {};
    for (int j = 0; j < list.termCount; ++j)
        fitted.energyCoeff[static_cast<std::size_t>(j)] = static_cast<float>(work->solution[j]);
    fitted.energyPoints = {};
    const int recorded = std::min(count, kRecordedEnergies);
    for (int i = 0; i < recorded; ++i)
        fitted.energyPoints[static_cast<std::size_t>(i)] =
            list.points[static_cast<std::size_t>(i)].energy;
    fitted.energyPointCount = static_cast<float>(recorded);
    return StoreFittedEnergyCalibration(ws, fitted);
}

bool StoreFittedEnergyCalibration(Workspace& ws, DetectorCalibration fitted) {
    const std::time_t now = ws.Now();
    fitted.energyDate = DateOf(now);
    fitted.energyTime = TimeOf(now);
    // A fit through wrongly paired points can run backwards; the analysis
    // would refuse such a record, so it is not stored.
    if (const auto problem = EnergyCalibrationProblem(fitted, ws.spectrum.info.NumChannels)) {
        ws.prompt.Tell("The fitted Energy Calibration cannot be used: " + *problem,
                       "Could not Calibrate");
        return false;
    }
    ws.spectrum.calibration = fitted;
    NoteCalibrationChanged(ws, CalibrationBlock::Energy);
    ws.calibrationState.points.calibrated = true;
    return true;
}

}  // namespace corvalites
