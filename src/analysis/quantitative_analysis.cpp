#include "analysis/quantitative_analysis.h"

#include <cstdint>
#include <span>
#include <string>

#include "calibration/density_correction.h"
#include "calibration/geometry_correction.h"
#include "nuclides/activity_report.h"
#include "nuclides/limits_of_detection.h"
#include "nuclides/quan_matrix.h"
#include "nuclides/quantification.h"
#include "platform/file_io.h"
#include "reports/main_report.h"
#include "reports/template_engine.h"
#include "reports/unidentified_peaks.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

constexpr const char* kDiagnosticReportFile = "Diagnostic Report.txt";
constexpr const char* kActivityReportFile = "Activity Report.txt";
constexpr const char* kActivityTemplateFile = "Activity Report.tpl";

std::span<const std::uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The reports are a record of the analysis: a failure to write one is told,
// but the analysis and its results stand.
void WriteReportFile(Workspace& ws, const char* name, std::span<const std::uint8_t> bytes) {
    if (!WriteFileAtomically(ws.workingDir / name, bytes)) {
        ws.unwrittenFiles.push_back(ws.workingDir / name);
        ws.prompt.Tell(std::string("Cannot write \"") + name + "\"", "Quantitative Analysis",
                       kOk | kIconWarning);
    }
}

void OpenReports(Workspace& ws) {
    QuantitativeResults& q = ws.quant;
    const std::string& file = ws.spectrum.fileName;
    q.diagnosticText = DiagnosticReportHeading(file);
    if (!ws.spectrum.info.SampleDate.isSet())
        q.diagnosticText +=
            "The Sample Date was not set: the Collection Date was used, "
            "no decay correction.\r\n";
    if (auto templ = ReadTemplate(ws.workingDir / kActivityTemplateFile))
        q.activityText = ExpandTemplate(ws, *templ);
    else
        q.activityText = ActivityReportHeading(file);
}

// A correction the parameters ask for that is not in force: the diagnostic
// report and the run's messages say which and why (the main report names it
// through its keywords). Interactively the density correction was told when
// the spectrum was opened, so the status line suffices there.
void NoteMissingCorrections(Workspace& ws, bool tell) {
    for (const std::string& reason :
         {MissingDensityCorrection(ws), MissingGeometryCorrection(ws)}) {
        if (reason.empty()) continue;
        ws.quant.diagnosticText += "Correction not applied: " + reason + "\r\n";
        if (!tell) continue;
        if (ws.run.automated)
            ws.prompt.Tell(reason, "Correction not applied", kOk | kIconWarning);
        else
            ws.status.Show(reason);
    }
}

}  // namespace

int QuantitativeAnalysisPass(Workspace& ws, bool autoCalFirstPass) {
    ws.quant = QuantitativeResults{};
    QuantitativeResults& q = ws.quant;
    q.autoCalFirstPass = autoCalFirstPass;
    const bool wasReCalibrating = ws.energyReCalibrating;
    if (autoCalFirstPass) ws.energyReCalibrating = true;
    const PulserExclusion pulser(ws);

    SetAnalysisState(ws);
    OpenReports(ws);
    NoteMissingCorrections(ws, !autoCalFirstPass);
    AnalysisWork work = StartAnalysisWork(ws);
    q.peakAttribution.assign(static_cast<std::size_t>(ws.peaks.count) + 1, -1);
    const Quantification quantified = Quantify(ws, work);
    const SolvingEnd end = quantified.end;
    if (quantified.identified && end != SolvingEnd::TooBig) {
        if (work.principalLegend) q.activityText += kPrincipalPeakLegend;
        WriteUnidentifiedPeaks(ws);
    }
    q.ran = true;

    AppendQuanMatEnd(work.quanMat);
    WriteReportFile(ws, kQuanMatFile, work.quanMat);
    WriteReportFile(ws, kDiagnosticReportFile, Bytes(q.diagnosticText));
    WriteReportFile(ws, kActivityReportFile, Bytes(q.activityText));

    // A too-big matrix leaves the analysis incomplete: no main report.
    if (end != SolvingEnd::TooBig) {
        ws.status.Show("Producing Reports...");
        if (ws.params.CalcLOD != 0) ComputeLibraryLimits(ws, true);
        // A main report that cannot be written is told there and fails an
        // automated run (it is among the files left unwritten).
        (void)WriteMainReport(ws);
    }
    ws.energyReCalibrating = wasReCalibrating;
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
    if (ws.quant.ran && !ws.quant.matrixTooBig && MarkSignificantUnidentifiedPeaks(ws))
        status += ", Significant Unidentified Peaks were found";
    ws.status.Show(status);
}

int QuantitativeAnalysis(Workspace& ws) {
    if (!ConfirmUnfittedPeaks(ws)) return 0;
    ws.status.Show("Calculating Activites...");
    const NuclideLibrary libraryBefore = ws.library;
    const int result = QuantitativeAnalysisPass(ws, false);
    FinishQuantitativeAnalysis(ws, libraryBefore);
    return result;
}

}  // namespace corvalites
