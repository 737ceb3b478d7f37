/*
 * Turns the dialogue's box texts into changes of the spectrum's SampleInfo and a few workspace
 * parameters. Each Apply function compares its box against the text the current value would show,
 * through Changed, and writes only when the two differ, setting the spectrum's modified flag.
 * ApplySampleForm first checks dates, times, live time and weight units without writing anything.
 * Only then does it apply the boxes in a fixed order. CalibrationStampTexts chooses the date and
 * time texts shown for the energy, shape and efficiency calibrations.
 */
#include "spectrum/sample_editing.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "platform/plain_names.h"
#include "platform/text_trim.h"
#include "spectrum/spectrum_file.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

// A box is unchanged while it still shows the text of the current value.
bool Changed(std::string_view text, std::string_view shown) {
    // Both sides are trimmed, so added leading or trailing blanks alone do not count as an edit.
    return Trim(text) != Trim(shown);
}

// Floats passed here are promoted to double; snprintf cuts any output longer than 63 characters.
std::string Printf(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// "%g" keeps six significant digits, so 1234.5678 shows "1234.57". An untouched box then keeps the
// stored value rather than this rounded one.
std::string ShortNumber(float value) {
    return Printf("%g", value);
}
std::string TimeBoxText(const TimeStamp& time) {
    return FormatTime(time);
}

// The first four characters of a units box.
std::string UnitsOf(std::string_view text) {
    // substr clamps at the end, so a shorter text is kept whole and "Grams" becomes "Gram".
    return std::string(text.substr(0, 4));
}

bool SizeIsWeight(const SampleInfo& info) {
    return IsWeightUnit(info.SizeUnits.str());
}

// Dates and times of the form, checked in the dialogue's order.
struct ParsedTimes {
    DateStamp irradDate, sampleDate, collectDate;
    TimeStamp irradTime, sampleTime, collectTime;
};

// An unchanged box gives back the current date, set or not, and an emptied box gives an unset
// DateStamp. Otherwise ParseDate decides and is handed the message to fill. On a parse failure
// `out` is left as it was and false is returned.
bool ReadDateBox(std::string_view text, const DateStamp& current, DateStamp& out,
                 std::string& message) {
    if (!Changed(text, DateBoxText(current))) {
        out = current;
        return true;
    }
    if (Trim(text).empty()) {
        out = DateStamp{};
        return true;
    }
    const auto date = ParseDate(text, &message);
    if (date) out = *date;
    return date.has_value();
}

// The same three cases as ReadDateBox, for a time box.
bool ReadTimeBox(std::string_view text, const TimeStamp& current, TimeStamp& out,
                 std::string& message) {
    if (!Changed(text, TimeBoxText(current))) {
        out = current;
        return true;
    }
    if (Trim(text).empty()) {
        out = TimeStamp{};
        return true;
    }
    const auto time = ParseTime(text, &message);
    if (time) out = *time;
    return time.has_value();
}

// The && chain stops at the first box that fails, so `message` belongs to that box and the later
// fields of `out` stay default. An empty result means every box was read.
std::string ReadTimes(const SampleInfo& info, const SampleForm& form, ParsedTimes& out) {
    std::string message;
    if (ReadDateBox(form.irradDate, info.IrradDate, out.irradDate, message) &&
        ReadTimeBox(form.irradTime, info.IrradTime, out.irradTime, message) &&
        ReadDateBox(form.sampleDate, info.SampleDate, out.sampleDate, message) &&
        ReadTimeBox(form.sampleTime, info.SampleTime, out.sampleTime, message) &&
        ReadDateBox(form.collectDate, info.CollectDate, out.collectDate, message) &&
        ReadTimeBox(form.collectTime, info.CollectTime, out.collectTime, message))
        return {};
    return message;
}

// Unchanged text keeps the exact stored float. Unreadable text becomes 0 through NumberOf and so
// fails the 0.1 s check.
float LiveTimeOf(const SampleInfo& info, std::string_view text) {
    return Changed(text, ShortNumber(info.LiveTime)) ? static_cast<float>(NumberOf(text))
                                                     : info.LiveTime;
}

constexpr const char* kLiveTimeMessage = "The Live Time should be > zero";
constexpr const char* kWeightUnitsMessage = "The Sample Weight should be in Gram or Kg.";
constexpr float kShortestLiveTime = 0.1f;

}  // namespace

// from_chars ignores the locale and rejects a leading '+', hence the strip. It stops at the first
// character that is not part of the number, so "+12.5 s" gives 12.5, while "abc" or an
// out-of-range value gives 0.
double NumberOf(std::string_view text) {
    text = Trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() ? value : 0.0;
}

std::string EditSpecCaption(const Workspace& ws) {
    return "Header data for spectrum file:- " + ws.spectrum.fileName;
}

// An unset date shows as an empty box, which is also what ReadDateBox treats as "no date".
std::string DateBoxText(const DateStamp& date) {
    return date.isSet() ? FormatDate(date) : std::string();
}

// Every box gets the same text that Changed later compares against, so pressing OK straight away
// changes nothing.
SampleForm LoadSampleForm(const Workspace& ws) {
    const SampleInfo& info = ws.spectrum.info;
    SampleForm form;
    form.title = TitleText(info);
    form.description = DescriptionText(info);
    form.user = info.User.str();
    form.sampleNumber = std::to_string(info.SampleNum);
    form.samplingUncertainty = ShortNumber(info.SampleUncert);
    form.irradDate = DateBoxText(info.IrradDate);
    form.irradTime = TimeBoxText(info.IrradTime);
    form.sampleDate = DateBoxText(info.SampleDate);
    form.sampleTime = TimeBoxText(info.SampleTime);
    form.collectDate = DateBoxText(info.CollectDate);
    form.collectTime = TimeBoxText(info.CollectTime);
    form.saveDate = DateBoxText(info.SaveDate);
    form.saveTime = TimeBoxText(info.SaveTime);
    form.liveTime = ShortNumber(info.LiveTime);
    form.sampleSize = FormatSampleSize(info.SampleSize);
    form.sizeUnits = info.SizeUnits.str();
    form.dryWeight = FormatWeightBox(ws, info.SampleWht);
    form.weightUnits = info.WeightUnits.str();
    form.dryWetRatio = FormatWeightBox(ws, ws.currentDryWetRatio);
    form.weightBoxesEnabled = ws.params.DensityCorr != 0;
    return form;
}

std::string ApplySampleForm(Workspace& ws, const SampleForm& form) {
    SampleInfo& info = ws.spectrum.info;

    // Check first, so that a failed OK leaves the record as it was.
    ParsedTimes times;
    // A failed check returns here, before any field is written.
    if (std::string message = ReadTimes(info, form, times); !message.empty()) return message;
    // The same limit as ApplyLiveTime, checked early so that a bad live time stops the whole OK.
    if (LiveTimeOf(info, form.liveTime) < kShortestLiveTime) return kLiveTimeMessage;
    // The weight units count only with density correction on, and only the first four characters
    // of the trimmed box are compared.
    const bool weightUnitsChanged =
        ws.params.DensityCorr && UnitsOf(Trim(form.weightUnits)) != info.WeightUnits.str();
    if (weightUnitsChanged && !IsWeightUnit(UnitsOf(Trim(form.weightUnits))))
        return kWeightUnitsMessage;

    // Which quantity boxes the user edited, judged before any of them is
    // applied: applying the size recomputes the weight the weight box shows.
    const bool sizeEdited = Changed(form.sampleSize, FormatSampleSize(info.SampleSize));
    // The units box is compared by its first four characters, not through Changed.
    const bool unitsEdited = UnitsOf(Trim(form.sizeUnits)) != info.SizeUnits.str();
    const bool weightEdited = Changed(form.dryWeight, FormatWeightBox(ws, info.SampleWht));
    const bool ratioEdited = Changed(form.dryWetRatio, FormatWeightBox(ws, ws.currentDryWetRatio));

    // The copy is compared at the end, so any field change sets the modified flag once, whichever
    // step made it.
    const SampleInfo before = info;
    if (Changed(form.title, TitleText(info)) || Changed(form.description, DescriptionText(info)))
        SetTitleAndDescription(info, std::string(form.title), std::string(form.description));
    if (Changed(form.user, info.User.str())) info.User.set(form.user);
    // strtol reads the leading digits, and an unreadable text gives 0. The long is then narrowed
    // to 32 bits.
    if (Changed(form.sampleNumber, std::to_string(info.SampleNum)))
        info.SampleNum =
            static_cast<std::int32_t>(std::strtol(form.sampleNumber.c_str(), nullptr, 10));
    // Called whether or not the box changed, so DefSampleUncert always ends up equal to the
    // record's value.
    ApplySamplingUncertainty(ws, form.samplingUncertainty);
    // The times are copied without a test, since unchanged boxes already carry the current values.
    info.IrradDate = times.irradDate;
    info.IrradTime = times.irradTime;
    info.SampleDate = times.sampleDate;
    info.SampleTime = times.sampleTime;
    info.CollectDate = times.collectDate;
    info.CollectTime = times.collectTime;
    // Its message is dropped because the same limit was checked at the top.
    ApplyLiveTime(ws, form.liveTime);

    // Each Apply checks its box again against the values as they stand by then. So a weight edit
    // followed by a ratio edit lets the ratio recompute the weight when the size is a weight. The
    // edited flags keep an untouched weight box from overwriting the weight the new size produced.
    if (sizeEdited) ApplySampleSize(ws, form.sampleSize);
    if (unitsEdited) ApplySizeUnits(ws, form.sizeUnits);
    if (weightEdited) ApplyDryWeight(ws, form.dryWeight);
    if (weightUnitsChanged) ApplyWeightUnits(ws, form.weightUnits);
    if (ratioEdited) ApplyDryWetRatio(ws, form.dryWetRatio);

    if (!(info == before)) ws.spectrum.modified = true;
    return {};
}

// Any of the four boxes that fails to parse leaves the sample time box alone, shown by nullopt.
// The returned text is the new content for the sample time box.
std::optional<std::string> SampleTimeAfterDateFocusLost(const SampleForm& form) {
    const auto sampleDate = ParseDate(form.sampleDate, nullptr);
    const auto collectDate = ParseDate(form.collectDate, nullptr);
    const auto sampleTime = ParseTime(form.sampleTime, nullptr);
    const auto collectTime = ParseTime(form.collectTime, nullptr);
    if (!sampleDate || !collectDate || !sampleTime || !collectTime) return std::nullopt;
    if (*sampleTime == *collectTime && !(*sampleDate == *collectDate)) return "12:00";
    return std::nullopt;
}

// A rejected value leaves LiveTime as it was.
std::string ApplyLiveTime(Workspace& ws, std::string_view text) {
    SampleInfo& info = ws.spectrum.info;
    const float live = LiveTimeOf(info, text);
    if (live < kShortestLiveTime) return kLiveTimeMessage;
    if (live != info.LiveTime) {
        info.LiveTime = live;
        ws.spectrum.modified = true;
    }
    // Runs even when the live time did not change, so a record with no true time is mended
    // whenever this is called.
    if (info.TrueTime <= 0.0f) {
        info.TrueTime = info.LiveTime;
        ws.spectrum.modified = true;
    }
    return {};
}

void ApplySamplingUncertainty(Workspace& ws, std::string_view text) {
    SampleInfo& info = ws.spectrum.info;
    if (Changed(text, ShortNumber(info.SampleUncert))) {
        info.SampleUncert = static_cast<float>(NumberOf(text));
        ws.spectrum.modified = true;
    }
    ws.params.DefSampleUncert = info.SampleUncert;
}

// When the size is a weight, the weight follows as size times ratio: a size of 10 with a ratio of
// 0.8 gives 8. This runs whether or not density correction is on.
void ApplySampleSize(Workspace& ws, std::string_view text) {
    SampleInfo& info = ws.spectrum.info;
    if (!Changed(text, FormatSampleSize(info.SampleSize))) return;
    info.SampleSize = static_cast<float>(NumberOf(text));
    if (SizeIsWeight(info)) info.SampleWht = info.SampleSize * ws.currentDryWetRatio;
    ws.spectrum.modified = true;
}

void ApplySizeUnits(Workspace& ws, std::string_view text) {
    SampleInfo& info = ws.spectrum.info;
    const std::string units = UnitsOf(Trim(text));
    if (units == info.SizeUnits.str()) return;
    info.SizeUnits.setUnterminated(units);
    // The new size units decide here; a weight unit copies itself into the weight units and
    // recomputes the weight.
    if (SizeIsWeight(info)) {
        info.WeightUnits.setUnterminated(units);
        info.SampleWht = info.SampleSize * ws.currentDryWetRatio;
    }
    ws.spectrum.modified = true;
}

void ApplyDryWeight(Workspace& ws, std::string_view text) {
    SampleInfo& info = ws.spectrum.info;
    if (!ws.params.DensityCorr || !Changed(text, FormatWeightBox(ws, info.SampleWht))) return;
    info.SampleWht = static_cast<float>(NumberOf(text));
    // The ratio is recomputed as weight divided by size, so 8 over 10 gives 0.8. It is skipped
    // when the size is not above 0, which avoids a division by zero.
    if (SizeIsWeight(info) && info.SampleSize > 0.0f)
        ws.currentDryWetRatio = info.SampleWht / info.SampleSize;
    ws.spectrum.modified = true;
}

std::string ApplyWeightUnits(Workspace& ws, std::string_view text) {
    SampleInfo& info = ws.spectrum.info;
    const std::string units = UnitsOf(Trim(text));
    if (!ws.params.DensityCorr || units == info.WeightUnits.str()) return {};
    if (!IsWeightUnit(units)) return kWeightUnitsMessage;
    info.WeightUnits.setUnterminated(units);
    // SizeIsWeight still sees the old size units, so the size units follow only when they already
    // held a weight unit.
    if (SizeIsWeight(info)) info.SizeUnits.setUnterminated(units);
    ws.spectrum.modified = true;
    return {};
}

void ApplyDryWetRatio(Workspace& ws, std::string_view text) {
    SampleInfo& info = ws.spectrum.info;
    if (!ws.params.DensityCorr || !Changed(text, FormatWeightBox(ws, ws.currentDryWetRatio)))
        return;
    ws.currentDryWetRatio = static_cast<float>(NumberOf(text));
    // The ratio also becomes the parameter default for later spectra.
    ws.params.DryWetRatio = ws.currentDryWetRatio;
    if (SizeIsWeight(info) && info.SampleSize > 0.0f)
        info.SampleWht = info.SampleSize * ws.currentDryWetRatio;
    ws.spectrum.modified = true;
}

bool NumberedPrefixEnabled(const Workspace& ws) {
    return ws.params.SpectrumNumber >= 1;
}

std::string ApplyNumberedPrefix(Workspace& ws, std::string_view text) {
    const std::string_view prefix = Trim(text);
    if (!NumberedPrefixEnabled(ws) || prefix == ws.params.NumberedPrefix.str()) return {};
    // An empty prefix is accepted; a rejected one leaves the stored prefix unchanged.
    if (!prefix.empty() && !IsPlainFileName(prefix))
        return "The prefix should not contain a directory";
    ws.params.NumberedPrefix.set(prefix);
    return {};
}

std::string FormatSampleSize(float size) {
    // For example 0.05 gives "5.000e-02", 0.5 gives "0.5000" and 12 gives "12.000". Negative sizes
    // take the first branch.
    if (size < 0.1f || size > 1e+06f) return Printf("%6.3e", size);
    if (size < 1.0f) return Printf("%5.4f", size);
    return Printf("%5.3f", size);
}

std::string FormatWeightBox(const Workspace& ws, float value) {
    return ws.params.DensityCorr ? Printf("%5.3f", value) : std::string(" N/A");
}

CalibrationStamps CalibrationStampTexts(const SpectrumRecord& spectrum) {
    const DetectorCalibration& cal = spectrum.calibration;
    const CalibrationStamp fromSpectrum{"Spectrum", "Cal."};
    const CalibrationStamp energyDated{FormatDate(cal.energyDate), FormatTime(cal.energyTime)};
    CalibrationStamps stamps;

    // An energy calibration with terms but no date came with the spectrum file and is shown as
    // "Spectrum Cal.".
    if (cal.energyTerms <= 0.0f)
        stamps.energy = {"No Energy", "Cal."};
    else if (!cal.energyDate.isSet())
        stamps.energy = fromSpectrum;
    else
        stamps.energy = energyDated;

    // An undated shape calibration borrows the energy date when there is one.
    if (cal.widthType == 0.0f)
        stamps.shape = {"No Shape", "Cal."};
    else if (cal.shapeDate.isSet())
        stamps.shape = {FormatDate(cal.shapeDate), FormatTime(cal.shapeTime)};
    else if (cal.energyDate.isSet())
        stamps.shape = energyDated;
    else
        stamps.shape = fromSpectrum;

    // Efficiency counts as present through either a curve or efficiency points in use for
    // interpolation.
    if (!HasEfficiencyCurve(cal) && !spectrum.efficiencyPointsInUse)
        stamps.efficiency = {"No Eff.", "Cal."};
    else if (cal.efficiencyDate.isSet())
        stamps.efficiency = {FormatDate(cal.efficiencyDate), FormatTime(cal.efficiencyTime)};
    else
        stamps.efficiency = fromSpectrum;
    return stamps;
}

}  // namespace corvalites
