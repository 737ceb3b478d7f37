/*
 * Runs the pulser calibration dialogue against ws.calibrationState.pulser, which the session edits
 * in place. Open checks for energy and shape calibrations, snapshots the pulser state into before_
 * and sets calibrating. The cursor then steps between peaks, SetChannel fits the pulser peak at
 * the cursor, and the three toggles change the record and mark it modified. Ok and Cancel save
 * when needed and end in Close, which puts back the snapshot's record unless the record is kept;
 * the destructor does the same for a window closed any other way.
 */
#include "analysis/calibration/pulser_session.h"

#include <cmath>
#include <cstdio>

#include "analysis/peak_search_command.h"
#include "calibration/pulser_file.h"
#include "peaks/pulser_measure.h"
#include "workspace/defaults_file.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

// Formats one value with a printf pattern; text longer than 63 characters is cut off.
std::string Fixed(const char* pattern, float value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, static_cast<double>(value));
    return text;
}

}  // namespace

PulserCalibrationSession::~PulserCalibrationSession() {
    // keep is true only when the record is unmodified, so a modified record is replaced by the one
    // held at opening.
    if (open_) Close(!ws_.calibrationState.pulser.modified);
}

bool PulserCalibrationSession::Open() {
    const DetectorCalibration& cal = ws_.spectrum.calibration;
    // An energyTerms or widthType of 0 stands for a missing calibration; nothing is changed before
    // these checks.
    if (cal.energyTerms == 0.0f) {
        ws_.prompt.Tell("The Energy Calibration should be performed first");
        return false;
    }
    if (cal.widthType == 0.0f) {
        ws_.prompt.Tell("The Shape Calibration should be performed first");
        return false;
    }
    PulserState& pulser = ws_.calibrationState.pulser;
    // The snapshot is taken before any change; Close(false) later restores its record and loaded
    // flag.
    before_ = pulser;
    // From here on no search measures the pulser behind the calibration.
    pulser.calibrating = true;
    if (ws_.peaks.count == 0) {
        const int answer =
            ws_.prompt.Ask("Do you want to perform a Peak Search ?",
                           "It is easier if there are some Peaks to index to", kYesNoCancel,
                           kAnswerYes);
        if (answer == kAnswerCancel) {
            // The dialogue does not open, so the flag set above is undone here.
            pulser.calibrating = false;
            return false;
        }
        if (answer == kAnswerYes) (void)PeakSearch(ws_);  // a failed search is told there
    }
    // Without peaks (No was chosen, or a search found none) the cursor stays unset.
    if (ws_.peaks.count > 0) MoveToPeak(1);
    pulser.fitted = pulser.modified = false;
    status_ = "Use 'Set Channel' when the Cursor is on the Pulser Peak";
    open_ = true;
    return true;
}

PulserCalibrationSession::Boxes PulserCalibrationSession::Shown() const {
    const PulserCalibration& r = ws_.calibrationState.pulser.record;
    Boxes b;
    b.centre = Fixed("%3.1f", r.centre);
    b.energy = Fixed("%3.1f", r.energy);
    b.fwhm = Fixed("%4.2f", PulserFwhmKev(ws_, r.width));
    b.countRate = Fixed("%3.1f", r.countRate);
    b.uncertainty = Fixed("%3.1f", r.areaUncert);
    b.gainShift = r.gainShift != 0;
    b.rateCorrection = r.rateCorrection != 0;
    b.areaBySum = r.areaBySum != 0;
    return b;
}

void PulserCalibrationSession::MoveToPeak(int peak) {
    if (peak < 1 || peak > ws_.peaks.count) return;
    cursorPeak_ = peak;
    // Rounds the centroid to the nearest channel: 123.6 becomes 124.
    cursor_ = static_cast<int>(ws_.peaks[peak].centroid + 0.5f);
}

void PulserCalibrationSession::PlaceCursor(int channel) {
    cursor_ = channel;
    cursorPeak_ = 0;
    // Picks the first peak in list order at or beyond the channel: centroids 100 and 250 with
    // channel 180 give peak 2, and with no such peak the result is 0.
    for (int k = 1; k <= ws_.peaks.count && cursorPeak_ == 0; ++k)
        if (ws_.peaks[k].centroid >= static_cast<float>(channel)) cursorPeak_ = k;
}

void PulserCalibrationSession::IndexLeft() {
    // 0 means no peak lies at or beyond the cursor, so stepping left goes to the last peak; with
    // no peaks at all, MoveToPeak ignores the step.
    if (cursorPeak_ == 0) {
        MoveToPeak(ws_.peaks.count);
        return;
    }
    MoveToPeak(cursorPeak_ - 1);
}

void PulserCalibrationSession::IndexRight() {
    MoveToPeak(cursorPeak_ + 1);
}

bool PulserCalibrationSession::SetChannel() {
    // A pulser peak measured before must not bring the old width to the fit.
    const int measuredPeak = ws_.peaks.pulserPeak;
    // The measured pulser peak is hidden only for this fit and restored right after.
    ws_.peaks.pulserPeak = 0;
    const int fitted = FitPulserCalibrationPeak(ws_, cursor_);
    ws_.peaks.pulserPeak = measuredPeak;
    // Any nonzero result sets the status, but only 1 is reported as success.
    if (fitted) status_ = "Pulser Peak has been fitted";
    return fitted == 1;
}

void PulserCalibrationSession::GainShift(bool on) {
    PulserState& pulser = ws_.calibrationState.pulser;
    pulser.record.gainShift = on ? 1 : 0;
    pulser.modified = true;
}

void PulserCalibrationSession::CountRate(bool on) {
    PulserState& pulser = ws_.calibrationState.pulser;
    pulser.record.rateCorrection = on ? 1 : 0;
    pulser.modified = true;
}

void PulserCalibrationSession::AreaBySum(bool on) {
    PulserState& pulser = ws_.calibrationState.pulser;
    pulser.record.areaBySum = on ? 1 : 0;
    pulser.modified = true;
    // An already fitted peak is fitted again under the new setting; an unfitted one waits for Set
    // Channel.
    if (pulser.fitted) (void)SetChannel();
}

bool PulserCalibrationSession::Save() {
    if (!SavePulserCalibration(ws_)) return false;
    (void)SaveDefaults(ws_);  // "Enable Pulser Correction" is now on; a failure is told there
    return true;
}

bool PulserCalibrationSession::Ok() {
    PulserState& pulser = ws_.calibrationState.pulser;
    bool fitNow = false;
    if (!pulser.fitted) {
        const int answer = ws_.prompt.Ask("Perform the Pulser Calibration ?",
                                          "No Calibration has been performed", kYesNoCancel,
                                          kAnswerYes);
        if (answer == kAnswerCancel) return false;
        // Yes must produce a fit; No goes on and saves only a record that was already modified.
        if (answer == kAnswerYes) {
            // A peak that cannot be fitted leaves nothing worth writing over
            // the calibration file.
            if (!SetChannel()) return false;
            fitNow = true;
        }
    }
    // fitNow saves a new fit even when nothing was toggled.
    if ((pulser.modified || fitNow) && !Save()) return false;
    Close(!pulser.modified);
    return true;
}

bool PulserCalibrationSession::Cancel() {
    PulserState& pulser = ws_.calibrationState.pulser;
    // Only a modified record is asked about; answering No closes and restores the record from
    // opening.
    if (pulser.modified &&
        ws_.prompt.AskYes("Save changes to the Pulser Calibration ?",
                          "The Calibration has been modified", kAnswerYes)) {
        // A failed save keeps the dialogue open.
        if (!Save()) return false;
    }
    Close(!pulser.modified);
    return true;
}

// keep: the record in memory stands (saved, or never changed); otherwise the
// calibration held before the dialogue opened comes back (the measurement
// belongs to the peak list, which may have been searched again meanwhile).
void PulserCalibrationSession::Close(bool keep) {
    PulserState& pulser = ws_.calibrationState.pulser;
    if (!keep) {
        pulser.record = before_.record;
        pulser.loaded = before_.loaded;
    }
    pulser.calibrating = false;
    pulser.fitted = pulser.modified = false;
    open_ = false;
}

}  // namespace corvalites
