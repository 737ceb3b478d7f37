/*
 * Holds the state of the auto energy re-calibration dialogue and turns its buttons into calls on
 * the auto_calibration steps. Open sets the workspace flags, collects the points and fits at once.
 * After that, every command refits and the selection follows the changed point list. The points
 * live in ws.calibrationState.points, shared with the report writer. Close clears the shared state
 * again, whether it is reached through Ok or Cancel.
 */
#include "analysis/calibration/auto_calibration_session.h"

#include <algorithm>

#include "analysis/calibration/auto_calibration.h"
#include "calibration/energy_point_lines.h"
#include "numeric/report_format.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

int CountOf(const CalibrationPoints& list) {
    // The count is clamped to the size of the points array, so the loops and indexing below stay
    // inside it even if the stored count is out of range.
    return std::clamp(list.count, 0, kMaxCalibrationPoints);
}

}  // namespace

bool AutoCalibrationSession::Open() {
    selection_ = -1;
    energyText_.clear();
    status_.clear();
    CalibrationPoints& list = ws_.calibrationState.points;
    list.count = 0;
    list.calibrated = false;
    list.energyMode = true;
    // Both flags are set before the peaks are collected, so the search for points uses the
    // auto-calibration state that EndAutoCalibration later clears.
    ws_.energyReCalibrating = true;
    if (!PrepareAutoCalibration(ws_) || CollectAutoCalibrationPoints(ws_) == 0) {
        EndAutoCalibration(ws_);
        return false;
    }
    open_ = true;
    // The order starts as the one CollectAutoCalibrationPoints chose, which is second order only
    // when the record had three terms and at least three points matched.
    secondOrder_ = list.termCount >= 3;
    status_ = "Select a 1st or 2nd order Calibration function";
    (void)Fit(secondOrder_);
    Select(0);
    return true;
}

std::vector<std::string> AutoCalibrationSession::lines() const {
    return EnergyPointLines(ws_.calibrationState.points, ws_.spectrum.calibration);
}

std::string AutoCalibrationSession::goodnessText() const {
    return EnergyGoodnessText(ws_.calibrationState.points, ws_.spectrum.calibration);
}

bool AutoCalibrationSession::calibrated() const {
    return ws_.calibrationState.points.calibrated;
}

void AutoCalibrationSession::SetStatus(const std::string& text) {
    status_ = text;
    ws_.status.Show(text);
}

void AutoCalibrationSession::Select(int index) {
    const CalibrationPoints& list = ws_.calibrationState.points;
    // Does nothing while the dialogue is closed or when the index is outside the points, so a
    // stale index leaves the selection as it was.
    if (!open_ || index < 0 || index >= CountOf(list)) return;
    selection_ = index;
    const CalibrationPoint& point = list.points[static_cast<std::size_t>(index)];
    if (point.peakIndex > 0) ws_.peaks.currentPeak = point.peakIndex;
    energyText_ = Formatted("%8.2f", point.energy);
}

bool AutoCalibrationSession::Fit(bool secondOrder) {
    const bool fitted = FitAutoCalibration(ws_, secondOrder);
    // The order buttons show the order the fit used (two points fit a line).
    secondOrder_ = ws_.calibrationState.points.termCount >= 3;
    return fitted;
}

void AutoCalibrationSession::FirstOrderFit() {
    if (!open_) return;
    (void)Fit(false);
    SetStatus("Select  'OK'  to complete the Calibration routine");
}

void AutoCalibrationSession::SecondOrderFit() {
    if (!open_) return;
    (void)Fit(true);
    SetStatus("Select  'OK'  to complete the Calibration routine");
}

void AutoCalibrationSession::DeletePoint() {
    CalibrationPoints& list = ws_.calibrationState.points;
    const int count = CountOf(list);
    const int s = selection_;
    if (!open_ || s < 0 || s >= count) return;
    // Later points move down one slot, and the freed last slot is reset. For example, with 4
    // points, deleting index 1 moves points 2 and 3 into slots 1 and 2.
    for (int i = s; i + 1 < count; ++i)
        list.points[static_cast<std::size_t>(i)] = list.points[static_cast<std::size_t>(i + 1)];
    list.points[static_cast<std::size_t>(count - 1)] = CalibrationPoint{};
    list.count = count - 1;
    (void)Fit(secondOrder_);
    selection_ = -1;
    energyText_.clear();
    // The same position stays selected, or the new last point when the last one was deleted; with
    // 3 points, deleting index 2 selects index 1. Deleting the only point leaves nothing selected.
    if (list.count > 0) Select(std::min(s, list.count - 1));
}

void AutoCalibrationSession::Ok() {
    if (!open_) return;
    if (!Fit(secondOrder_)) return;
    Close();
}

void AutoCalibrationSession::Cancel() {
    if (open_) Close();
}

// The report depends only on the calibrated flag, so Cancel after a successful fit also writes it.
void AutoCalibrationSession::Close() {
    if (ws_.calibrationState.points.calibrated) {
        (void)WriteAutoCalibrationReport(ws_, true);
        SetStatus("Energy re-calibration completed");
    }
    EndAutoCalibration(ws_);
    open_ = false;
}

}  // namespace corvalites
