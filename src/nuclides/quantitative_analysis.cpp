/*
 * Runs a whole quantitative analysis. One pass sets the state, opens the report texts, identifies
 * nuclides and solves the interference sets, writes the matrix and report files, then the main
 * report. QuantitativeAnalysisPass resets ws.quant, holds a PulserExclusion for its whole length,
 * and always writes QuanMat.bin and the diagnostic and activity reports, even with no peaks; a
 * failed write is told but does not fail the pass. QuantitativeAnalysis copies the library before
 * the pass, and FinishQuantitativeAnalysis puts it back if the pass changed it, then sets the
 * status line.
 */
#include "nuclides/quantitative_analysis.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

#include "calibration/current_calibration.h"
#include "nuclides/decay_correction.h"
#include "nuclides/identification.h"
#include "nuclides/interference_solving.h"
#include "nuclides/limits_of_detection.h"
#include "nuclides/quan_matrix.h"
#include "nuclides/set_reporting.h"
#include "platform/file_io.h"
#include "reports/activity_report.h"
#include "reports/main_report.h"
#include "reports/template_engine.h"
#include "reports/unidentified_peaks.h"
#include "shell/workspace.h"

namespace corvalites {
namespace {

constexpr const char* kDiagnosticReportFile = "Diagnostic Report.txt";
constexpr const char* kActivityReportFile = "Activity Report.txt";
constexpr const char* kActivityTemplateFile = "Activity Report.tpl";

// A view over the string's bytes, valid only while the string lives unchanged.
std::span<const std::uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The reports are a record of the analysis: a failure to write one is told,
// but the analysis and its results stand.
void WriteReportFile(Workspace& ws, const char* name, std::span<const std::uint8_t> bytes) {
    if (!WriteFileAtomically(ws.workingDir / name, bytes))
        ws.prompt.Tell(std::string("Cannot write \"") + name + "\"", "Quantitative Analysis",
                       kOk | kIconWarning);
}

// Decay interval, analysis energy range and units.
void SetAnalysisState(Workspace& ws) {
    QuantitativeResults& q = ws.quant;
    const SampleInfo& info = ws.spectrum.info;
    q.decayIntervalMinutes = DecayIntervalMinutes(info);

    const float start =
        ws.region.searchLowLimit > 0.0f ? ws.region.searchLowLimit : ws.params.SearchStart;
    q.energyLow = ChannelToEnergy(ws, start);
    if (ws.peaks.count > 0)
        q.energyLow = std::min(q.energyLow, ChannelToEnergy(ws, ws.peaks[1].centroid));
    q.energyHigh =
        ChannelToEnergy(ws, std::min(ws.params.SearchStop, static_cast<float>(info.NumChannels)));

    q.activityUnits =
        ws.params.ActFactor > 0.0f ? ws.params.ActUnits.str() : info.ActivityUnits.str();
    q.sizeUnits = info.SizeUnits.str();
}

// The pulser peak explains no nuclide: it is taken out of the analysis by
// clearing its uncertainties, and given them back afterwards.
class PulserExclusion {
  public:
    // Saves the pulser peak's two uncertainties and zeroes them, so identification and the
    // present-peak count pass it over.
    explicit PulserExclusion(Workspace& ws) : ws_(ws) {
        const int p = ws.peaks.pulserPeak;
        if (ws.params.PulserCorr == 0 || p < 1 || p > ws.peaks.count) return;
        peak_ = p;
        netAreaUncert_ = ws.peaks[p].netAreaUncert;
        rateUncert_ = ws.peaks[p].gammasPerSecondUncert;
        ws.peaks[p].netAreaUncert = 0.0f;
        ws.peaks[p].gammasPerSecondUncert = 0.0f;
    }
    // Puts the saved uncertainties back only when a peak was excluded and its index still exists.
    ~PulserExclusion() {
        if (peak_ == 0 || peak_ > ws_.peaks.count) return;
        ws_.peaks[peak_].netAreaUncert = netAreaUncert_;
        ws_.peaks[peak_].gammasPerSecondUncert = rateUncert_;
    }
    PulserExclusion(const PulserExclusion&) = delete;
    PulserExclusion& operator=(const PulserExclusion&) = delete;

  private:
    Workspace& ws_;
    int peak_ = 0;
    float netAreaUncert_ = 0.0f;
    float rateUncert_ = 0.0f;
};

void OpenReports(Workspace& ws) {
    QuantitativeResults& q = ws.quant;
    const std::string& file = ws.spectrum.fileName;
    // The diagnostic text starts fresh each pass, and the date notice is added only when no sample
    // date is set.
    q.diagnosticText = DiagnosticReportHeading(file);
    if (!ws.spectrum.info.SampleDate.isSet())
        q.diagnosticText +=
            "The Sample Date was not set: the Collection Date was used, "
            "no decay correction.\r\n";
    // A readable template in the working directory replaces the standard activity heading.
    if (auto templ = ReadTemplate(ws.workingDir / kActivityTemplateFile))
        q.activityText = ExpandTemplate(ws, *templ);
    else
        q.activityText = ActivityReportHeading(file);
}

int PresentPeaks(const Workspace& ws) {
    int n = 0;
    for (int k = 1; k <= ws.peaks.count; ++k) n += ws.peaks[k].netAreaUncert > 0.0f ? 1 : 0;
    return n;
}

// Identification, then the interference sets.
SolvingEnd IdentifyAndSolve(Workspace& ws, AnalysisWork& work) {
    ws.status.Show("Searching Library...");
    IdentifyNuclides(ws, [&ws](float energy) {
        return LimitGammasPerSecond(ws, energy, false, kLimitOfDetermination, nullptr);
    });
    // From here on a peak counts as unidentified until a reported line uses it.
    ws.quant.peakAttribution.assign(static_cast<std::size_t>(ws.peaks.count) + 1, -1);
    for (int k = 1; k <= ws.peaks.count; ++k) ws.peaks[k].unidentified = true;
    // The excluded pulser peak is no unexplained gamma ray.
    const int pulser = ws.peaks.pulserPeak;
    if (ws.params.PulserCorr != 0 && pulser >= 1 && pulser <= ws.peaks.count)
        ws.peaks[pulser].unidentified = false;
    work = StartAnalysisWork(ws);
    const SolvingEnd end = SolveInterferenceSets(ws, work);
    // With a too-big matrix, the principal-peak legend and the unidentified-peak list are left
    // out.
    if (end != SolvingEnd::TooBig) {
        if (work.principalLegend) ws.quant.activityText += kPrincipalPeakLegend;
        WriteUnidentifiedPeaks(ws);
    }
    return end;
}

}  // namespace

bool ConfirmUnfittedPeaks(Workspace& ws) {
    if (ws.region.peaksFitted) return true;
    return ws.prompt.AskYes(
        "Warning - not all peaks have been fitted yet, do you want to continue ?",
        "Quantitative Analysis", kAnswerYes);
}

int QuantitativeAnalysisPass(Workspace& ws, bool autoCalFirstPass) {
    // Results of any earlier pass are cleared first.
    ws.quant = QuantitativeResults{};
    QuantitativeResults& q = ws.quant;
    q.autoCalFirstPass = autoCalFirstPass;
    const bool wasReCalibrating = ws.energyReCalibrating;
    // The recalibrating flag is saved, set for an auto-calibration first pass, and restored at the
    // end; the pass has no early return that would skip the restore.
    if (autoCalFirstPass) ws.energyReCalibrating = true;
    // Declared before the analysis steps, so the pulser stays excluded throughout and its
    // uncertainties are given back when the pass returns.
    const PulserExclusion pulser(ws);

    SetAnalysisState(ws);
    OpenReports(ws);
    // work and peakAttribution are set up here, so the files below can be written even when
    // IdentifyAndSolve is not reached; with peaks present, IdentifyAndSolve replaces both.
    AnalysisWork work = StartAnalysisWork(ws);
    q.peakAttribution.assign(static_cast<std::size_t>(ws.peaks.count) + 1, -1);
    SolvingEnd end = SolvingEnd::Done;
    if (ws.peaks.count == 0)
        q.activityText += kNoSignificantPeaks;
    else if (PresentPeaks(ws) == 0)
        q.activityText += kAllPeaksRemovedByBackground;
    else
        end = IdentifyAndSolve(ws, work);
    q.ran = true;

    // The END marker closes the matrix whatever the outcome: a pass without peaks writes a file
    // holding only END, which ParseQuanMat reads as complete and empty.
    AppendQuanMatEnd(work.quanMat);
    WriteReportFile(ws, kQuanMatFile, work.quanMat);
    WriteReportFile(ws, kDiagnosticReportFile, Bytes(q.diagnosticText));
    WriteReportFile(ws, kActivityReportFile, Bytes(q.activityText));

    // A too-big matrix leaves the analysis incomplete: no main report.
    if (end != SolvingEnd::TooBig) {
        ws.status.Show("Producing Reports...");
        // Library limits are computed only when CalcLOD is set, and before the main report is
        // written.
        if (ws.params.CalcLOD != 0) ComputeLibraryLimits(ws, true);
        WriteMainReport(ws);
    }
    ws.energyReCalibrating = wasReCalibrating;
    // Returns 1 only for a pass whose solving finished and that was not aborted; a too-big matrix
    // or an abort gives 0, though the files were still written.
    return end == SolvingEnd::Done && !q.aborted ? 1 : 0;
}

void FinishQuantitativeAnalysis(Workspace& ws, const NuclideLibrary& libraryBefore) {
    // The report flags live with the results, never in the library names, so
    // there is nothing to clear there. Cascade summing pseudo-nuclides merged
    // for the analysis go again: the library is put back as it was (which
    // also keeps edits not yet saved).
    if (ws.library.modified != libraryBefore.modified ||
        ws.library.records != libraryBefore.records || ws.library.lines != libraryBefore.lines)
        ws.library = libraryBefore;

    std::string status = "Finished Quantitative Analysis";
    // Significant unidentified peaks are marked only after a pass that ran and whose matrix was
    // not too big.
    if (ws.quant.ran && !ws.quant.matrixTooBig && MarkSignificantUnidentifiedPeaks(ws))
        status += ", Significant Unidentified Peaks were found";
    ws.status.Show(status);
}

int QuantitativeAnalysis(Workspace& ws) {
    if (!ConfirmUnfittedPeaks(ws)) return 0;
    ws.status.Show("Calculating Activites...");
    // A full copy taken before the pass, for FinishQuantitativeAnalysis to compare against and
    // restore from.
    const NuclideLibrary libraryBefore = ws.library;
    const int result = QuantitativeAnalysisPass(ws, false);
    // Runs whatever the pass returned, so the library is restored and the status set even after a
    // failed pass.
    FinishQuantitativeAnalysis(ws, libraryBefore);
    return result;
}

}  // namespace corvalites
