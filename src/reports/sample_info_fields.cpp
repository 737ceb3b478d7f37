/*
 * Supplies the value of each SampleInfo column of the results database for the analysis held in a
 * workspace. kSampleInfoFields lists the recognised names. RecognisedSampleInfoField maps a column
 * name, in any case, to the table's own spelling. SampleInfoFieldValue uses that spelling as an
 * exact key into the static getter map. Each getter reads the workspace, the new row's id or the
 * analysis time and returns a FieldValue. Dates, times and reals that cannot be stored become NULL
 * rather than failing the row.
 */
#include "reports/sample_info_fields.h"

#include <cmath>
#include <ctime>
#include <functional>
#include <unordered_map>

#include "nuclides/decay_correction.h"
#include "platform/plain_names.h"
#include "reports/template_keywords_sample.h"
#include "workspace/workspace.h"

namespace corvalites {

// Each name here must have a getter in Getters() with exactly the same spelling; otherwise
// SampleInfoFieldValue gives NULL for it.
const std::array<const char*, kSampleInfoFieldCount> kSampleInfoFields = {
    "Filename",      "ID",           "Version",     "AnlDate",
    "AnlTime",       "Title",        "SamLocat",    "SamID",
    "SamType",       "SampleNum",    "User",        "DetNum",
    "GeomNum",       "LiveTime",     "TrueTime",    "DeadTime",
    "SampleDate",    "SampleTime",   "CollectDate", "CollectTime",
    "SaveDate",      "SaveTime",     "DecayDays",   "DecayMins",
    "SampleSize",    "SizeUnits",    "SampleWht",   "WeightUnits",
    "GeomDesc",      "DetectorFile", "EnergyDate",  "EnergyTime",
    "ShapeDate",     "ShapeTime",    "EffDate",     "EffTime",
    "ActivityUnits", "OrtecUnits",   "CalibUncert", "SampleUncert",
    "PeaksLib",      "BkgFile",      "BkgDesc",     "BkgDate",
    "BkgTime",       "BkgSpec",      "AnlLibrary",  "LODLibrary",
    "EnergyTol",     "FitSigma",     "ActSigma",    "LODSigma",
    "GoemCorr",      "GoemCorrFile", "DensCorr",    "MainPeakOnly",
    "UseCalUncert",  "AreaBySum",    "RoundActs",   "InterpolatedEff",
};

namespace {

// True only for a real Gregorian date. February is 29 in the table and cut to 28 outside leap
// years, so 1900-02-29 fails (divisible by 100, not by 400) and 2000-02-29 passes. The year has a
// lower bound but no upper bound.
bool CalendarDate(const DateStamp& d) {
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (d.year < 1 || d.month < 1 || d.month > 12 || d.day < 1) return false;
    const bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
    const int days = d.month == 2 && !leap ? 28 : kDays[d.month - 1];
    return d.day <= days;
}

// Day 0 (no date) and dates no calendar has are stored as NULL.
FieldValue Date(const DateStamp& d) {
    if (!CalendarDate(d)) return std::monostate{};
    // The date is stored without a time part; its time is a separate column built by Time.
    return SqlDate{d.year, d.month, d.day};
}

// A time belongs to its date: without the date it means nothing.
FieldValue Time(const DateStamp& d, const TimeStamp& t) {
    // A time is NULL whenever its date is, even when the hour and minute themselves are valid.
    if (!CalendarDate(d)) return std::monostate{};
    // Hours must be 0 to 23 and minutes 0 to 59, so 24:00 is stored as NULL. Seconds are not kept
    // and are written as 0.
    if (t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59) return std::monostate{};
    return SqlTime{t.hour, t.minute, 0};
}

// NaN and infinities become NULL, so a non-finite real is never bound.
FieldValue Real(double v) {
    if (!std::isfinite(v)) return std::monostate{};
    return v;
}

// Keeps at most the first four characters; shorter or empty units are returned whole.
std::string Units(const std::string& units) {
    return units.substr(0, 4);
}

// Order of precedence: units set by the quantification step, then the parameter units when
// ActFactor is positive, then the spectrum's own units. A zero, negative or NaN ActFactor fails
// the test and falls through.
std::string ActivityUnits(const Workspace& ws) {
    if (!ws.quant.activityUnits.empty()) return Units(ws.quant.activityUnits);
    if (ws.params.ActFactor > 0.0f) return Units(ws.params.ActUnits.str());
    return Units(ws.spectrum.info.ActivityUnits.str());
}

// The quantification step's units win over the spectrum's when it set any.
std::string SizeUnits(const Workspace& ws) {
    if (!ws.quant.sizeUnits.empty()) return Units(ws.quant.sizeUnits);
    return Units(ws.spectrum.info.SizeUnits.str());
}

// Uses the interval from the quantification step when it ran; otherwise the interval is computed
// from the sample info. The result is rounded to the nearest minute, so 2880.6 gives 2881.
// Non-finite values, and values of magnitude 1e15 or more, give 0 so that llround always has a
// representable result.
long long DecayMinutes(const Workspace& ws) {
    const double t =
        ws.quant.ran ? ws.quant.decayIntervalMinutes : DecayIntervalMinutes(ws.spectrum.info);
    return std::isfinite(t) && std::fabs(t) < 1e15 ? std::llround(t) : 0;
}

using Getter = std::function<FieldValue(const Workspace&, std::int64_t, std::time_t)>;

// The map is built once, on the first call, and shared by every later call. Its keys view string
// literals and so stay valid for the life of the program. Parameters a getter does not use are
// left unnamed.
const std::unordered_map<std::string_view, Getter>& Getters() {
    using W = const Workspace&;
    using I = std::int64_t;
    using T = std::time_t;
    static const std::unordered_map<std::string_view, Getter> getters = {
        {"Filename", [](W ws, I, T) -> FieldValue { return ws.spectrum.fileName.substr(0, 32); }},
        {"ID", [](W, I id, T) -> FieldValue { return id; }},
        {"Version", [](W, I, T) -> FieldValue { return std::string(kProgramVersionText); }},
        {"AnlDate", [](W, I, T now) { return Date(DateOf(now)); }},
        {"AnlTime",
         [](W, I, T now) -> FieldValue {
             // Unlike every other time column, the analysis time keeps its seconds and is the
             // local clock time of `now`.
             const std::tm* tm = std::localtime(&now);
             return SqlTime{tm->tm_hour, tm->tm_min, tm->tm_sec};
         }},
        {"Title", [](W ws, I, T) -> FieldValue { return FullTitle(ws.spectrum.info); }},
        {"SamLocat", [](W ws, I, T) -> FieldValue { return ws.spectrum.info.SamLocat.str(); }},
        {"SamID", [](W ws, I, T) -> FieldValue { return ws.spectrum.info.SamID.str(); }},
        {"SamType", [](W ws, I, T) -> FieldValue { return ws.spectrum.info.SamType.str(); }},
        {"SampleNum", [](W ws, I, T) -> FieldValue { return I{ws.spectrum.info.SampleNum}; }},
        {"User", [](W ws, I, T) -> FieldValue { return ws.spectrum.info.User.str(); }},
        {"DetNum", [](W ws, I, T) -> FieldValue { return I{ws.spectrum.info.DetNum}; }},
        {"GeomNum", [](W ws, I, T) -> FieldValue { return I{ws.spectrum.info.GeomNum}; }},
        {"LiveTime", [](W ws, I, T) { return Real(ws.spectrum.info.LiveTime); }},
        {"TrueTime", [](W ws, I, T) { return Real(ws.spectrum.info.TrueTime); }},
        {"DeadTime",
         [](W ws, I, T) -> FieldValue {
             const SampleInfo& s = ws.spectrum.info;
             // The negated test also sends a NaN true time to NULL, along with zero and negative
             // ones, and so avoids dividing by zero.
             if (!(s.TrueTime > 0.0f)) return std::monostate{};
             // Dead time as the percentage of the true time that was not live, computed in double:
             // a true time of 100 and a live time of 95 give 5.0.
             return Real(100.0 * (double(s.TrueTime) - s.LiveTime) / s.TrueTime);
         }},
        {"SampleDate", [](W ws, I, T) { return Date(ws.spectrum.info.SampleDate); }},
        {"SampleTime",
         [](W ws, I, T) { return Time(ws.spectrum.info.SampleDate, ws.spectrum.info.SampleTime); }},
        {"CollectDate", [](W ws, I, T) { return Date(ws.spectrum.info.CollectDate); }},
        {"CollectTime",
         [](W ws, I, T) {
             return Time(ws.spectrum.info.CollectDate, ws.spectrum.info.CollectTime);
         }},
        {"SaveDate", [](W ws, I, T) { return Date(ws.spectrum.info.SaveDate); }},
        {"SaveTime",
         [](W ws, I, T) { return Time(ws.spectrum.info.SaveDate, ws.spectrum.info.SaveTime); }},
        {"DecayDays", [](W ws, I, T) -> FieldValue { return I{DecayMinutes(ws) / 1440}; }},
        {"DecayMins",
         [](W ws, I, T) -> FieldValue {
             // DecayDays and DecayMins both start from this one rounded value, so the two always
             // agree.
             const long long m = DecayMinutes(ws);
             // The minutes left over after whole days of 1440 minutes: 3000 minutes give DecayDays
             // 2 and DecayMins 120. Division truncates toward zero, so -1500 gives -1 day and -60
             // minutes, both carrying the sign.
             return I{m - (m / 1440) * 1440};
         }},
        {"SampleSize", [](W ws, I, T) { return Real(ws.spectrum.info.SampleSize); }},
        {"SizeUnits", [](W ws, I, T) -> FieldValue { return SizeUnits(ws); }},
        {"SampleWht", [](W ws, I, T) { return Real(ws.spectrum.info.SampleWht); }},
        {"WeightUnits",
         [](W ws, I, T) -> FieldValue { return Units(ws.spectrum.info.WeightUnits.str()); }},
        {"GeomDesc",
         [](W ws, I, T) -> FieldValue {
             return ws.spectrum.calibration.geometryDescription.str();
         }},
        {"DetectorFile", [](W ws, I, T) -> FieldValue { return I{ws.spectrum.info.DetectorFile}; }},
        {"EnergyDate", [](W ws, I, T) { return Date(ws.spectrum.calibration.energyDate); }},
        {"EnergyTime",
         [](W ws, I, T) {
             return Time(ws.spectrum.calibration.energyDate, ws.spectrum.calibration.energyTime);
         }},
        // An energy calibration also calibrates the shape until one of its own.
        {"ShapeDate",
         [](W ws, I, T) {
             const auto& c = ws.spectrum.calibration;
             // When no shape date is set, the energy date stands in for it.
             return Date(c.shapeDate.isSet() ? c.shapeDate : c.energyDate);
         }},
        {"ShapeTime",
         [](W ws, I, T) {
             const auto& c = ws.spectrum.calibration;
             // The time is taken from the same calibration as the date, so ShapeDate and ShapeTime
             // never come from different calibrations.
             return c.shapeDate.isSet() ? Time(c.shapeDate, c.shapeTime)
                                        : Time(c.energyDate, c.energyTime);
         }},
        {"EffDate", [](W ws, I, T) { return Date(ws.spectrum.calibration.efficiencyDate); }},
        {"EffTime",
         [](W ws, I, T) {
             return Time(ws.spectrum.calibration.efficiencyDate,
                         ws.spectrum.calibration.efficiencyTime);
         }},
        {"ActivityUnits", [](W ws, I, T) -> FieldValue { return ActivityUnits(ws); }},
        {"OrtecUnits",
         [](W ws, I, T) -> FieldValue { return ActivityUnits(ws) + "/" + SizeUnits(ws); }},
        {"CalibUncert", [](W ws, I, T) { return Real(ws.spectrum.calibration.totalUncertainty); }},
        {"SampleUncert", [](W ws, I, T) { return Real(ws.spectrum.info.SampleUncert); }},
        {"PeaksLib", [](W ws, I, T) -> FieldValue { return ws.params.PeakSearchLib.str(); }},
        {"BkgFile", [](W ws, I, T) -> FieldValue { return ws.spectrum.background.fileName.str(); }},
        {"BkgDesc", [](W ws, I, T) -> FieldValue { return ws.spectrum.background.title.str(); }},
        {"BkgDate", [](W ws, I, T) { return Date(ws.spectrum.background.collectDate); }},
        {"BkgTime",
         [](W ws, I, T) {
             return Time(ws.spectrum.background.collectDate, ws.spectrum.background.collectTime);
         }},
        {"BkgSpec",
         [](W ws, I, T) -> FieldValue {
             // With the background taken from the spectrum itself, a fixed description replaces
             // the file name; otherwise BkgSpec repeats BkgFile.
             if (ws.spectrum.backgroundFromSpectrum) return std::string("Spectrum data file");
             return ws.spectrum.background.fileName.str();
         }},
        {"AnlLibrary", [](W ws, I, T) -> FieldValue { return ws.params.AnalysisLib.str(); }},
        {"LODLibrary", [](W ws, I, T) -> FieldValue { return ws.params.LODLib.str(); }},
        {"EnergyTol", [](W ws, I, T) { return Real(ws.params.EnergyTol); }},
        {"FitSigma", [](W ws, I, T) { return Real(ws.params.AreaSigma); }},
        {"ActSigma", [](W ws, I, T) { return Real(ws.params.ActSigma); }},
        {"LODSigma", [](W ws, I, T) { return Real(ws.params.LODSigma); }},
        {"GoemCorr", [](W ws, I, T) -> FieldValue { return I{ws.params.GeomCorr}; }},
        {"GoemCorrFile", [](W ws, I, T) -> FieldValue { return ws.params.GeomCorrFile.str(); }},
        {"DensCorr", [](W ws, I, T) -> FieldValue { return I{ws.params.DensityCorr}; }},
        {"MainPeakOnly", [](W ws, I, T) -> FieldValue { return I{ws.params.PrincipalPeakOnly}; }},
        {"UseCalUncert", [](W ws, I, T) -> FieldValue { return I{ws.params.IncludeCalUncert}; }},
        {"AreaBySum", [](W ws, I, T) -> FieldValue { return I{ws.params.AreaBySum}; }},
        {"RoundActs", [](W ws, I, T) -> FieldValue { return I{ws.params.RoundActivities}; }},
        {"InterpolatedEff", [](W ws, I, T) -> FieldValue { return I{ws.params.InterpolatedEff}; }},
    };
    return getters;
}

}  // namespace

// A linear scan in table order; the first match ignoring case wins. The result views the table's
// literal and not the caller's text, so its case is the canonical one and it outlives `column`. An
// empty or unknown name gives nullopt.
std::optional<std::string_view> RecognisedSampleInfoField(std::string_view column) {
    for (const char* field : kSampleInfoFields)
        if (SameNameIgnoringCase(column, field)) return std::string_view(field);
    return std::nullopt;
}

FieldValue SampleInfoFieldValue(const Workspace& ws, std::string_view field, std::int64_t id,
                                std::time_t now) {
    const auto& getters = Getters();
    // The lookup is case-sensitive, so `field` should be the spelling returned by
    // RecognisedSampleInfoField.
    const auto it = getters.find(field);
    // A name that is not in the map gives NULL rather than an error.
    if (it == getters.end()) return std::monostate{};
    return it->second(ws, id, now);
}

}  // namespace corvalites
