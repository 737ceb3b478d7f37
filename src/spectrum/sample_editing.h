#pragma once
// The rules of the sample information dialogue ("EditSpec"), kept in the core so
// that the desktop dialogue only moves texts between its boxes and these calls.
// A rule returns the message to show (empty when there is none) instead of
// showing it, and sets the spectrum's modified flag when it changes a value.
//
// A box whose text is still the text shown for the current value counts as
// unchanged, so opening the dialogue and pressing OK never rounds a value
// through its display format.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/date_time.h"

namespace corvalites {

struct Workspace;
struct SampleInfo;
struct SpectrumRecord;

// "Header data for spectrum file:- %s" with the current file name.
std::string EditSpecCaption(const Workspace& ws);

// The texts of the dialogue's boxes.
struct SampleForm {
    std::string title;
    std::string description;  // if used, the title keeps only 23 characters
    std::string user;
    std::string sampleNumber;
    std::string samplingUncertainty;  // %
    std::string irradDate, irradTime;
    std::string sampleDate, sampleTime;
    std::string collectDate, collectTime;
    std::string saveDate, saveTime;  // shown, never edited
    std::string liveTime;            // seconds
    std::string sampleSize, sizeUnits;
    std::string dryWeight, weightUnits, dryWetRatio;
    bool weightBoxesEnabled = false;  // only with density correction on
};

// The boxes as the dialogue opens on the current spectrum.
SampleForm LoadSampleForm(const Workspace& ws);

// OK: re-reads every box under the rules below. Dates and times are checked in
// the order irradiation, sample taken, collection, then the live time, then the
// weight units; the first failure's message is returned and nothing is applied.
// Empty: everything was applied and the dialogue may close.
std::string ApplySampleForm(Workspace& ws, const SampleForm& form);

// A date box shows nothing for an unset date, and an empty box means no date.
std::string DateBoxText(const DateStamp& date);

// When the sample-taken date box loses the focus: if the sample time equals the
// collection time and the two dates differ, the sample time box becomes "12:00".
std::optional<std::string> SampleTimeAfterDateFocusLost(const SampleForm& form);

// "The Live Time should be > zero" below 0.1 s; TrueTime of 0 or less becomes
// LiveTime.
std::string ApplyLiveTime(Workspace& ws, std::string_view text);

// Sampling uncertainty (%): also the default for later spectra (DefSampleUncert).
void ApplySamplingUncertainty(Workspace& ws, std::string_view text);

// Sample size, units, dry weight, weight units and dry/wet ratio, applied when
// a box loses the focus and on OK. The ratio is ws.currentDryWetRatio. The
// weight and ratio boxes only act with density correction on (DensityCorr).
// With density correction on, a change here is where the density correction is
// to be recomputed; that computation belongs to the efficiency corrections.
void ApplySampleSize(Workspace& ws, std::string_view text);
void ApplySizeUnits(Workspace& ws, std::string_view text);
void ApplyDryWeight(Workspace& ws, std::string_view text);
// "The Sample Weight should be in Gram or Kg." when the units are no weight
// unit; the old units stay.
std::string ApplyWeightUnits(Workspace& ws, std::string_view text);
void ApplyDryWetRatio(Workspace& ws, std::string_view text);

// The numbered-files prefix box, enabled only while numbering is on
// (SpectrumNumber 1 or more). The prefix begins every numbered spectrum file
// name, so it may hold no directory: "The prefix should not contain a
// directory" leaves it as it was.
bool NumberedPrefixEnabled(const Workspace& ws);
std::string ApplyNumberedPrefix(Workspace& ws, std::string_view text);

// "%6.3e" below 0.1 or above 1e+06, "%5.4f" below 1, otherwise "%5.3f".
std::string FormatSampleSize(float size);
// The dry weight and ratio boxes: "%5.3f", or " N/A" without density correction.
std::string FormatWeightBox(const Workspace& ws, float value);

// The calibration stamps the dialogue shows (date and time texts).
struct CalibrationStamp {
    std::string date;
    std::string time;
};
struct CalibrationStamps {
    CalibrationStamp energy;
    CalibrationStamp shape;
    CalibrationStamp efficiency;
};
CalibrationStamps CalibrationStampTexts(const SpectrumRecord& spectrum);

// The leading number of a box text (0 when there is none), independent of the
// user's locale.
double NumberOf(std::string_view text);

}  // namespace corvalites
