/*
 * Re-fits the energy calibration from peaks found at the reference energies kept in the detector
 * calibration record. The steps run in a fixed order, because each one depends on the shared
 * workspace state set by the one before it. PrepareAutoCalibration makes sure peaks exist,
 * CollectAutoCalibrationPoints fills ws.calibrationState.points, FitAutoCalibration solves and
 * stores the coefficients, and the report and EndAutoCalibration close the run. The interactive
 * session calls these same steps; AutoRecalibrate runs them without a user, takes a snapshot first
 * and saves the calibration file.
 */
#include "analysis/calibration/auto_calibration.h"

#include <algorithm>
#include <memory>

#include "analysis/calibration/unattended_calibration.h"
#include "analysis/peak_search_command.h"
#include "calibration/auto_calibration_report.h"
#include "calibration/calibration_check.h"
#include "calibration/calibration_file.h"
#include "calibration/calibration_text_file.h"
#include "calibration/energy_calibration.h"
#include "calibration/energy_fit.h"
#include "peaks/peak_list_edit.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

constexpr int kReferenceRoom = 25;

// A count that is zero, negative or not a number gives 0; other counts are truncated and capped at
// kReferenceRoom, so 12.7 gives 12 and 40 gives 25.
int ReferenceCount(const DetectorCalibration& cal) {
    if (!(cal.energyPointCount > 0.0f)) return 0;
    return std::min(static_cast<int>(std::min(cal.energyPointCount, 25.0f)), kReferenceRoom);
}

}  // namespace

bool PrepareAutoCalibration(Workspace& ws) {
    if (ws.params.UseSpecEnergyCal != 0) {
        ws.prompt.Tell(
            "Cannot perform Auto-Calibration if the Spectrum file Energy Calibration is being "
            "used");
        return false;
    }
    if (!(ws.spectrum.calibration.energyTerms >= 2.0f)) {
        ws.prompt.Tell("There is no Energy Calibration yet");
        return false;
    }
    // Peaks that already exist are used as they are, and no search is made.
    if (ws.peaks.count > 0) return true;
    // Only the clear peaks are wanted: a raised discriminator, lowered once
    // when it leaves fewer peaks than there are reference energies. The
    // discriminator is put back directly: reloading the defaults would also
    // reload the calibration being re-fitted.
    float& discriminator = ws.params.SearchDiscrim;
    const float normal = discriminator;
    // For example, a discriminator of 3 searches at 15, then at 7.5 when that finds too few peaks,
    // and ends back at 3.
    discriminator = 5.0f * normal;
    (void)PeakSearch(ws);
    if (!ws.stop.Requested() && ws.peaks.count < ReferenceCount(ws.spectrum.calibration)) {
        discriminator = 2.5f * normal;
        (void)PeakSearch(ws);
    }
    discriminator = normal;
    return !ws.stop.Requested();
}

int CollectAutoCalibrationPoints(Workspace& ws) {
    const DetectorCalibration& cal = ws.spectrum.calibration;
    CalibrationPoints& list = ws.calibrationState.points;
    list.points.fill(CalibrationPoint{});
    list.count = 0;
    // The previous term count is kept only when the record has at least three energy terms;
    // otherwise the fit is first order.
    list.termCount = cal.energyTerms >= 3.0f ? 3 : 2;
    list.calibrated = false;
    list.energyMode = true;
    const int references = ReferenceCount(cal);
    for (int i = 0; i < references; ++i) {
        const float energy = cal.energyPoints[static_cast<std::size_t>(i)];
        // A reference energy that is zero or negative is skipped, so it takes up no point.
        if (!(energy > 0.0f)) continue;
        const int peak = FindPeakNearEnergy(ws, energy);
        if (peak == 0) continue;
        CalibrationPoint& point = list.points[static_cast<std::size_t>(list.count++)];
        point.channel = ws.peaks[peak].centroid;
        point.energy = energy;
        // The energy the present calibration gives the centroid is kept beside the reference
        // energy, so the report can show how far the calibration has moved.
        point.previousEnergy = ChannelToEnergy(cal, point.channel);
        point.weight = 1.0f;
        point.peakIndex = peak;
    }
    if (list.count == 0) {
        ws.prompt.Tell("No matching Peaks were found");
        ws.status.Show("Could not re-calibrate");
        return 0;
    }
    ws.status.Show("Select a 1st or 2nd order Calibration function");
    // Fewer than three points cannot carry a second-order term, so the fit is dropped to a line.
    if (list.count < 3) list.termCount = 2;
    return list.count;
}

bool FitAutoCalibration(Workspace& ws, bool secondOrder) {
    CalibrationPoints& list = ws.calibrationState.points;
    list.termCount = secondOrder ? 3 : 2;
    list.energyMode = true;
    list.calibrated = false;
    auto work = std::make_unique<SolverWork>();
    if (!PolynomialLeastSquares(list, *work, &ws.prompt)) return false;

    DetectorCalibration fitted = ws.spectrum.calibration;
    fitted.energyTerms = static_cast<float>(list.termCount);
    // All coefficients are cleared before the fit is copied in, so a first-order fit never keeps
    // the old quadratic term.
    fitted.energyCoeff = {};
    for (int j = 0; j < list.termCount; ++j)
        fitted.energyCoeff[static_cast<std::size_t>(j)] = static_cast<float>(work->solution[j]);
    // The fit is built on a copy of the record, so if the solver fails, the stored calibration is
    // left untouched.
    return StoreFittedEnergyCalibration(ws, fitted);
}

bool WriteAutoCalibrationReport(Workspace& ws, bool success) {
    const int detector = ws.spectrum.info.DetNum;
    return WriteCalibrationText(
        ws, ws.workingDir / AutoCalibrationReportName(detector),
        AutoCalibrationReportText(ws.calibrationState.points, ws.spectrum.calibration, detector,
                                  ws.spectrum.fileName, success, ws.Now()));
}

void EndAutoCalibration(Workspace& ws) {
    ws.calibrationState.points.energyMode = false;
    ws.energyReCalibrating = false;
}

int AutoRecalibrate(Workspace& ws) {
    // The snapshot is taken before any state changes, so the calibration can be put back after a
    // failure at any later step.
    const CalibrationSnapshot before(ws);
    ws.calibrationState.points.energyMode = true;
    ws.energyReCalibrating = true;
    CalibrationPoints& list = ws.calibrationState.points;
    list.count = 0;
    list.calibrated = false;
    int result = 0;
    if (PrepareAutoCalibration(ws)) {
        const int points = CollectAutoCalibrationPoints(ws);
        // More than two points asks for a second-order fit; with exactly two the fit is a line.
        if (points > 0 && FitAutoCalibration(ws, points > 2)) result = 1;
    }
    // A fit that succeeds still counts as a failure when the detector calibration file is not
    // saved, and then the snapshot is restored.
    if (result == 1) result = SaveDetectorCalibration(ws, false) == 1 ? 1 : 0;
    if (result != 1) {
        ws.prompt.Tell(kNotCompletedMessage);
        before.Restore(ws);
    }
    (void)WriteAutoCalibrationReport(ws, result == 1);
    EndAutoCalibration(ws);
    return result;
}

}  // namespace corvalites
