/*
 * Maps a four-character report key to the field that prints one analysis parameter, reading the
 * workspace's parameters and, for DATD and SPCD, its spectra directories. ParameterKeyword
 * compares the key against each name in turn and returns the first match. The small helpers build
 * the fixed-width fields: Whole right-aligns an integer in five characters, Number goes through
 * FormatNumber, and Directory clips a path to the room left before column 78. Settings whose
 * feature is off return KeyValue::Drop, yes/no settings return RestIf on their value, and an
 * unknown key returns nullopt so the caller can try another table.
 */
#include "reports/template_keywords_parameters.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "numeric/report_format.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

// The column that DATD and SPCD values should not pass. A keyword starting at column 60 gets 78 -
// 60 = 18 characters.
constexpr std::size_t kLastColumn = 78;

KeyValue Text(std::string text, int width) {
    return KeyValue::Field(std::move(text), width);
}

KeyValue Number(const char* conversion, int width, double value) {
    return KeyValue::Field(FormatNumber(conversion, width, value), width);
}

// Pads on the left to five characters but never truncates. For example, 123456 keeps all six
// digits while the field width stays 5.
KeyValue Whole(long long value) {
    std::string text = std::to_string(value);
    if (text.size() < 5) text.insert(0, 5 - text.size(), ' ');
    return KeyValue::Field(text, 5);
}

// The first flag that is set wins, tested in the order linear, non-linear, find best. When none is
// set the text is empty, and CONT still gets a width of 5.
std::string ContinuumText(const AnalysisParameters& p) {
    if (p.ContLinear) return "Continuum fixed at Linear";
    if (p.ContNonLinear) return "Continuum fixed at Non-linear";
    if (p.ContFindBest) return "Find Best Continuum function enabled";
    return "";
}

// A directory clipped so that it ends before column 78 (at least 5 characters).
KeyValue Directory(const std::filesystem::path& dir, std::size_t column) {
    // Leaves at least 5 characters. At column 50, 55 < 78 gives room 28. At column 75, 80 < 78
    // fails, so room is 5 and the value can pass column 78.
    const std::size_t room = column + 5 < kLastColumn ? kLastColumn - column : 5;
    std::string text = dir.string();
    // Clipping keeps the start of the path and cuts its end.
    if (text.size() > room) text.resize(room);
    return Text(text, static_cast<int>(room));
}

}  // namespace

std::optional<KeyValue> ParameterKeyword(const Workspace& ws, std::string_view key,
                                         std::size_t column) {
    const AnalysisParameters& p = ws.params;
    if (key == "DEFN") return Whole(p.DetectorNumber);
    if (key == "APPL") return Text(p.AppName.str(), 16);
    if (key == "MAXD") return Whole(p.MaxDeadTime);
    if (key == "STAR") return Number("%5.0f", 5, p.SearchStart);
    if (key == "STOP") return Number("%5.0f", 5, p.SearchStop);
    if (key == "PKSD") return Number("%5.1f", 5, p.SearchDiscrim);
    if (key == "PKSS") return Number("%5.1f", 5, p.SearchSmooth);
    // PLIB prints the library name only while library peak search is used; otherwise its line is
    // dropped.
    if (key == "PLIB") return p.UseLibSearch ? Text(p.PeakSearchLib.str(), 32) : KeyValue::Drop();
    if (key == "PSIG") return Number("%5.3f", 5, p.AreaSigma);
    if (key == "MAXP") return Whole(p.MaxAreaUncert);
    if (key == "ENDC") return Whole(p.RegionEndChannels);
    if (key == "PKSF") return Whole(p.PeakSepFactor);
    if (key == "MAXW") return Number("%5.3f", 5, p.MaxWidthChange);
    if (key == "ITSP") return KeyValue::RestIf(p.IterPosSingle != 0);
    if (key == "ITMU") return KeyValue::RestIf(p.IterPosMulti != 0);
    if (key == "ITWI") return KeyValue::RestIf(p.IterWidth != 0);
    if (key == "ITTA") return KeyValue::RestIf(p.IterTailing != 0);
    if (key == "CONT") {
        const std::string text = ContinuumText(p);
        return Text(text, std::max<int>(5, static_cast<int>(text.size())));
    }
    if (key == "511D") return KeyValue::RestIf(p.Double511 != 0);
    // The discriminator is shown only while new-peak search is on.
    if (key == "NPKD") return p.NewPeaks ? Number("%5.1f", 5, p.NewPeakDiscrim) : KeyValue::Drop();
    if (key == "BKGF") {
        // With subtraction on, a background taken from the spectrum file prints a fixed text in
        // place of the default background file name.
        if (!p.BkgSubtract) return KeyValue::Drop();
        if (ws.spectrum.backgroundFromSpectrum) return Text("Spectrum data file", 18);
        return Text(p.DefaultBkgFile.str(), 12);
    }
    if (key == "UNLP") return KeyValue::RestIf(p.UnconditionalLibPeaks != 0);
    if (key == "ALIB") return Text(p.AnalysisLib.str(), 32);
    if (key == "SLIB") return KeyValue::RestIf(p.UseSumLibrary != 0);
    if (key == "ETOL") return Number("%5.2f", 5, p.EnergyTol);
    if (key == "CONF") return Number("%5.3f", 5, p.MinConfidence);
    if (key == "ASIG") return Number("%5.3f", 5, p.ActSigma);
    if (key == "UPPK") return KeyValue::RestIf(p.PrincipalPeakOnly != 0);
    // This key is inverted: the rest of the line is kept when the calibration uncertainty is not
    // included.
    if (key == "ICUN") return KeyValue::RestIf(p.IncludeCalUncert == 0);
    if (key == "ASUM") return KeyValue::RestIf(p.AreaBySum != 0);
    if (key == "ACCH") return KeyValue::RestIf(p.ConsistencyCheck != 0);
    if (key == "ACTR") return KeyValue::RestIf(p.RoundActivities != 0);
    // A threshold of zero or below drops the line.
    if (key == "LODC")
        return p.LODCheckThreshold > 0 ? Whole(p.LODCheckThreshold) : KeyValue::Drop();
    if (key == "INTE") return KeyValue::RestIf(p.InterpolatedEff != 0);
    if (key == "DCEN") return KeyValue::RestIf(p.DensityCorr != 0);
    if (key == "GCEN") return KeyValue::RestIf(p.GeomCorr != 0);
    if (key == "ACTU") {
        // Keeps the first four characters of the units, right-aligned, plus a blank. For example,
        // "Bq" becomes "  Bq ".
        std::string units = p.ActUnits.str().substr(0, 4);
        if (units.size() < 4) units.insert(0, 4 - units.size(), ' ');
        return Text(units + " ", 5);
    }
    if (key == "ACFA") return Number("%9.2e", 9, p.ActFactor);
    if (key == "LLIB") return p.CalcLOD ? Text(p.LODLib.str(), 32) : KeyValue::Drop();
    if (key == "LSIG") return Number("%5.3f", 5, p.LODSigma);
    if (key == "AUXP") return p.UseAuxPeaks ? Text(p.AuxPeaksFile.str(), 12) : KeyValue::Drop();
    // The float is clamped to ±1e9 before the cast so the conversion stays in range. NaN or
    // infinity prints 0, and the fraction is cut toward zero: 12.7 prints "   12".
    if (key == "MAXA")
        return Whole(std::isfinite(p.MaxActUncert)
                         ? static_cast<long long>(std::clamp(p.MaxActUncert, -1e9f, 1e9f))
                         : 0);
    if (key == "DATD") return Directory(ws.currentSpectraDir, column);
    if (key == "SPCD") return Directory(ws.currentOtherSpectraDir, column);
    // Not a parameters key; the caller tries the sample table or other lookups.
    return std::nullopt;
}

}  // namespace corvalites
