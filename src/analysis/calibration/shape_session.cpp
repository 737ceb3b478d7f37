/*
 * Keeps the state behind the Peak Shape Calibration dialogue, working directly on
 * ws.calibrationState.points. Opening resets points and forms, applies the calibration's fitting
 * options, then loads points from a chosen list or from every peak. The commands fit points,
 * change the shown function's form, and add, delete or renumber points as the peak list changes.
 * Most edits recalibrate only once a calibration already exists. Close asks about saving a
 * modified list, writes the report when calibrated and restores the options; the destructor
 * restores them too when the window goes without OK or Cancel.
 */
#include "analysis/calibration/shape_session.h"

#include <algorithm>

#include "calibration/calibration_file.h"
#include "calibration/current_calibration.h"
#include "calibration/shape_list_file.h"
#include "calibration/shape_report.h"
#include "numeric/report_format.h"
#include "numeric/text_numbers.h"
#include "peaks/peak_near_cursor.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

constexpr const char* kChooseFunction = "Select a 1st or 2nd order Calibration function";

// A box's number ("%f"); what is not a finite number counts as not above 0.
float BoxNumber(const std::string& text) {
    // An empty or unreadable box gives 0, which ManualEntry then replaces with a default.
    const auto value = NumberAt(text, 0);
    return value ? static_cast<float>(*value) : 0.0f;
}

}  // namespace

ShapeCalibrationSession::~ShapeCalibrationSession() {
    // After Close this Restore does nothing, and the width factor is reset only when Close has not
    // already done so.
    options_.Restore(ws_.params);
    if (open_) ws_.calibrationState.regionWidthFactor.reset();
}

void ShapeCalibrationSession::Reset() {
    // Reset leaves options_ alone; they are applied separately in OpenWith.
    ClearShapePoints(ws_);
    forms_ = ShapeForms{};
    shown_ = ShapeFunction::Width;
    selection_ = -1;
    listModified_ = false;
}

void ShapeCalibrationSession::SetStatus(const std::string& text) {
    status_ = text;
    ws_.status.Show(text);
}

void ShapeCalibrationSession::Open() {
    SetStatus("Select 'Cancel' to use all the peaks found in the spectrum");
    std::optional<std::filesystem::path> list;
    // With no dialogue service the list stays empty and every peak is used.
    if (ws_.dialogs)
        list = ws_.dialogs->ChooseOpenFile("Select the required Energy List file", kShapeListFilter,
                                           ws_.workingDir, "*.shp");
    OpenWith(list);
}

void ShapeCalibrationSession::OpenWith(const std::optional<std::filesystem::path>& list) {
    Reset();
    // A repeated OpenWith keeps the options saved the first time, because Apply saves only once
    // until Restore.
    options_.Apply(ws_.params);
    open_ = true;
    if (list)
        ShapePointsFromList(ws_, *list);
    else
        ShapePointsFromPeaks(ws_);
    selection_ = ws_.calibrationState.points.count > 0 ? 0 : -1;
    SetStatus("Select 'Fit all' to proceed with the Calibration");
}

std::vector<std::string> ShapeCalibrationSession::Lines() const {
    std::vector<std::string> lines;
    const CalibrationPoints& points = ws_.calibrationState.points;
    for (int i = 0; i < std::min(points.count, kMaxCalibrationPoints); ++i)
        lines.push_back(ShapePointLine(points.points[i]));
    return lines;
}

bool ShapeCalibrationSession::firstOrderTicked() const {
    const int form = forms_.of(shown_);
    // The square-root width form also ticks first order, since it replaces the straight line.
    return form == 2 || form == kSquareRootTerms;
}

bool ShapeCalibrationSession::secondOrderTicked() const {
    return forms_.of(shown_) == 3;
}

bool ShapeCalibrationSession::squareRootTicked() const {
    return shown_ == ShapeFunction::Width && forms_.width == kSquareRootTerms;
}

bool ShapeCalibrationSession::calibrated() const {
    return ws_.calibrationState.points.calibrated;
}

std::string ShapeCalibrationSession::GoodnessText() const {
    std::string text = "Goodness of Fit - ";
    if (!calibrated()) return text;
    // Without a goodness value the text keeps only its prefix.
    if (const auto rms = ShapeGoodnessOfFit(ws_, shown_))
        text += TwoDigitExponents(Formatted("%11.3e", *rms));
    return text;
}

ShapeCalibrationSession::PointBoxes ShapeCalibrationSession::SelectedBoxes() const {
    const CalibrationPoints& points = ws_.calibrationState.points;
    // An out-of-range selection gives four blank boxes.
    if (selection_ < 0 || selection_ >= points.count) return {};
    const CalibrationPoint& p = points.points[selection_];
    if (!ShapePointFitted(p)) return {};
    return {Formatted("%.1f", p.energy), Formatted("%5.3f", p.width), Formatted("%5.3f", p.lowTail),
            Formatted("%5.3f", p.highTail)};
}

void ShapeCalibrationSession::Select(int point) {
    // Indices outside the list are ignored and the selection stays as it was.
    if (point >= 0 && point < ws_.calibrationState.points.count) selection_ = point;
}

bool ShapeCalibrationSession::AllFitted() const {
    const CalibrationPoints& points = ws_.calibrationState.points;
    for (int i = 0; i < std::min(points.count, kMaxCalibrationPoints); ++i)
        if (!ShapePointFitted(points.points[i])) return false;
    // An empty list does not count as all fitted, so AfterPointFit never calibrates with no
    // points.
    return points.count > 0;
}

void ShapeCalibrationSession::Recalibrate() {
    (void)CalibrateShape(ws_, forms_);
}

void ShapeCalibrationSession::ShowFunction(ShapeFunction f) {
    // The high tail can be shown only while high tailing is on.
    if (f == ShapeFunction::HighTail && !forms_.highTailing) return;
    shown_ = f;
    SetStatus(kChooseFunction);
}

void ShapeCalibrationSession::CalibrateWithForm(int form) {
    // of() gives the form of the shown function by reference, so this changes only that function's
    // order.
    forms_.of(shown_) = form;
    Recalibrate();
    SetStatus(shown_ == ShapeFunction::Width ? "Check the Tailing Calibration"
                                             : "Select  'OK'  to complete the Calibration routine");
}

void ShapeCalibrationSession::FirstOrder() {
    CalibrateWithForm(2);
}

void ShapeCalibrationSession::SecondOrder() {
    CalibrateWithForm(3);
}

void ShapeCalibrationSession::SquareRootWidth(bool on) {
    // The square-root form applies only to the width; off returns it to first order (2 terms).
    if (shown_ != ShapeFunction::Width) return;
    CalibrateWithForm(on ? kSquareRootTerms : 2);
}

void ShapeCalibrationSession::HighTailing(bool on) {
    forms_.highTailing = on;
    if (!on) {
        // Without a high-tail calibration HighTailAt falls back to 10 widths.
        ws_.spectrum.calibration.highTailTerms = 0.0f;
        NoteCalibrationChanged(ws_, CalibrationBlock::Shape);
        if (shown_ == ShapeFunction::HighTail) shown_ = ShapeFunction::Width;
    }
    // The starting high tail differs with the switch: every point is refitted.
    (void)FitAllShapePoints(ws_, forms_);
}

void ShapeCalibrationSession::FitAll() {
    (void)FitAllShapePoints(ws_, forms_);
    SetStatus(kChooseFunction);
}

void ShapeCalibrationSession::AfterPointFit(int stored) {
    // A negative index means the fit stored nothing, so the selection stays.
    if (stored >= 0) selection_ = stored;
    if (AllFitted()) Recalibrate();
}

void ShapeCalibrationSession::FitNext() {
    const CalibrationPoints& points = ws_.calibrationState.points;
    if (points.count == 0) return;
    if (selection_ < 0) selection_ = 0;
    // The selection moves on only from a fitted point that has a successor: with 3 points and the
    // last one fitted, the last point is refitted.
    if (ShapePointFitted(points.points[selection_]) && selection_ + 1 < points.count) ++selection_;
    AfterPointFit(FitShapePoint(ws_, selection_, forms_.highTailing));
}

void ShapeCalibrationSession::RefitPeak() {
    if (selection_ < 0 || selection_ >= ws_.calibrationState.points.count) return;
    AfterPointFit(FitShapePoint(ws_, selection_, forms_.highTailing));
}

void ShapeCalibrationSession::ManualEntry(const std::string& width, const std::string& lowTail,
                                          const std::string& highTail) {
    if (selection_ < 0 || selection_ >= ws_.calibrationState.points.count) return;
    ShapeStart start{BoxNumber(width), BoxNumber(lowTail), BoxNumber(highTail)};
    if (!(start.width > 0.0f)) start.width = 1.0f;
    // Blank tails default to ten widths: a width box of "2.5" and blank tails start both tails at
    // 25.
    if (!(start.lowTail > 0.0f)) start.lowTail = 10.0f * start.width;
    if (!(start.highTail > 0.0f)) start.highTail = 10.0f * start.width;
    const int stored = FitShapePoint(ws_, selection_, forms_.highTailing, &start);
    if (stored >= 0) selection_ = stored;
    // Unlike AfterPointFit, a manual entry recalibrates only an existing calibration instead of
    // waiting for every point to be fitted.
    if (calibrated()) Recalibrate();
}

void ShapeCalibrationSession::RemovePoint(int point) {
    CalibrationPoints& points = ws_.calibrationState.points;
    // Callers pass an index below count. Later points shift down one place and the last slot is
    // cleared, so the list stays packed.
    for (int i = point; i + 1 < points.count; ++i) points.points[i] = points.points[i + 1];
    points.points[points.count - 1] = CalibrationPoint{};
    --points.count;
    // The selection is clamped, falling to -1 when the last point goes.
    if (selection_ >= points.count) selection_ = points.count - 1;
    listModified_ = true;
}

void ShapeCalibrationSession::DeletePoint() {
    const CalibrationPoints& points = ws_.calibrationState.points;
    if (selection_ < 0 || selection_ >= points.count) return;
    RemovePoint(selection_);
    if (calibrated()) Recalibrate();
}

void ShapeCalibrationSession::DeleteAll() {
    // The default answer is No, so the whole list is cleared only when the user answers Yes.
    if (!ws_.prompt.AskYes("Are you sure you want to delete all the points ?",
                           "Confirmation Required", kAnswerNo))
        return;
    Reset();
    SetStatus("Double Click on the required Peaks in the Spectrum");
}

void ShapeCalibrationSession::AddPeak(int cursorChannel) {
    const int peak = PeakNearCursor(ws_.peaks, cursorChannel);
    if (peak == 0) {
        ws_.prompt.Tell("There is no Peak near the cursor", "A Peak should be inserted");
        return;
    }
    CalibrationPoints& points = ws_.calibrationState.points;
    // A peak may stand in the list only once, checked by its peak index.
    for (int i = 0; i < points.count; ++i)
        if (points.points[i].peakIndex == peak) {
            ws_.prompt.Tell("This Peak is already in the list", "Index to the required Peak");
            return;
        }
    if (points.count >= kMaxCalibrationPoints) {
        ws_.prompt.Tell("Warning, can only use 100 points");
        return;
    }
    const float centroid = ws_.peaks[peak].centroid;
    int at = 0;
    while (at < points.count && points.points[at].channel <= centroid) ++at;
    for (int i = points.count; i > at; --i) points.points[i] = points.points[i - 1];
    points.points[at] = UnfittedShapePoint(peak, ChannelToEnergy(ws_, centroid), centroid);
    ++points.count;
    // The new point is unfitted, so the calibration is marked stale.
    points.calibrated = false;
    selection_ = at;
    listModified_ = true;
}

void ShapeCalibrationSession::PeakDeleted(int peak) {
    CalibrationPoints& points = ws_.calibrationState.points;
    bool removed = false;
    // Walking backwards keeps RemovePoint's shifting from skipping the point that moves into slot
    // i.
    for (int i = points.count - 1; i >= 0; --i)
        if (points.points[i].peakIndex == peak) {
            RemovePoint(i);
            removed = true;
        }
    // List files need not be in channel order: every point above the
    // deleted peak is renumbered, wherever it stands.
    for (int i = 0; i < points.count; ++i)
        if (points.points[i].peakIndex > peak) --points.points[i].peakIndex;
    if (removed && calibrated()) Recalibrate();
}

void ShapeCalibrationSession::PeakInserted(int peak) {
    CalibrationPoints& points = ws_.calibrationState.points;
    // The inserted peak takes index `peak`, so every point at or above it moves up by one.
    for (int i = 0; i < points.count; ++i)
        if (points.points[i].peakIndex >= peak) ++points.points[i].peakIndex;
}

void ShapeCalibrationSession::RegionRefitted(const std::vector<FittedShape>& shapes) {
    // The shapes are stored against the points starting from 0; a negative result means nothing
    // was stored and no recalibration follows.
    if (StoreFittedShapes(ws_.calibrationState.points, 0, shapes) >= 0 && calibrated())
        Recalibrate();
}

bool ShapeCalibrationSession::SaveList() {
    if (!ws_.dialogs) return false;
    auto path = ws_.dialogs->ChooseSaveFile("Save Peak Shape List File", kShapeListFilter,
                                            ws_.workingDir, "");
    if (!path) return false;
    // The extension is added only to a name with no dot in it.
    if (path->filename().string().find('.') == std::string::npos) *path += kShapeListExtension;
    std::vector<float> energies;
    const CalibrationPoints& points = ws_.calibrationState.points;
    for (int i = 0; i < points.count; ++i) energies.push_back(points.points[i].energy);
    if (WriteShapeList(*path, energies)) {
        listModified_ = false;
        return true;
    }
    // The unwritten path is recorded in the workspace before the error is shown.
    ws_.unwrittenFiles.push_back(*path);
    ws_.prompt.Tell("Could not write " + path->string(), "", kOk | kIconError);
    return false;
}

bool ShapeCalibrationSession::Close() {
    if (listModified_) {
        const int answer =
            ws_.prompt.Ask("Save changes to the Energy List File?",
                           "The Energy List has been modified", kYesNoCancel, kAnswerYes);
        // Cancel keeps the dialogue open and the list unsaved.
        if (answer == kAnswerCancel) return false;
        // A save that is cancelled or fails keeps the dialogue, so that the
        // list is not lost unasked.
        if (answer == kAnswerYes && !SaveList()) return false;
    }
    if (calibrated()) {
        SetStatus("Peak Shape Calibration completed");
        WriteShapeReport(ws_, forms_, true);
    } else {
        SetStatus("Peak Shape Calibration was abandoned");
    }
    options_.Restore(ws_.params);
    ws_.calibrationState.regionWidthFactor.reset();
    // With open_ false the destructor does not reset the width factor again.
    open_ = false;
    return true;
}

bool ShapeCalibrationSession::Ok() {
    // OK before a calibration exists only tries to calibrate and keeps the dialogue open, so the
    // next OK closes it once that succeeded.
    if (!calibrated()) {
        Recalibrate();
        return false;
    }
    return Close();
}

bool ShapeCalibrationSession::Cancel() {
    return Close();
}

}  // namespace corvalites
