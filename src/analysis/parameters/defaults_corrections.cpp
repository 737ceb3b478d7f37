/*
 * Repairs a loaded defaults record and copies the user's preferences into it. ApplyLoadCorrections
 * clamps ranges, puts the shipped defaults in place of non-positive or non-finite values, fills
 * unset names, and replaces file name fields that are not plain names, reporting which were
 * replaced. DefaultDatabaseName supplies both the database name that fills an unset name and the
 * replacement for an unplain one. Because it reads DetectorNumber, the detector number is
 * corrected first.
 */
#include "analysis/parameters/defaults_corrections.h"

#include <cmath>
#include <cstdio>

#include "analysis/parameters/shipped_defaults.h"
#include "platform/plain_names.h"

namespace corvalites {
namespace {

// A value that must be positive: zero sigmas and tolerances divide by zero or
// match nothing.
void RepairPositive(float& value, float shipped) {
    // std::isfinite also sends NaN and infinities back to the shipped value.
    if (!std::isfinite(value) || value <= 0.0f) value = shipped;
}

// An empty field is allowed, because it means no file. Only a non-empty name that is not plain is
// replaced, and its field name is added to `reset` for the warning.
template <std::size_t N>
void RepairName(FixedText<N>& field, const FixedText<N>& replacement, const char* name,
                std::vector<std::string>& reset) {
    if (field.empty() || IsPlainFileName(field.str())) return;
    field = replacement;
    reset.emplace_back(name);
}

}  // namespace

// Each field is assigned as a whole, and everything not listed here keeps the value `to` already
// had.
void RestoreGlobalPreferences(AnalysisParameters& to, const AnalysisParameters& from) {
    to.PromptAddPeak = from.PromptAddPeak;
    to.PromptRemovePeak = from.PromptRemovePeak;
    to.DisplaySpectrum = from.DisplaySpectrum;
    to.AlwaysShowFit = from.AlwaysShowFit;
    to.StatusBar = from.StatusBar;
    to.LargePoints = from.LargePoints;
    to.FitDelay = from.FitDelay;
    to.reportFontSize = from.reportFontSize;
    to.reportFontFace = from.reportFontFace;
    to.reportWindowSetting = from.reportWindowSetting;
    to.PlotType = from.PlotType;
    to.PauseAfterFit = from.PauseAfterFit;
    to.MoveMouse = from.MoveMouse;
    to.windowWidth = from.windowWidth;
    to.windowHeight = from.windowHeight;
    to.windowLeft = from.windowLeft;
    to.windowTop = from.windowTop;
    to.AppName = from.AppName;
}

std::string DefaultDatabaseName(const AnalysisParameters& p) {
    if (!p.NumberedDbase) return "DBase";
    char name[16];
    // With numbered databases, detector 7 gives "DBase007" and detector 42 gives "DBase042".
    std::snprintf(name, sizeof name, "DBase%03d", p.DetectorNumber);
    return name;
}

std::vector<std::string> ApplyLoadCorrections(AnalysisParameters& p) {
    // The shipped values are built once and serve as the replacement for every repair below.
    const AnalysisParameters shipped = ShippedDefaults();
    // This comes before the database name, which DefaultDatabaseName builds from DetectorNumber.
    if (p.DetectorNumber < 0 || p.DetectorNumber > 99) p.DetectorNumber = 0;
    if (p.MaxDeadTime > 100 || p.MaxDeadTime < 0) p.MaxDeadTime = 0;
    if (!(p.DryWetRatio <= 1.0f)) p.DryWetRatio = 1.0f;  // NaN too
    // A factor outside 5-20 falls back to 11, not to the nearest bound.
    if (p.PeakSepFactor < 5 || p.PeakSepFactor > 20) p.PeakSepFactor = 11;
    if (p.RegionEndChannels <= 0) p.RegionEndChannels = 15;
    if (p.MaxAreaUncert <= 0) p.MaxAreaUncert = 50;
    // Any value other than 1 becomes 0, so the field is strictly 0 or 1 afterwards.
    if (p.UnconditionalLibPeaks != 1) p.UnconditionalLibPeaks = 0;
    // A marker other than -1 means the database name was never set, so the name is filled in and
    // the marker is set to -1 so this happens only once.
    if (p.databaseMarker != -1) {
        p.DatabaseName.set(DefaultDatabaseName(p));
        p.databaseNameSet = 1;
        p.databaseMarker = -1;
    }
    if (p.reportTemplateMarker != -1) {
        p.ReportTemplate.set("report.tpl");
        p.reportTemplateMarker = -1;
    }
    // The first test already catches NaN; isfinite also catches an infinite factor.
    if (!(p.WidthFactor >= 1.0f) || !std::isfinite(p.WidthFactor)) p.WidthFactor = 2.55f;
    if (p.NumberedPrefix.empty()) p.NumberedPrefix.set("SP");

    // Values a record of zeros would leave unusable.
    RepairPositive(p.AreaSigma, shipped.AreaSigma);
    RepairPositive(p.ActSigma, shipped.ActSigma);
    RepairPositive(p.LODSigma, shipped.LODSigma);
    RepairPositive(p.SearchSmooth, shipped.SearchSmooth);
    RepairPositive(p.SearchDiscrim, shipped.SearchDiscrim);
    RepairPositive(p.NewPeakDiscrim, shipped.NewPeakDiscrim);
    RepairPositive(p.EnergyTol, shipped.EnergyTol);
    RepairPositive(p.MaxActUncert, shipped.MaxActUncert);
    if (p.LODType < kCriticalLimit || p.LODType > kLodMaximumSampleActivity)
        p.LODType = shipped.LODType;
    // Under the upper-limit type, LODForFound is always cleared.
    if (p.LODType == kUpperLimit) p.LODForFound = 0;
    // The start is compared with the shipped stop because the stop has not been repaired yet. The
    // stop check then uses the repaired start, so a stop below the start is reset to the shipped
    // stop.
    if (!std::isfinite(p.SearchStart) || p.SearchStart < 0.0f ||
        p.SearchStart >= shipped.SearchStop)
        p.SearchStart = shipped.SearchStart;
    if (!std::isfinite(p.SearchStop) || p.SearchStop <= 0.0f || p.SearchStop < p.SearchStart)
        p.SearchStop = shipped.SearchStop;

    // Names that become file names must stay inside their directories.
    std::vector<std::string> reset;
    // An empty replacement clears optional files, such as the library and auxiliary peak files,
    // rather than inventing names.
    const FixedText<32> none{};
    RepairName(p.AuxPeaksFile, none, "AuxPeaksFile", reset);
    RepairName(p.PeakSearchLib, none, "PeakSearchLib", reset);
    RepairName(p.AnalysisLib, none, "AnalysisLib", reset);
    RepairName(p.LODLib, none, "LODLib", reset);
    RepairName(p.DefaultBkgFile, FixedText<128>{}, "DefaultBkgFile", reset);
    RepairName(p.GeomCorrFile, FixedText<34>{}, "GeomCorrFile", reset);
    RepairName(p.ReportTemplate, shipped.ReportTemplate, "ReportTemplate", reset);
    // The replacement is built from the detector number that was corrected above.
    FixedText<32> database;
    database.set(DefaultDatabaseName(p));
    RepairName(p.DatabaseName, database, "DatabaseName", reset);
    RepairName(p.NumberedPrefix, shipped.NumberedPrefix, "NumberedPrefix", reset);
    return reset;
}

}  // namespace corvalites
