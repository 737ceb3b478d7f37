/*
 * Builds the results of the last analysis as one JSON document with keys kept in written order,
 * and writes it to a file. JsonResultsText puts the document together from section builders. Each
 * builder reads one part of the Workspace: sample header, calibration and its corrections,
 * library, analysis range, peaks, reported nuclides and limits of detection. None of them changes
 * the workspace. Every text passes through Utf8() and every float or double through Number(), so
 * bytes that are not UTF-8 are read as Latin-1 and values that are not finite become null.
 * WriteJsonResults turns that text into bytes and replaces the target file whole, telling the user
 * when it cannot.
 */
#include "reports/json_results.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calibration/calibration_file.h"
#include "calibration/current_calibration.h"
#include "calibration/density_correction.h"
#include "calibration/geometry_correction.h"
#include "peaks/pulser_correction.h"
#include "platform/file_hash.h"
#include "platform/file_io.h"
#include "platform/text_trim.h"
#include "reports/unidentified_peaks.h"
#include "workspace/library_files.h"
#include "workspace/workspace.h"

#ifndef CORVALITES_VERSION
// This name is written as the program version when the build defines none.
#define CORVALITES_VERSION "unknown"
#endif

namespace corvalites {

namespace {

// Keys stay in the order written, so the document reads like the reports.
using json = nlohmann::ordered_json;

// Record fields are float: convert through their shortest decimal form so that
// 0.1f is written 0.1 and not 0.10000000149011612.
json Number(float value) {
    // Infinities and NaN become null, because JSON has no literal for them.
    if (!std::isfinite(value)) return nullptr;
    char text[32];
    // to_chars with no precision gives the shortest text that reads back as the same float.
    // Parsing that text as a double keeps those digits, so 0.1f becomes the double 0.1.
    const auto result = std::to_chars(text, text + sizeof text, value);
    double shortest = value;
    // If parsing fails, from_chars leaves `shortest` as it was, which is the float's exact widened
    // value.
    std::from_chars(text, result.ptr, shortest);
    return shortest;
}

// Doubles are written as they are; only values that are not finite become null.
json Number(double value) {
    if (!std::isfinite(value)) return nullptr;
    return value;
}

// Checks well-formed UTF-8 by the standard byte ranges. Only 0xC2 to 0xF4 may lead a sequence. For
// four lead bytes the range of the second byte is narrowed, and every later byte must be of the
// form 10xxxxxx.
bool ValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        unsigned char low = 0x80;   // bounds of the second byte (no overlong forms,
        unsigned char high = 0xBF;  // no surrogates, nothing above U+10FFFF)
        if (c < 0x80) {
            ++i;
            continue;
        }
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            // After E0 the second byte must be at least A0; lower values would be overlong
            // three-byte forms.
            if (c == 0xE0) low = 0xA0;
            // ED followed by A0 or above would encode the surrogates D800 to DFFF.
            if (c == 0xED) high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            // After F0 the second byte must be at least 90; lower values would be overlong
            // four-byte forms.
            if (c == 0xF0) low = 0x90;
            // F4 followed by 90 or above would go past U+10FFFF.
            if (c == 0xF4) high = 0x8F;
        } else {
            // Continuation bytes, the overlong leads C0 and C1, and F5 and above cannot start a
            // sequence.
            return false;
        }
        // Rejects a sequence cut off by the end of the text. Since i < size here, size - 1 - i
        // cannot wrap, so later indexing stays in bounds.
        if (extra > text.size() - 1 - i) return false;
        const auto second = static_cast<unsigned char>(text[i + 1]);
        if (second < low || second > high) return false;
        for (std::size_t k = 2; k <= extra; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        }
        i += extra + 1;
    }
    return true;
}

// Texts from spectrum and library files are bytes in the Windows code page of
// the machine that wrote them (the 0xE4 mark of derived nuclides among them).
// JSON needs UTF-8: text that is not valid UTF-8 is taken as Latin-1.
std::string Utf8(std::string_view bytes) {
    // Text that is already valid UTF-8 passes unchanged, so it is never encoded twice.
    if (ValidUtf8(bytes)) return std::string(bytes);
    std::string text;
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            text += ch;
        } else {
            // Each byte from 0x80 up maps to the code point of the same value, which takes two
            // bytes: 0xE4 gives 0xC3 (0xC0|3) followed by 0xA4 (0x80|0x24).
            text += static_cast<char>(0xC0 | (c >> 6));
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return text;
}

// Fixed-width fields are padded with blanks (names) or may end in blanks.
std::string Trimmed(std::string_view text) {
    // Trimming comes before the conversion, so trailing blanks and NULs of fixed-width fields
    // never reach the output.
    return Utf8(TrimEnd(text, kSpacesAndNuls));
}

// A text that is empty after trimming becomes null, so a blank field and a missing one read alike.
json TextOrNull(std::string_view text) {
    std::string t = Trimmed(text);
    if (t.empty()) return nullptr;
    return t;
}

json IsoDate(const DateStamp& date) {
    // An unset date, or one whose parts fall outside these ranges, gives null rather than a
    // malformed date. The day is checked only against 1 to 31.
    if (!date.isSet() || date.month < 1 || date.month > 12 || date.day < 1 || date.day > 31 ||
        date.year < 1 || date.year > 9999)
        return nullptr;
    char text[32];
    // Fixed zero-padded widths of 4, 2 and 2 digits give the ISO 8601 date form.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return std::string(text);
}

json IsoTime(const DateStamp& date, const TimeStamp& time) {
    // A time whose date is null is null too, so a time never appears without its date. Seconds are
    // not kept.
    if (IsoDate(date).is_null() || time.hour < 0 || time.hour > 23 || time.minute < 0 ||
        time.minute > 59)
        return nullptr;
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d", time.hour, time.minute);
    return std::string(text);
}

json Stamp(const DateStamp& date, const TimeStamp& time) {
    // Each stamp is an object holding a date and a time, and either of them may be null.
    return {{"date", IsoDate(date)}, {"time", IsoTime(date, time)}};
}

int PeakCount(const Workspace& ws) {
    // The count is clamped to 0 through entries.size() - 1. For example, 100 entries with count
    // 120 gives 99, and a negative count gives 0. With no entries the result is -1, and
    // PeaksSection's loop then does not run.
    const int room = static_cast<int>(ws.peaks.entries.size()) - 1;
    return ws.peaks.count < 0 ? 0 : (ws.peaks.count > room ? room : ws.peaks.count);
}

// The reported nuclide a peak is attributed to. The attribution holds its
// index in the analysis library as the analysis merged it (with the cascade
// summing nuclides); the library in memory is the file's again by now, so the
// name comes from the reported list, not from the library.
std::string AttributedName(const Workspace& ws, int libraryIndex) {
    // A negative index means the peak has no attribution. The empty name returned here is written
    // as null by PeaksSection.
    if (libraryIndex < 0) return {};
    // The first reported nuclide with this index wins. Its eighth character, the flag, is cut off
    // as in NuclidesSection.
    for (const ReportedNuclide& r : ws.quant.reported)
        if (r.libraryIndex == libraryIndex) return Trimmed(PaddedName(r.name).substr(0, 7));
    return {};
}

std::string SpecificUnits(const Workspace& ws) {
    // Specific activity units are the activity units over the size units, for example Bq/kg.
    return Trimmed(ws.quant.activityUnits) + "/" + Trimmed(ws.quant.sizeUnits);
}

json SampleSection(const Workspace& ws) {
    const SampleInfo& s = ws.spectrum.info;
    // Texts are trimmed and floats go through Number(). Only the description turns into null when
    // it is empty; the other texts stay as empty strings.
    return {
        {"title", Trimmed(TitleText(s))},
        {"description", TextOrNull(DescriptionText(s))},
        {"sampleId", Trimmed(s.SamID.str())},
        {"location", Trimmed(s.SamLocat.str())},
        {"type", Trimmed(s.SamType.str())},
        {"user", Trimmed(s.User.str())},
        {"sampleNumber", s.SampleNum},
        {"collection", Stamp(s.CollectDate, s.CollectTime)},
        {"sampling", Stamp(s.SampleDate, s.SampleTime)},
        {"irradiation", Stamp(s.IrradDate, s.IrradTime)},
        {"sampleSize", Number(s.SampleSize)},
        {"sizeUnits", Trimmed(s.SizeUnits.str())},
        {"sampleUncertaintyPercent", Number(s.SampleUncert)},
        {"liveTimeSeconds", Number(s.LiveTime)},
        {"realTimeSeconds", Number(s.TrueTime)},
        {"detector", s.DetNum},
        {"geometry", s.GeomNum},
        {"channels", s.NumChannels},
    };
}

// The calibration file the record was loaded from: DetectorFile, else the
// spectrum's detector, else the parameters' one (the rule the save uses).
// A correction of the efficiency: asked for in the parameters, really used
// by the efficiencies, and why not when asked for and not used.
json Correction(bool requested, bool applied, const std::string& missing) {
    return {{"requested", requested},
            {"applied", applied},
            {"notAppliedReason", missing.empty() ? json(nullptr) : json(missing)}};
}

// The pulser correction: requested, whether the count-rate correction was
// applied to this spectrum's areas and with which factor, and the gain shift
// the pulser peak showed when the gain correction was in force.
json PulserCorrection(const Workspace& ws) {
    // When the correction is not requested nothing is computed, so both rate and gain stay empty
    // and both of their numbers are null.
    const bool requested = ws.params.PulserCorr != 0;
    const PulserState& pulser = ws.calibrationState.pulser;
    const auto rate = requested ? CurrentPulserRateCorrection(ws) : std::nullopt;
    const auto gain = requested ? PulserGainOf(pulser) : std::nullopt;
    std::string missing;
    // The reason is the first failing condition in this order: no calibration, a calibration
    // without rate correction, no pulser peak found, or otherwise rates that give no correction.
    if (requested && !rate) {
        if (!pulser.loaded)
            missing = "no pulser calibration is loaded for the detector";
        else if (pulser.record.rateCorrection == 0)
            missing = "the pulser calibration does not correct the count rate";
        else if (!pulser.measured.found)
            missing = "no pulser peak was found";
        else
            missing = "the pulser count rates are not usable";
    }
    json out = Correction(requested, rate.has_value(), missing);
    // The factor is the reference rate over the measured rate; for example, 1000 and 800 give
    // 1.25. A measured rate of zero gives infinity or NaN, which Number() writes as null.
    out["countRateFactor"] =
        rate ? Number(rate->referenceRate / rate->measuredRate) : json(nullptr);
    out["gainShiftChannels"] =
        gain && gain->applies() ? Number(double(gain->measuredCentre) - gain->calibratedCentre)
                                : json(nullptr);
    return out;
}

json CalibrationSection(const Workspace& ws) {
    const DetectorCalibration& c = ws.spectrum.calibration;
    json file = nullptr;
    json hash = nullptr;
    // Only a loaded calibration names a file; otherwise both the file and its hash stay null.
    if (ws.calibrationState.loaded) {
        const SampleInfo& s = ws.spectrum.info;
        // Zero counts as unset at each step, so the parameters' detector number is used only when
        // both spectrum fields are zero.
        const int number = s.DetectorFile != 0 ? s.DetectorFile
                           : s.DetNum != 0     ? s.DetNum
                                               : ws.params.DetectorNumber;
        const std::string name = CalibrationFileName(number);
        file = name;
        if (const auto dir = CalibrationDirectory(ws)) {
            // The hash is taken of the file as it is on disk now. It stays null when the directory
            // is unknown or the file cannot be hashed.
            if (const auto sha = Sha256OfFile(*dir / name)) hash = *sha;
        }
    }
    json energy = Stamp(c.energyDate, c.energyTime);
    // The energy calibration counts as done when it has at least two terms.
    energy["calibrated"] = c.energyTerms >= 2.0f;
    json efficiency = Stamp(c.efficiencyDate, c.efficiencyTime);
    efficiency["geometryDescription"] = Trimmed(c.geometryDescription.str());
    return {
        {"detectorFile", file},
        {"detectorFileSha256", hash},
        {"energy", energy},
        {"shape", Stamp(c.shapeDate, c.shapeTime)},
        {"efficiency", efficiency},
        {"densityCorrection", Correction(ws.params.DensityCorr != 0, DensityCorrectionInForce(ws),
                                         MissingDensityCorrection(ws))},
        {"geometryCorrection", Correction(ws.params.GeomCorr != 0, GeometryCorrectionInForce(ws),
                                          MissingGeometryCorrection(ws))},
        {"pulserCorrection", PulserCorrection(ws)},
    };
}

json LibrarySection(const Workspace& ws) {
    // With no library loaded both keys are still written, as null, so the layout never changes.
    if (ws.library.name.empty()) return {{"name", nullptr}, {"sha256", nullptr}};
    json hash = nullptr;
    if (const auto sha = Sha256OfFile(LibraryPath(ws, ws.library.name))) hash = *sha;
    return {{"name", Utf8(ws.library.name)}, {"sha256", hash}};
}

json AnalysisSection(const Workspace& ws) {
    const QuantitativeResults& q = ws.quant;
    // A range is reported only when the high end is above the low end; equal or reversed ends give
    // two nulls.
    const bool ranged = q.energyHigh > q.energyLow;
    return {
        {"performed", q.ran},
        {"energyLowKeV", ranged ? Number(q.energyLow) : json(nullptr)},
        {"energyHighKeV", ranged ? Number(q.energyHigh) : json(nullptr)},
        {"decayIntervalMinutes", Number(q.decayIntervalMinutes)},
        {"activityUncertaintySigma", Number(ws.params.ActSigma)},
        {"interferenceMatrixTooBig", q.matrixTooBig},
        {"aborted", q.aborted},
        {"significantUnidentifiedPeaks", q.significantUnidentified},
    };
}

json PeaksSection(const Workspace& ws) {
    json peaks = json::array();
    const auto& attribution = ws.quant.peakAttribution;
    // Peaks are numbered from 1, and the attribution is indexed by the same number. A peak beyond
    // the attribution's size gets a null nuclide.
    for (int n = 1; n <= PeakCount(ws); ++n) {
        const PeakRecord& p = ws.peaks[n];
        json nuclide = nullptr;
        if (static_cast<std::size_t>(n) < attribution.size()) {
            const std::string name = AttributedName(ws, attribution[static_cast<std::size_t>(n)]);
            if (!name.empty()) nuclide = Utf8(name);
        }
        // A peak counts as present when its net-area uncertainty is positive. Identified also
        // needs an analysis that ran and no unidentified mark on the peak.
        peaks.push_back({
            {"number", n},
            {"centroid", Number(p.centroid)},
            {"energyKeV", Number(ChannelToEnergy(ws, p.centroid))},
            {"fwhm", Number(p.fwhm)},
            {"netArea", Number(p.netArea)},
            {"netAreaUncertaintyPercent", Number(p.netAreaUncert)},
            {"gammasPerSecond", Number(p.gammasPerSecond)},
            {"gammasPerSecondUncertaintyPercent", Number(p.gammasPerSecondUncert)},
            {"present", p.netAreaUncert > 0.0f},
            {"fitted", p.fitted != 0},
            {"identified", ws.quant.ran && p.netAreaUncert > 0.0f && !p.unidentified},
            {"significantUnidentified", p.significantUnidentified},
            {"widthAtLimit", p.widthAtLimit},
            {"nuclide", nuclide},
        });
    }
    return peaks;
}

json FlagText(char flag) {
    // The no-flag character and NUL both give null; any other flag is written as a one-character
    // string.
    if (flag == kFlagNone || flag == '\0') return nullptr;
    return std::string(1, flag);
}

json NuclidesSection(const Workspace& ws) {
    json nuclides = json::array();
    const std::string specific = SpecificUnits(ws);
    for (const ReportedNuclide& r : ws.quant.reported) {
        // The reported name carries the flag in its eighth character.
        const std::string name = Trimmed(PaddedName(r.name).substr(0, 7));
        const double corrected = r.decayCorrected;
        const double uncert = r.decayCorrectedUncert;
        json correctedPercent = nullptr;
        // The percentage is derived from the absolute uncertainty, and it is left null for a zero
        // value to avoid dividing by zero. For example, 2.5 on an activity of 50 gives 5. The
        // absolute value keeps a negative activity from giving a negative percentage.
        if (corrected != 0.0) correctedPercent = Number(100.0 * uncert / std::fabs(corrected));
        nuclides.push_back({
            {"name", Utf8(name)},  // a cascade summing nuclide carries the 0xE4 mark
            {"flag", FlagText(r.flag)},
            {"confidence", Number(r.confidence)},
            {"halfLifeMinutes",
             r.halfLifeMinutes > 0.0 ? Number(r.halfLifeMinutes) : json(nullptr)},
            {"cascadeSumming", r.cascadeSumming},
            {"activity",
             {{"value", Number(r.activity)},
              {"uncertaintyPercent", Number(r.uncertaintyPercent)},
              {"units", "Bq"}}},
            {"specificActivity",
             {{"value", Number(r.specificActivity)},
              {"uncertaintyPercent", Number(r.uncertaintyPercent)},
              {"units", specific}}},
            {"decayCorrectedActivity",
             {{"value", Number(corrected)},
              {"uncertainty", Number(uncert)},
              {"uncertaintyPercent", correctedPercent},
              {"units", specific}}},
        });
    }
    return nuclides;
}

json LimitsSection(const Workspace& ws) {
    json limits = json::array();
    const std::string specific = SpecificUnits(ws);
    for (const NuclideLimit& l : ws.quant.limits) {
        // A limit that was not computed still gets its name, note, line count and units, but its
        // two values are null.
        limits.push_back({
            {"name", Utf8(Trimmed(PaddedName(l.name).substr(0, 7)))},
            {"computed", l.computed},
            {"note", TextOrNull(l.note)},
            {"lineCount", l.lineCount},
            {"specificLimit", l.computed ? Number(l.specificLimit) : json(nullptr)},
            {"decayCorrectedLimit", l.computed ? Number(l.decayCorrectedLimit) : json(nullptr)},
            {"units", specific},
        });
    }
    return limits;
}

}  // namespace

std::string JsonResultsText(const Workspace& ws) {
    // An empty source path is written as null rather than as an empty string.
    const json spectrumPath = ws.spectrum.sourcePath.empty()
                                  ? json(nullptr)
                                  : json(Utf8(ws.spectrum.sourcePath.string()));
    const json document = {
        {"schemaVersion", kJsonResultsSchemaVersion},
        {"program", {{"name", "Corvalites"}, {"version", CORVALITES_VERSION}}},
        {"spectrum",
         {{"file", Utf8(ws.spectrum.fileName)},
          {"path", spectrumPath},
          {"format", ws.spectrum.format}}},
        {"sample", SampleSection(ws)},
        {"calibration", CalibrationSection(ws)},
        {"library", LibrarySection(ws)},
        {"analysis", AnalysisSection(ws)},
        {"peaks", PeaksSection(ws)},
        {"nuclides", NuclidesSection(ws)},
        {"limitsOfDetection", LimitsSection(ws)},
    };
    // Every text went through Utf8(), so replacing is only a last guard
    // against an exception escaping.
    return document.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

int WriteJsonResults(const Workspace& ws, const std::filesystem::path& target) {
    const std::string text = JsonResultsText(ws);
    // The text is copied into bytes for WriteFileAtomically, which replaces the target whole.
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    if (!WriteFileAtomically(target, bytes)) {
        // The user is told here, so callers only need to check the returned 0.
        ws.prompt.Tell("Error writing results file " + target.string());
        return 0;
    }
    return 1;
}

}  // namespace corvalites
