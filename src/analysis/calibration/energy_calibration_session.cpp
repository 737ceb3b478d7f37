/*
 * Drives the energy calibration dialogue over the workspace's calibration points, pairing each
 * peak channel with an energy the user types. The selection, the typed text and the status are
 * held here. Open loads the list and closes at once when coefficients were read instead of
 * energies. The user selects points and types energies, each entry advancing the selection. They
 * can also add peaks near the cursor in channel order, delete energies, channels or whole points,
 * and fit first or second order; every change clears calibrated. Peak insertions and removals made
 * elsewhere must be passed to PeakInsertedAt and PeakRemovedAt so point peak indices stay aligned.
 */
#include "analysis/calibration/energy_calibration_session.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "analysis/calibration/energy_list_commands.h"
#include "analysis/calibration/energy_opening.h"
#include "analysis/calibration/energy_report_writer.h"
#include "calibration/energy_fit.h"
#include "calibration/energy_point_lines.h"
#include "numeric/report_format.h"
#include "numeric/text_numbers.h"
#include "peaks/peak_near_cursor.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

CalibrationPoints& PointsOf(Workspace& ws) {
    return ws.calibrationState.points;
}

int CountOf(const CalibrationPoints& list) {
    // The stored count is clamped to 0..kMaxCalibrationPoints, so every index loop stays inside
    // the points array.
    return std::clamp(list.count, 0, kMaxCalibrationPoints);
}

}  // namespace

void EnergyCalibrationSession::Open() {
    open_ = true;
    secondOrder_ = false;
    selection_ = -1;
    energyText_.clear();
    energyTyped_ = false;
    status_.clear();
    const EnergyOpening opening = OpenEnergyCalibration(ws_, false);
    // A coefficient read leaves no list to edit here, so Close runs at once and writes the report.
    if (opening.list == EnergyListRead::Coefficients) {
        Close();
        return;
    }
    if (opening.manual) SetStatus("Enter the energies of the peaks listed");
    if (CountOf(PointsOf(ws_)) > 0) Select(0);
    // When already calibrated, this status replaces the manual-entry one.
    if (PointsOf(ws_).calibrated) SetStatus("Select a 1st or 2nd order Calibration function");
}

std::vector<std::string> EnergyCalibrationSession::lines() const {
    return EnergyPointLines(ws_.calibrationState.points, ws_.spectrum.calibration);
}

std::string EnergyCalibrationSession::goodnessText() const {
    return EnergyGoodnessText(ws_.calibrationState.points, ws_.spectrum.calibration);
}

std::optional<float> EnergyCalibrationSession::markedEnergy() const {
    const CalibrationPoints& list = ws_.calibrationState.points;
    // An energy is marked only when a fit exists and the selection is valid.
    if (!list.calibrated || selection_ < 0 || selection_ >= CountOf(list)) return std::nullopt;
    return list.points[static_cast<std::size_t>(selection_)].energy;
}

bool EnergyCalibrationSession::deletesEnabled() const {
    return open_ && selection_ >= 0 && selection_ < CountOf(ws_.calibrationState.points);
}

void EnergyCalibrationSession::SetStatus(const std::string& text) {
    status_ = text;
    ws_.status.Show(text);
}

void EnergyCalibrationSession::Select(int index) {
    const CalibrationPoints& list = PointsOf(ws_);
    if (index < 0 || index >= CountOf(list)) return;
    selection_ = index;
    const CalibrationPoint& point = list.points[static_cast<std::size_t>(index)];
    if (point.peakIndex > 0) ws_.peaks.currentPeak = point.peakIndex;
    // Selecting shows the point's energy and clears the typed flag, so Ok will not write the shown
    // text back.
    energyText_ = Formatted("%8.2f", point.energy);
    energyTyped_ = false;
}

void EnergyCalibrationSession::TypeEnergy(const std::string& text) {
    energyText_ = text;
    energyTyped_ = true;
}

void EnergyCalibrationSession::Ok() {
    if (!open_) return;
    // Ok has a fixed priority: first store typed text, then fit with the last chosen order if
    // there is no fit, and otherwise close.
    if (energyTyped_) {
        EnterTypedEnergy();
    } else if (!PointsOf(ws_).calibrated) {
        Fit(secondOrder_);
    } else {
        Close();
    }
}

void EnergyCalibrationSession::Cancel() {
    if (open_) Close();
}

void EnergyCalibrationSession::FirstOrderFit() {
    if (open_) Fit(false);
}

void EnergyCalibrationSession::SecondOrderFit() {
    if (open_) Fit(true);
}

void EnergyCalibrationSession::Fit(bool secondOrder) {
    secondOrder_ = secondOrder;
    if (FitEnergyCalibration(ws_, secondOrder) && PointsOf(ws_).calibrated)
        SetStatus("Select 'OK' to complete the Calibration routine");
}

void EnergyCalibrationSession::EnterTypedEnergy() {
    CalibrationPoints& list = PointsOf(ws_);
    const int count = CountOf(list);
    if (selection_ < 0 || selection_ >= count) return;
    const auto energy = NumberAt(energyText_, 0);
    // The upper bound keeps the float cast below from overflowing.
    if (!energy || *energy < 0.0 || *energy > std::numeric_limits<float>::max()) {
        ws_.prompt.Tell("Type the energy of the peak in keV (a number not below 0)",
                        "Energy Calibration");
        return;
    }
    list.points[static_cast<std::size_t>(selection_)].energy = static_cast<float>(*energy);
    list.energyListModified = true;
    // The stored fit no longer belongs to these energies.
    list.calibrated = false;
    energyText_.clear();
    energyTyped_ = false;
    // Entry moves on to the next point and makes its peak current. After the last point it prompts
    // for a fit instead.
    if (selection_ + 1 < count) {
        ++selection_;
        const int peak = list.points[static_cast<std::size_t>(selection_)].peakIndex;
        if (peak > 0) ws_.peaks.currentPeak = peak;
    } else {
        SetStatus("Select '1st or 2nd Order Fit' to perform the Calibration");
    }
}

void EnergyCalibrationSession::ReadEnergies() {
    if (!open_) return;
    const EnergyListRead read = ReadEnergyList(ws_);
    if (read == EnergyListRead::Coefficients) {
        Close();
    } else if (read == EnergyListRead::Energies) {
        // New energies make the stored fit invalid.
        PointsOf(ws_).calibrated = false;
        Select(0);
    }
}

void EnergyCalibrationSession::DeleteAll() {
    if (!open_ || !ws_.prompt.AskYes("Are you sure you want to delete all the points ?",
                                     "Confirmation Required", kAnswerNo))
        return;
    CalibrationPoints& list = PointsOf(ws_);
    ClearEnergyPoints(list);
    // Energy mode is set so that peaks are picked from the spectrum afterwards.
    list.energyMode = true;
    selection_ = -1;
    energyText_.clear();
    energyTyped_ = false;
    SetStatus("Double Click on the required Peaks in the Spectrum");
}

void EnergyCalibrationSession::DeleteEnergy() {
    Delete(true, false);
}

void EnergyCalibrationSession::DeleteChannel() {
    Delete(false, true);
}

void EnergyCalibrationSession::DeletePoint() {
    Delete(true, true);
}

// Energies only shifts the energy column up and leaves the channels: energies [100,200,300] over
// channels [a,b,c], deleting at 0, give [200,300,0] with the count unchanged. Channels shifts
// channel, weight and peak, clears the last slot whole and shortens the count.
void EnergyCalibrationSession::Delete(bool energies, bool channels) {
    CalibrationPoints& list = PointsOf(ws_);
    const int count = CountOf(list);
    const int s = selection_;
    if (!open_ || s < 0 || s >= count) return;
    auto& p = list.points;
    // A point without a peak has no channel worth keeping.
    if (p[static_cast<std::size_t>(s)].peakIndex == 0) channels = true;
    // Only removing a whole point from a calibrated list refits, with the last order; partial
    // deletions leave the list uncalibrated.
    const bool refit = energies && channels && list.calibrated;
    if (energies) {
        for (int i = s; i + 1 < count; ++i)
            p[static_cast<std::size_t>(i)].energy = p[static_cast<std::size_t>(i + 1)].energy;
        p[static_cast<std::size_t>(count - 1)].energy = 0.0f;
        list.energyListModified = true;
    }
    if (channels) {
        for (int i = s; i + 1 < count; ++i) {
            CalibrationPoint& to = p[static_cast<std::size_t>(i)];
            const CalibrationPoint& from = p[static_cast<std::size_t>(i + 1)];
            to.channel = from.channel;
            to.weight = from.weight;
            to.peakIndex = from.peakIndex;
        }
        p[static_cast<std::size_t>(count - 1)] = CalibrationPoint{};
        list.count = count - 1;
    }
    list.calibrated = false;
    if (refit) (void)FitEnergyCalibration(ws_, secondOrder_);
    const int remaining = CountOf(list);
    selection_ = -1;
    energyText_.clear();
    energyTyped_ = false;
    // The selection stays at the same place, or moves to the new last point.
    if (remaining > 0) Select(std::min(s, remaining - 1));
}

void EnergyCalibrationSession::AddPeak(int cursorChannel, bool peakInserted) {
    if (!open_) return;
    const int peak = PeakNearCursor(ws_.peaks, cursorChannel);
    // Points are renumbered for an inserted peak before its centroid is looked up.
    if (peakInserted && peak > 0) PeakInsertedAt(peak);
    if (peak == 0) {
        ws_.prompt.Tell("There is no Peak near the cursor", "A Peak should be inserted");
        return;
    }
    CalibrationPoints& list = PointsOf(ws_);
    const int count = CountOf(list);
    const float centroid = ws_.peaks[peak].centroid;
    auto& p = list.points;
    for (int i = 0; i < count; ++i) {
        // A duplicate is found by an exact match of the centroid with a stored channel.
        if (p[static_cast<std::size_t>(i)].channel == centroid) {
            ws_.prompt.Tell("This Peak is already in the list", "Index to the required Peak");
            return;
        }
    }
    if (count >= kMaxCalibrationPoints) {
        ws_.prompt.Tell("Warning, can only use 100 points");
        return;
    }
    int at = 0;
    while (at < count && !(p[static_cast<std::size_t>(at)].channel > centroid)) ++at;
    for (int i = count; i > at; --i)
        p[static_cast<std::size_t>(i)] = p[static_cast<std::size_t>(i - 1)];
    CalibrationPoint added;
    added.channel = centroid;
    added.weight = 1.0f;
    added.peakIndex = peak;
    p[static_cast<std::size_t>(at)] = added;
    list.count = count + 1;
    list.calibrated = false;
    Select(at);
}

void EnergyCalibrationSession::CurrentPeakChanged(int peak) {
    const CalibrationPoints& list = PointsOf(ws_);
    // Peak numbers below 1 are ignored, and the first point on the peak is selected.
    if (!open_ || peak < 1) return;
    for (int i = 0; i < CountOf(list); ++i) {
        if (list.points[static_cast<std::size_t>(i)].peakIndex == peak) {
            Select(i);
            return;
        }
    }
}

// Points follow their peaks whatever their order in the list (an energy
// list is not in channel order).
void EnergyCalibrationSession::PeakInsertedAt(int number) {
    CalibrationPoints& list = PointsOf(ws_);
    for (int i = 0; i < CountOf(list); ++i) {
        std::int32_t& peak = list.points[static_cast<std::size_t>(i)].peakIndex;
        // Every point on the inserted number or later moves up one.
        if (peak >= number) ++peak;
    }
}

void EnergyCalibrationSession::PeakRemovedAt(int number) {
    CalibrationPoints& list = PointsOf(ws_);
    for (int i = 0; i < CountOf(list); ++i) {
        CalibrationPoint& point = list.points[static_cast<std::size_t>(i)];
        if (point.peakIndex == number) {
            // Its peak is gone: the point keeps its energy, "Peak not found".
            point.peakIndex = 0;
            point.channel = 0.0f;
            list.calibrated = false;
        } else if (point.peakIndex > number) {
            --point.peakIndex;
        }
    }
}

void EnergyCalibrationSession::Close() {
    CalibrationPoints& list = PointsOf(ws_);
    // A failed save of a modified list keeps the dialogue open, with nothing reported.
    if (list.energyListModified && !SaveEnergyList(ws_)) return;
    const bool calibrated = list.calibrated;
    SetStatus(calibrated ? "Energy Calibration completed" : "Energy Calibration was abandoned");
    (void)WriteEnergyReport(ws_, calibrated);
    list.energyMode = false;
    open_ = false;
}

}  // namespace corvalites
