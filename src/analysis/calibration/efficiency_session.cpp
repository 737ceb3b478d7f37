/*
 * Holds the state the efficiency calibration dialogue shows and carries out its commands against
 * the workspace. Open reads the source and builds the points. Refresh then rewrites the box texts,
 * the point lines and the goodness text from the job and the points list, and records the boxes as
 * shown. BoxesChanged compares against that record, so Ok can tell an edit from a confirmation.
 * Commands that change points or switches go through Recalibrate, which refits only once a fit
 * exists and otherwise just redraws. Finish decides whether the dialogue may close, and may fit,
 * report and save on the way.
 */
#include "analysis/calibration/efficiency_session.h"

#include <cmath>
#include <cstdlib>

#include "analysis/calibration/efficiency_points.h"
#include "analysis/calibration/efficiency_procedure.h"
#include "calibration/calibration_file.h"
#include "calibration/current_calibration.h"
#include "calibration/efficiency_data_file.h"
#include "calibration/efficiency_report.h"
#include "numeric/report_format.h"
#include "numeric/text_numbers.h"
#include "platform/file_io.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

constexpr const char* kCheckGeometryStatus =
    "After checking the Geometry number, select  'OK'  to complete the Calibration routine";

std::string Percent(double fraction) {
    // Non-finite fractions show as 0. At 0.1 percent and above the fixed form is used: 0.0234
    // gives " 2.340". Smaller or negative values take the %8.1e form passed through
    // TwoDigitExponents.
    const double percent = std::isfinite(fraction) ? 100.0 * fraction : 0.0;
    return percent >= 0.1 ? Formatted("%6.3f", percent)
                          : TwoDigitExponents(Formatted("%8.1e", percent));
}

// A whole box read as a number; nullopt when it holds anything else.
std::optional<double> BoxNumber(const std::string& text) {
    const auto tokens = Tokens(text);
    // Exactly one token is accepted, so an empty box or "1 2" is refused.
    if (tokens.size() != 1) return std::nullopt;
    const auto value = WholeWordFloat(tokens[0]);  // the boxes fill float fields
    if (!value) return std::nullopt;
    return *value;
}

std::optional<int> BoxInteger(const std::string& text) {
    const auto value = BoxNumber(text);
    // The value must be whole and within ±1000: "3" gives 3, while "2.5" and "1e4" are refused.
    if (!value || *value != std::floor(*value) || std::fabs(*value) > 1000.0) return std::nullopt;
    return static_cast<int>(*value);
}

}  // namespace

bool EfficiencyCalibrationSession::densityCalibrate() const {
    return ws_.spectrum.calibration.densityCalibrate != 0;
}

bool EfficiencyCalibrationSession::interpolated() const {
    return ws_.spectrum.efficiencyPointsInUse;
}

bool EfficiencyCalibrationSession::Open() {
    closed_ = false;
    // The line count is not checked, so the opening runs even with no source lines; only an
    // unmeasurable spectrum makes Open return false.
    ReadSourceData(ws_, job_);
    const bool measured = StartEfficiencyCalibration(ws_, job_) >= 0;
    linearPlot = true;
    expandPlot = false;
    Refresh();
    return measured;
}

void EfficiencyCalibrationSession::ShowStatus(const std::string& text) {
    statusText_ = text;
    ws_.status.Show(text);
}

void EfficiencyCalibrationSession::Refresh() {
    // The boxes are rewritten from the job, so typed text that was not read is lost. The shown
    // copy taken below is what BoxesChanged compares against.
    geometryBox = Formatted("%d", ws_.spectrum.info.GeomNum);
    crossoverBox = Formatted("%.1f", job_.crossover);
    lowOrderBox = Formatted("%d", job_.lowOrder);
    highOrderBox = Formatted("%d", job_.highOrder);
    weightBox = Formatted("%4.2f", job_.source.standardWeight);
    shownBoxes_ = {geometryBox, crossoverBox, lowOrderBox, highOrderBox, weightBox};

    pointLines_.clear();
    const CalibrationPoints& list = ws_.calibrationState.points;
    // Fitted and difference columns appear only after a polynomial fit; in interpolated mode only
    // the measured values are listed.
    const bool withFit = job_.calibrated && !interpolated();
    double squares = 0.0;
    for (int i = 0; i < list.count; ++i) {
        const CalibrationPoint& p = list.points[i];
        if (!withFit) {
            pointLines_.push_back(Formatted("%6.1f %s", p.energy, Percent(p.value).c_str()));
            continue;
        }
        const double fitted = PolynomialEfficiency(ws_, p.energy, ws_.spectrum.calibration);
        // The difference is a percentage of the measured value, with 0 for a measured value of 0
        // so it never divides by zero.
        const double difference = p.value > 0.0f ? 100.0 * (fitted - p.value) / p.value : 0.0;
        squares += (fitted - p.value) * (fitted - p.value);
        pointLines_.push_back(Formatted("%6.1f %s %s %6.2f", p.energy, Percent(p.value).c_str(),
                                        Percent(fitted).c_str(),
                                        std::isfinite(difference) ? difference : 0.0));
    }
    goodnessText_.clear();
    if (withFit && list.count > 0) {
        // Goodness is the root mean square of the absolute differences, not the percentages:
        // differences 0.001 and 0.003 give sqrt((1e-6+9e-6)/2) ≈ 2.236e-3.
        const double goodness = std::sqrt(squares / list.count);
        goodnessText_ =
            TwoDigitExponents(Formatted("%11.3e", std::isfinite(goodness) ? goodness : 0.0));
    }
    // Keeps the selection inside the list after deletions; an empty list sets it to -1.
    if (selection_ >= list.count) selection_ = list.count - 1;
}

bool EfficiencyCalibrationSession::BoxesChanged() const {
    const std::vector<std::string> now = {geometryBox, crossoverBox, lowOrderBox, highOrderBox,
                                          weightBox};
    return now != shownBoxes_;
}

bool EfficiencyCalibrationSession::ReadBoxes() {
    // The weight is read and checked even in interpolated mode. A refused weight stores nothing,
    // and the crossover and orders are stored only when all three are valid.
    const auto weight = BoxNumber(weightBox);
    if (!weight || *weight < 0.0) {
        ws_.prompt.Tell("The Weight of Std. should be a number not below 0");
        return false;
    }
    job_.source.standardWeight = static_cast<float>(*weight);
    if (interpolated()) return true;
    const auto crossover = BoxNumber(crossoverBox);
    const auto low = BoxInteger(lowOrderBox);
    const auto high = BoxInteger(highOrderBox);
    if (!crossover || *crossover < 0.0) {
        ws_.prompt.Tell("The Cross-over Energy should be a number not below 0");
        return false;
    }
    if (!low || !high) {
        ws_.prompt.Tell("The Orders of Fit should be whole numbers");
        return false;
    }
    job_.crossover = static_cast<float>(*crossover);
    job_.lowOrder = *low;
    job_.highOrder = *high;
    return true;
}

bool EfficiencyCalibrationSession::Calibrate() {
    if (!ReadBoxes()) return false;
    const bool ok = CalibrateEfficiency(ws_, job_) == 1;
    // The view is refreshed whether the fit succeeded or not; CalibrateEfficiency reports success
    // as 1.
    Refresh();
    return ok;
}

void EfficiencyCalibrationSession::Recalibrate() {
    if (job_.calibrated)
        Calibrate();
    else
        Refresh();
}

void EfficiencyCalibrationSession::Select(int index) {
    const CalibrationPoints& list = ws_.calibrationState.points;
    if (index < 0 || index >= list.count) return;
    selection_ = index;
    // A peakIndex of 0 marks a point without a peak, and leaves the current peak unchanged.
    if (list.points[index].peakIndex > 0) ws_.peaks.currentPeak = list.points[index].peakIndex;
}

void EfficiencyCalibrationSession::DeletePoint() {
    CalibrationPoints& list = ws_.calibrationState.points;
    if (selection_ < 0 || selection_ >= list.count) return;
    // Later points move down one place; the old last slot lies beyond the new count.
    for (int i = selection_; i + 1 < list.count; ++i) list.points[i] = list.points[i + 1];
    --list.count;
    Recalibrate();
}

void EfficiencyCalibrationSession::SourceEdited() {
    // The points are rebuilt from the edited source lines, replacing any deleted or merged points.
    BuildEfficiencyPoints(ws_, job_);
    Recalibrate();
}

void EfficiencyCalibrationSession::ToggleDensityCalibrate() {
    if (interpolated()) {
        ws_.prompt.Tell(
            "The Density Calibrate option cannot be used when the Interpolated Efficiency option "
            "is "
            "enabled");
        return;
    }
    // The flag flips between 0 and 1, and is refused in interpolated mode just as SetInterpolated
    // refuses the reverse.
    auto& flag = ws_.spectrum.calibration.densityCalibrate;
    flag = flag ? 0 : 1;
}

bool EfficiencyCalibrationSession::ViewAllWeights() {
    if (densityCalibrate()) return true;
    ws_.prompt.Tell("Density Calibrate is not enabled");
    return false;
}

void EfficiencyCalibrationSession::SetInterpolated(bool on) {
    if (on && densityCalibrate()) {
        ws_.prompt.Tell(
            "The Interpolated option cannot be used when the Density Calibrate is enabled");
        return;
    }
    ws_.spectrum.efficiencyPointsInUse = on;
    Recalibrate();
    ShowStatus(kCheckGeometryStatus);
}

void EfficiencyCalibrationSession::SetLinearEnergy(bool ticked) {
    job_.linearEnergy = ticked;
    // Ticked stores the current high order as the linear order; 0 unticks, and
    // StartEfficiencyCalibration reads 0 as linear energy off.
    ws_.spectrum.calibration.linearPolyOrder =
        ticked ? static_cast<std::int16_t>(job_.highOrder) : 0;
    Recalibrate();
    ShowStatus(kCheckGeometryStatus);
}

std::vector<CalibratedGeometry> EfficiencyCalibrationSession::GeometryList() const {
    int detector = ws_.spectrum.info.DetectorFile;
    // A DetectorFile of 0 falls back to DetNum.
    if (detector == 0) detector = ws_.spectrum.info.DetNum;
    return CalibratedGeometries(ws_, detector);
}

void EfficiencyCalibrationSession::ChooseGeometry(int number) {
    // Only the box changes; Ok stores the number when it sees the box differs from what was shown.
    geometryBox = Formatted("%d", number);
}

void EfficiencyCalibrationSession::MergeCalibration() {
    if (!ws_.dialogs) return;
    const auto path = ws_.dialogs->ChooseOpenFile(
        "Open Efficiency data File", "Efficiency data Files (*.edf)", ws_.workingDir, "*.edf");
    if (!path) return;
    const auto bytes = ReadWholeFile(*path);
    if (!bytes) {
        ws_.prompt.Tell("Could not open the file: " + path->string());
        return;
    }
    const auto read = ParseEfficiencyData(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    // The callback asks whether to combine points, and energies map to channels through the energy
    // calibration. Calibrate then reads the boxes again and fits.
    MergeEfficiencyPoints(
        ws_.calibrationState.points, read,
        [&] { return ws_.prompt.AskYes(kCombineQuestion, kCombineCaption, kAnswerYes); },
        [&](float energy) { return EnergyToChannel(ws_, energy); });
    Calibrate();
}

void EfficiencyCalibrationSession::Ok() {
    // The first Ok after an edit stores the geometry, fits and stays open. The geometry is stored
    // even if a later box is refused. Calibrate refreshes the shown boxes, so the next Ok with
    // nothing edited finishes.
    if (BoxesChanged()) {
        const auto geometry = BoxInteger(geometryBox);
        if (!geometry || *geometry < 0) {
            ws_.prompt.Tell("The Geometry number should be a whole number");
            return;
        }
        ws_.spectrum.info.GeomNum = static_cast<std::int16_t>(*geometry);
        Calibrate();
        ShowStatus(kCheckGeometryStatus);
        return;
    }
    Finish();
}

void EfficiencyCalibrationSession::Cancel() {
    Finish();
}

void EfficiencyCalibrationSession::Finish() {
    // With points but no fit, Yes fits and stays open, so another Ok or Cancel is needed to close.
    // No falls through to abandoning, and Cancel stays open.
    if (!job_.calibrated && ws_.calibrationState.points.count > 0) {
        const int answer =
            ws_.prompt.Ask("Do you want to perform the Calibration ?",
                           "No Calibration has been performed", kYesNoCancel, kAnswerYes);
        if (answer == kAnswerYes) {
            Calibrate();
            return;
        }
        if (answer == kAnswerCancel) return;
    }
    if (!job_.calibrated) {
        ShowStatus("Efficiency Calibration was abandoned");
        closed_ = true;
        return;
    }
    // Geometry 0 keeps a calibrated dialogue open until a number is set.
    if (ws_.spectrum.info.GeomNum == 0) {
        ws_.prompt.Tell("There is currently no Geometry number set");
        return;
    }
    (void)WriteEfficiencyReport(ws_, job_, true);
    const int answer =
        ws_.prompt.Ask("Save changes to a Detector file ?", "The Calibration has been modified",
                       kYesNoCancel, kAnswerYes);
    if (answer == kAnswerCancel) return;
    if (answer == kAnswerYes && !SaveDetectorCalibration(ws_, true)) return;
    ShowStatus("Efficiency Calibration completed");
    closed_ = true;
}

}  // namespace corvalites
