/*
 * Answers the report keys that describe the sample, the spectrum's calibrations, its background,
 * the pulser and the results, together with the keys that open sections or control whether a line
 * is kept. SampleKeyword compares the key against each name in turn and returns a fixed-width
 * field, or a Drop, Blank, SkipRest, RestIf or Section value; nullopt means the key is not in this
 * table. The unit fields fall back from the quantification results to the parameters and then to
 * the spectrum's own sample info. The pulser keys go to PulserKey, which drops them unless pulser
 * correction is on and its data is there. PeakPresent is also used by the activity section.
 */
#include "reports/template_keywords_sample.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "calibration/density_correction.h"
#include "calibration/geometry_correction.h"
#include "nuclides/decay_correction.h"
#include "nuclides/limits_of_detection.h"
#include "numeric/report_format.h"
#include "peaks/pulser_correction.h"
#include "peaks/pulser_measure.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

KeyValue Text(std::string text, int width) {
    return KeyValue::Field(std::move(text), width);
}

KeyValue Number(const char* conversion, int width, double value) {
    return KeyValue::Field(FormatNumber(conversion, width, value), width);
}

// Right-aligns the number in `width` characters and never truncates a longer number.
KeyValue Whole(long long value, int width) {
    std::string text = std::to_string(value);
    if (text.size() < static_cast<std::size_t>(width))
        text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    return KeyValue::Field(text, width);
}

KeyValue Date(const DateStamp& d) {
    return Text(FormatDate(d), 11);
}
KeyValue Time(const TimeStamp& t) {
    return Text(FormatTime(t), 5);
}

// Four-character unit fields may lack a terminator: at most four characters.
std::string Units(const std::string& units) {
    return units.substr(0, 4);
}

// "%4s": at most four characters, right-aligned in four.
std::string RightUnits(const std::string& units) {
    std::string u = Units(units);
    if (u.size() < 4) u.insert(0, 4 - u.size(), ' ');
    return u;
}

std::string UnitsField(const std::string& units) {
    return RightUnits(units) + " ";
}

// Units are chosen in this order: the quantification's units when set, then the parameters' units
// when an activity factor is positive, then the units saved with the spectrum. Each is clipped to
// four characters.
std::string ActivityUnits(const Workspace& ws) {
    if (!ws.quant.activityUnits.empty()) return Units(ws.quant.activityUnits);
    if (ws.params.ActFactor > 0.0f) return Units(ws.params.ActUnits.str());
    return Units(ws.spectrum.info.ActivityUnits.str());
}

std::string SizeUnits(const Workspace& ws) {
    if (!ws.quant.sizeUnits.empty()) return Units(ws.quant.sizeUnits);
    return Units(ws.spectrum.info.SizeUnits.str());
}

// After a quantification run, uses its stored decay interval; otherwise computes the interval from
// the sample info.
double DecayMinutes(const Workspace& ws) {
    return ws.quant.ran ? ws.quant.decayIntervalMinutes : DecayIntervalMinutes(ws.spectrum.info);
}

// The five background keys print only while subtraction is on and the background record has at
// least one peak.
bool BackgroundShown(const Workspace& ws) {
    return ws.params.BkgSubtract != 0 && ws.spectrum.background.peakCount > 0;
}

bool GeometryCorrectionInUse(const Workspace& ws) { return GeometryCorrectionInForce(ws); }

// The reason a correction the parameters ask for was not applied, or the
// line dropped.
KeyValue MissingCorrection(const std::string& reason) {
    // An empty reason means nothing is missing, so the line is dropped. Otherwise the field is
    // exactly as wide as the reason.
    if (reason.empty()) return KeyValue::Drop();
    return KeyValue::Field(reason, static_cast<int>(reason.size()));
}

bool SignificantUnidentified(const Workspace& ws) {
    // Stopping below kPeakListRoom keeps the index inside the peak list even when count is larger
    // than its room.
    for (int k = 1; k <= ws.peaks.count && k < kPeakListRoom; ++k) {
        const PeakRecord& p = ws.peaks[k];
        // A single unidentified peak that is present and has a rate uncertainty of 30 or less is
        // enough.
        if (PeakPresent(ws, k) && p.unidentified && p.gammasPerSecondUncert <= 30.0f) return true;
    }
    return false;
}

// The pulser keys say only what is in force: the count-rate correction
// (PCOR) and the gain shift (PCHU, PCHD) while they apply, the calibration's
// width, date and time (PFWH, DATP, TIMP) while one is loaded, the width
// measured now (PCFW) while the pulser peak is in the list.
KeyValue PulserKey(const Workspace& ws, std::string_view key) {
    // With pulser correction off, all seven pulser keys drop their lines.
    if (ws.params.PulserCorr == 0) return KeyValue::Drop();
    const PulserState& pulser = ws.calibrationState.pulser;
    if (key == "PCOR") {
        const auto rate = CurrentPulserRateCorrection(ws);
        if (!rate) return KeyValue::Drop();
        // Gives the percentage by which the measured rate falls short of the reference rate. With
        // reference 1000 and measured 980, the value is 100 × (1000/980 − 1) = 2.04, printed "
        // 2.04".
        return Number("%5.2f", 5, 100.0 * (rate->referenceRate / rate->measuredRate - 1.0));
    }
    if (key == "PCHU" || key == "PCHD") {
        const auto gain = PulserGainOf(pulser);
        if (!gain || !gain->applies()) return KeyValue::Drop();
        // A positive shift prints under PCHU and a negative one under PCHD. Zero or NaN fails both
        // tests, so both lines drop. For example, 1002.5 − 1000 prints "  2.5" for PCHU and drops
        // PCHD.
        const double shift = double(gain->measuredCentre) - double(gain->calibratedCentre);
        if (key == "PCHU" ? !(shift > 0.0) : !(shift < 0.0)) return KeyValue::Drop();
        return Number("%5.1f", 5, std::fabs(shift));
    }
    if (key == "PCFW") {
        const int k = ws.peaks.pulserPeak;
        // A pulser peak index of 0 means none was found; an index outside the list also drops the
        // line.
        if (k <= 0 || k > ws.peaks.count || k >= kPeakListRoom) return KeyValue::Drop();
        return Number("%5.2f", 5, ws.peaks[k].fwhm);
    }
    // PFWH, DATP and TIMP need a loaded pulser calibration.
    if (!pulser.loaded) return KeyValue::Drop();
    if (key == "PFWH") return Number("%5.2f", 5, PulserFwhmKev(ws, pulser.record.width));
    if (key == "DATP") return Date(pulser.record.date);
    // Only TIMP reaches this line, because SampleKeyword passes only the seven pulser keys to this
    // function.
    return Time(pulser.record.time);  // TIMP
}

}  // namespace

bool PeakPresent(const Workspace& ws, int peak) {
    // A peak is present only when its index is in 1..count and below the list room, and its rate
    // is above zero; a NaN rate fails the test.
    if (peak < 1 || peak > ws.peaks.count || peak >= kPeakListRoom) return false;
    return ws.peaks[peak].gammasPerSecond > 0.0f;
}

std::optional<KeyValue> SampleKeyword(const Workspace& ws, std::string_view key) {
    const SampleInfo& s = ws.spectrum.info;
    const DetectorCalibration& cal = ws.spectrum.calibration;
    const BackgroundRecord& bkg = ws.spectrum.background;
    const std::time_t now = std::time(nullptr);

    if (key == "VERS") return Text(kProgramVersionText, 32);
    if (key == "DNOW") return Date(DateOf(now));
    if (key == "TNOW") return Time(TimeOf(now));
    if (key == "SPCF") return Text(ws.spectrum.fileName, 32);
    if (key == "TITL") return Text(FullTitle(s), 48);
    if (key == "SAMN") return Whole(s.SampleNum, 8);
    if (key == "USER") return Text(s.User.str(), 24);
    if (key == "DETN") return Whole(s.DetNum, 5);
    if (key == "GEON") return Whole(s.GeomNum, 5);
    if (key == "MCAN") return Whole(s.McaNum, 5);
    if (key == "ADCN") return Whole(s.AdcNum, 5);
    if (key == "LTIM") return Number("%7.2f", 7, s.LiveTime);
    if (key == "TTIM") return Number("%7.2f", 7, s.TrueTime);
    if (key == "DTIM") {
        // A true time that is zero, negative or NaN prints "?". With true time 100 and live time
        // 95, the value is 5.00, printed "  5.00".
        if (!(s.TrueTime > 0.0f)) return Text("?", 6);
        return Number("%6.2f", 6, 100.0 * (double(s.TrueTime) - s.LiveTime) / s.TrueTime);
    }
    if (key == "DSAV") return Date(s.SaveDate);
    if (key == "TSAV") return Time(s.SaveTime);
    if (key == "DCOL") return Date(s.CollectDate);
    if (key == "TCOL") return Time(s.CollectTime);
    if (key == "DSAM") return Date(s.SampleDate);
    if (key == "TSAM") return Time(s.SampleTime);
    if (key == "DCYD" || key == "DCYM") {
        const double t = DecayMinutes(ws);
        // The interval is rounded to whole minutes and then split into days and minutes. 3000.4
        // becomes 3000 minutes, which is 2 days (2880) and 120 minutes. A non-finite interval
        // counts as 0. A negative one gives 0 days and negative minutes.
        const long long minutes = std::isfinite(t) ? std::llround(t) : 0;
        const long long days = minutes / 1440;
        if (key == "DCYD") return Whole(days, 6);
        return Whole(minutes - days * 1440, 5);
    }
    if (key == "SAMS") {
        // Foreign formats carry a longer quantity-units text.
        const std::string quantity = s.QuantityUnits.str();
        // When the quantity-units text is set, it is printed unclipped in a 24-wide field.
        // Otherwise the size units are clipped to four characters, giving 9 + 1 + 4 = 14
        // characters.
        if (!quantity.empty())
            return Text(FormatNumber("%9.4f", 9, s.SampleSize) + " " + quantity, 24);
        return Text(FormatNumber("%9.4f", 9, s.SampleSize) + " " + RightUnits(s.SizeUnits.str()),
                    14);
    }
    if (key == "SAMW")
        return Text(FormatNumber("%9.4f", 9, s.SampleWht) + " " + RightUnits(s.WeightUnits.str()),
                    14);
    if (key == "CFAC") return Number("%9.4f", 9, s.CorrFactor);
    if (key == "GEOD") return Text(cal.geometryDescription.str(), 40);
    if (key == "DETF") return s.DetectorFile > 0 ? Whole(s.DetectorFile, 5) : KeyValue::Drop();
    if (key == "DENC") return Date(cal.energyDate);
    if (key == "TENC") return Time(cal.energyTime);
    // When no shape calibration date is set, the shape date and time fall back to those of the
    // energy calibration.
    if (key == "DSHP") return Date(cal.shapeDate.isSet() ? cal.shapeDate : cal.energyDate);
    if (key == "TSHP") return Time(cal.shapeDate.isSet() ? cal.shapeTime : cal.energyTime);
    if (key == "DEFC") return Date(cal.efficiencyDate);
    if (key == "TEFC") return Time(cal.efficiencyTime);
    if (key == "AUNI") return Text(UnitsField(ActivityUnits(ws)), 5);
    if (key == "UNIT") return Text(UnitsField(SizeUnits(ws)), 5);
    // Both units are clipped to four characters but not padded, so "Bq/kg" is 5 characters in a
    // 16-wide field.
    if (key == "ORTE") return Text(ActivityUnits(ws) + "/" + SizeUnits(ws), 16);
    if (key == "BTTL" || key == "BKGD" || key == "BKGT" || key == "BKGL" || key == "BKGS") {
        if (!BackgroundShown(ws)) return KeyValue::Drop();
        if (key == "BTTL") return Text(bkg.title.str(), 47);
        if (key == "BKGD") return Date(bkg.collectDate);
        if (key == "BKGT") return Time(bkg.collectTime);
        if (key == "BKGL")
            return Whole(std::isfinite(bkg.liveTime)
                             ? static_cast<long long>(std::clamp(bkg.liveTime, -1e12f, 1e12f))
                             : 0,
                         6);
        // Only BKGS reaches this line, and it prints the background file name.
        return Text(bkg.fileName.str(), 12);
    }
    if (key == "ACTS") return KeyValue::Section(kSectionActivities);
    if (key == "UNPK") return SignificantUnidentified(ws) ? KeyValue::Blank() : KeyValue::Drop();
    // LODR gives a blank line when limits are calculated; otherwise it returns SkipRest.
    if (key == "LODR") return ws.params.CalcLOD != 0 ? KeyValue::Blank() : KeyValue::SkipRest();
    if (key == "CORR" || key == "AERR" || key == "%ERR") return KeyValue::Drop();  // options
    if (key == "LODS") return KeyValue::Section(kSectionLimits);
    if (key == "LODD") return Text(LimitTypeName(ws.params.LODType), 30);
    if (key == "RESU") return KeyValue::Section(kSectionLibrary);
    if (key == "GEOM") return KeyValue::RestIf(GeometryCorrectionInUse(ws));
    // Claimed only when the efficiencies really came from the correction.
    if (key == "DENS") return KeyValue::RestIf(DensityCorrectionInForce(ws));
    if (key == "NODC") return MissingCorrection(MissingDensityCorrection(ws));
    if (key == "NOGC") return MissingCorrection(MissingGeometryCorrection(ws));
    if (key == "SAMU") return Number("%5.1f", 5, s.SampleUncert);
    if (key == "CALU") return Number("%5.1f", 5, cal.totalUncertainty);
    // SPCC keeps the rest of the line only when the sample names no detector file.
    if (key == "SPCC") return KeyValue::RestIf(s.DetectorFile == 0);
    if (key == "GEOF")
        return GeometryCorrectionInUse(ws) ? Text(ws.params.GeomCorrFile.str(), 12)
                                           : KeyValue::Drop();
    // NOPK keeps the rest of the line only when pulser correction is on but no pulser peak was
    // found.
    if (key == "NOPK")
        return KeyValue::RestIf(ws.params.PulserCorr != 0 && ws.peaks.pulserPeak == 0);
    if (key == "PCOR" || key == "PCHU" || key == "PCHD" || key == "PFWH" || key == "PCFW" ||
        key == "DATP" || key == "TIMP")
        return PulserKey(ws, key);
    if (key == "SLOC") return Text(s.SamLocat.str(), 32);
    if (key == "SIDE") return Text(s.SamID.str(), 16);
    // When the sample type is empty, the text comes from SampleTypeText and gets a 24-wide field
    // instead of 16.
    if (key == "STYP") return Text(SampleTypeText(s), s.SamType.empty() ? 24 : 16);
    if (key == "CUST") return KeyValue::Section(kSectionCustom);
    if (key == "DETD") return Text(ws.foreignDetectorDescription, 64);
    // Keys of other reports (the results database) print blanks here.
    if (key == "ISO " || key == "GPSD" || key == "UNID" || key == "COMP" || key == "HEAD" ||
        key == "CO_O" || key == "FWHM" || key == "CHAN" || key == "GROS" || key == "186R")
        return KeyValue::Blank();
    // Not a sample key; the caller handles the key as unknown or tries another table.
    return std::nullopt;
}

}  // namespace corvalites
