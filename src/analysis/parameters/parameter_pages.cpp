/*
 * Each Check*Page function reads one set-up page's fields into a PageCheck through the local
 * PageFindings collector. The collector keeps every warning that fires, in the order the checks
 * run, but only the first hard error. AcceptPage then turns a PageCheck into the user's decision:
 * an error is told and refuses the page, while warnings lead to a single yes/no question. The
 * Directories page works differently: it tests its four paths through CheckDirectory and stops at
 * the first one that cannot be used. SetFittingRunValues derives the working fitting values from
 * the parameters and the high dead-time mark.
 */
#include "analysis/parameters/parameter_pages.h"

#include "analysis/parameters/defaults_load.h"
#include "platform/plain_names.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

// Collects what a page says, keeping only the first hard error.
class PageFindings {
  public:
    // Each true warning is appended, so one page can queue several, but AcceptPage shows only the
    // last of them.
    void Warn(bool when, const char* text) {
        if (when) check_.warnings.emplace_back(text);
    }
    void Error(bool when, const std::string& text) {
        // Once an error is held, later ones are dropped, so the message is the first failing check
        // in the order the page function calls them.
        if (when && check_.error.empty()) check_.error = text;
    }
    template <std::size_t N>
    void FileName(const FixedText<N>& name, const char* what) {
        // An empty name passes; only a non-empty name that IsPlainFileName rejects is an error.
        Error(!name.empty() && !IsPlainFileName(name.str()),
              std::string("The ") + what + " should be a file name without a directory");
    }
    PageCheck Result() const { return check_; }

  private:
    PageCheck check_;
};

// This is a negated in-range test, so a NaN, which fails both comparisons, counts as outside. The
// bounds are inclusive: 1.2 and 2.5 are both inside.
bool Outside(float value, float low, float high) {
    return !(value >= low && value <= high);
}

}  // namespace

PageCheck CheckPeakSearchPage(const AnalysisParameters& p) {
    PageFindings f;
    // The negated comparisons here and below make a NaN field fail as an error too, since !(NaN >=
    // 0) is true.
    f.Error(!(p.SearchStart >= 0.0f), "The first Search Channel should not be negative");
    // A last channel equal to the first passes.
    f.Error(!(p.SearchStop >= p.SearchStart),
            "The last Search Channel should not be below the first");
    f.Warn(!(p.SearchDiscrim >= 3.0f), "The Search Discriminator is usually greater than 3.0");
    f.Error(!(p.SearchSmooth > 0.0f), "The Search Smooth should be greater than 0");
    // A SearchSmooth of 0.5 both errors above and warns here; AcceptPage tests the error first, so
    // the user sees only the error.
    f.Warn(Outside(p.SearchSmooth, 1.2f, 2.5f), "The Search Smooth is usually between 1.2 and 2.5");
    f.FileName(p.PeakSearchLib, "Peak Search Library");
    return f.Result();
}

PageCheck CheckPeakFittingPage(const AnalysisParameters& p) {
    PageFindings f;
    // A value of 0 fails here and also warns below; a value of 1 passes here but still warns.
    f.Error(p.RegionEndChannels < 1, "The End Channel value should be at least 1");
    f.Warn(p.RegionEndChannels < 2 || p.RegionEndChannels > 30,
           "The End Channel value is usually between 2 and 30");
    f.Error(!(p.AreaSigma > 0.0f), "The Peak Area Sigma value should be greater than 0");
    f.Error(p.MaxAreaUncert < 1, "The Maximum Peak Area Uncertainty should be at least 1 %");
    f.Warn(Outside(p.NewPeakDiscrim, 2.7f, 10.0f),
           "The New Peak Discriminator value is usually between 2.7 and 10");
    f.Warn(p.PeakSepFactor < 8 || p.PeakSepFactor > 15, "This factor is usually between 8 and 15");
    f.Error(!(p.WidthFactor >= 1.0f), "The Peak Width*FWHM factor should be at least 1");
    // A factor of 1.5 passes the hard check above but gets this warning.
    f.Warn(!(p.WidthFactor >= 2.0f), "The Peak Width*FWHM factor is usually greater than 2");
    f.Error(!(p.MaxWidthChange >= 0.0f), "The Maximum Width change should not be negative");
    // The auxiliary file name is tested only while the switch is on, so a name left behind with
    // the switch off is not checked.
    if (p.UseAuxPeaks) {
        // An empty name stops here; FileName skips empty names, so it adds nothing more.
        f.Error(p.AuxPeaksFile.empty(), "No Auxiliary Peaks file name has been given");
        // A 14-character name such as "AuxPeaks01.txt" is accepted; 15 characters is refused.
        f.Error(p.AuxPeaksFile.str().size() > 14,
                "The Auxiliary Peaks file name should be less than 15 characters");
        f.FileName(p.AuxPeaksFile, "Auxiliary Peaks file name");
    }
    f.Warn(p.UnconditionalLibPeaks && !p.UseLibSearch,
           "The Library Peak Search is normally used with Unconditional Reporting");
    return f.Result();
}

PageCheck CheckQuantitativePage(const AnalysisParameters& p) {
    PageFindings f;
    f.Error(!(p.EnergyTol > 0.0f), "The Energy Tolerance should be greater than 0");
    f.Warn(Outside(p.EnergyTol, 0.2f, 3.0f), "The Energy Tolerance is usually between 0.2 and 3.0");
    f.Warn(Outside(p.MinConfidence, 0.2f, 0.9f),
           "The Confidence value is usually between 0.2 and 0.9");
    f.Error(!(p.MaxActUncert > 0.0f), "The Maximum Activity Uncertainty should be greater than 0");
    f.Error(!(p.ActSigma > 0.0f), "The Activity Sigma value should be greater than 0");
    f.Error(!(p.LODSigma > 0.0f), "The Limit of Detection Sigma value should be greater than 0");
    // A threshold of 50 passes; 51 warns.
    f.Warn(p.LODCheckThreshold > 50, "This value should be less than 50");
    f.FileName(p.AnalysisLib, "Analysis Library");
    f.FileName(p.LODLib, "Limit of Detection Library");
    f.FileName(p.GeomCorrFile, "Geometry Correction file");
    return f.Result();
}

PageCheck CheckGeneralPage(const AnalysisParameters& p) {
    PageFindings f;
    f.FileName(p.NumberedPrefix, "Numbered file prefix");
    // 0 is accepted here. SetParameterFileNumber moves DefaultDetFile only when it is above 0.
    f.Error(p.DefaultDetFile < 0 || p.DefaultDetFile > 99,
            "The Default Detector file number should be between 0 and 99");
    f.Error(p.MaxDeadTime < 0 || p.MaxDeadTime > 100,
            "The Dead Time warning level should be between 0 and 100 %");
    f.Error(p.DefaultFormat < 0 || p.DefaultFormat > 16,
            "The Default Spectrum file type is not known");
    f.FileName(p.ReportTemplate, "Report Template");
    return f.Result();
}

int CheckDirectoriesPage(Workspace& ws, const AnalysisParameters& p) {
    // The directories are checked in this order, without accepting removable disks. The loop stops
    // at the first failure, so later directories are neither checked nor reported.
    for (const auto* dir : {&p.SpectraDir, &p.OtherSpectraDir, &p.CalibrationDir, &p.BackgroundDir})
        if (!CheckDirectory(ws, false, dir->str())) return 0;
    return 1;
}

bool AcceptPage(Workspace& ws, const PageCheck& check) {
    // An error takes precedence, and any warnings collected with it are never shown.
    if (!check.error.empty()) {
        ws.prompt.Tell(check.error, {}, kOk | kIconError);
        return false;
    }
    if (check.warnings.empty()) return true;
    // Only the last warning is shown; earlier ones are not. The default answer is Yes.
    return ws.prompt.AskYes("Are you sure you want to use this value ?", check.warnings.back(),
                            kAnswerYes);
}

void SetFittingRunValues(Workspace& ws) {
    // For example, a MaxWidthChange of 0.2 becomes 0.4 while the high dead-time mark is set, and
    // stays 0.2 otherwise.
    ws.workingMaxWidthChange = ws.params.MaxWidthChange * (ws.highDeadTime ? 2.0f : 1.0f);
    ws.lookForNewPeaks = ws.params.NewPeaks != 0 && !ws.highDeadTime;
}

}  // namespace corvalites
