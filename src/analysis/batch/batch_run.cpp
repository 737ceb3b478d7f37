/*
 * Runs the batch list through the full analysis. RunBatch first builds a BatchSettings, which
 * saves the prompt, auto-save, background and print options and the format's spectra directory,
 * switches them for the run and puts them back when it leaves scope. It then takes the list, opens
 * and analyses each plain name in turn, counts each outcome in a BatchSummary and reports to an
 * optional observer. Abort is checked only between spectra, through the workspace stop flag or the
 * BatchControl.
 */
#include "analysis/batch/batch_run.h"

#include <cstdio>

#include "analysis/batch/batch_list.h"
#include "analysis/full_analysis.h"
#include "analysis/spectrum_open.h"
#include "platform/file_io.h"
#include "platform/plain_names.h"
#include "reports/odbc_database.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace fs = std::filesystem;
namespace {

// What the batch switches for its run, put back however the run ends.
class BatchSettings {
  public:
    // The members capture the workspace's current values before the body changes them;
    // SpectraDirFor is used as a reference both to save and to replace the format's directory.
    BatchSettings(Workspace& ws, const fs::path& spectraDir, int format)
        : ws_(ws),
          promptAdd_(ws.params.PromptAddPeak),
          promptRemove_(ws.params.PromptRemovePeak),
          autoSave_(ws.params.AutoSaveAnalysePrint),
          saveAsBackground_(ws.run.saveAsBackground),
          print_(ws.run.print),
          format_(format),
          spectraDir_(SpectraDirFor(ws, format)) {
        ws.params.PromptAddPeak = 0;
        ws.params.PromptRemovePeak = 0;
        ws.params.AutoSaveAnalysePrint = 0;
        ws.run.saveAsBackground = false;
        ws.run.analyse = true;
        // Printing stays on if it already was, and is turned on when the first batch report option
        // is set.
        ws.run.print = print_ || ws.params.batchOptions[0] != 0;
        SpectraDirFor(ws, format) = spectraDir;
    }
    ~BatchSettings() {
        ws_.params.PromptAddPeak = promptAdd_;
        ws_.params.PromptRemovePeak = promptRemove_;
        ws_.params.AutoSaveAnalysePrint = autoSave_;
        ws_.run.saveAsBackground = saveAsBackground_;
        ws_.run.print = print_;
        // The analyse flag is cleared rather than restored to its earlier value.
        ws_.run.analyse = false;
        SpectraDirFor(ws_, format_) = spectraDir_;
    }
    // Copying is refused so the saved values are put back exactly once.
    BatchSettings(const BatchSettings&) = delete;
    BatchSettings& operator=(const BatchSettings&) = delete;

  private:
    Workspace& ws_;
    std::int32_t promptAdd_, promptRemove_, autoSave_;
    bool saveAsBackground_, print_;
    int format_;
    fs::path spectraDir_;
};

bool Aborted(const Workspace& ws, const BatchControl* control) {
    return ws.stop.Requested() || (control && control->abort.load());
}

}  // namespace

std::optional<std::vector<std::string>> TakeBatchList(Workspace& ws) {
    const fs::path path = ws.workingDir / kBatchListName;
    const auto bytes = ReadWholeFile(path);
    std::error_code ec;
    // The list is removed before the read result is checked, so even an unreadable list is used at
    // most once; a removal error is ignored.
    fs::remove(path, ec);
    if (!bytes) return std::nullopt;
    return ParseBatchList(*bytes);
}

void BatchSummary::Add(const BatchSpectrum& spectrum) {
    switch (spectrum.outcome) {
        case BatchOutcome::Analysed: ++analysed; break;
        case BatchOutcome::Skipped: ++skipped; break;
        case BatchOutcome::Failed: ++failed; break;
    }
    spectra.push_back(spectrum);
}

std::string BatchSummary::Text() const {
    char text[128];
    std::snprintf(text, sizeof text, "Batch analysis: %d analysed, %d skipped, %d failed%s",
                  analysed, skipped, failed, aborted ? " (aborted)" : "");
    return text;
}

std::string BatchWindowTitle(const std::string& name) {
    return "Analysing Spectral data file:- " + name + " ";
}

BatchSummary RunBatch(Workspace& ws, const fs::path& spectraDir, int format,
                      BatchObserver* observer, BatchControl* control) {
    BatchSummary summary;
    {
        const BatchSettings settings(ws, spectraDir, format);
        const auto names = TakeBatchList(ws);
        if (!names) {
            ws.prompt.Tell("Could not open the batch list " +
                           (ws.workingDir / kBatchListName).string());
        } else {
            summary.listRead = true;
            for (const std::string& name : *names) {
                // Checked before each spectrum, so an abort during an analysis lets that spectrum
                // finish and be counted.
                if (Aborted(ws, control)) {
                    summary.aborted = true;
                    break;
                }
                // Starts as Skipped: a name that is not plain, or a spectrum that cannot be
                // opened, keeps that outcome.
                BatchSpectrum spectrum{name, BatchOutcome::Skipped};
                if (!IsPlainFileName(name)) {
                    ws.prompt.Tell("The batch list names " + name +
                                   ", which is not a plain file name: it was skipped");
                } else {
                    // A spectrum that fails must not leave the previous one's
                    // reports for it.
                    DeletePreviousReports(ws);
                    ws.spectrum.fileName = name;
                    ws.spectrum.format = format;
                    // Only a return of 1 counts as opened; the observer hears of the spectrum only
                    // after that.
                    if (OpenSpectrum(ws, !ws.run.automated) == 1) {
                        if (observer) observer->Analysing(name);
                        spectrum.outcome =
                            FullAnalysis(ws) == 1 ? BatchOutcome::Analysed : BatchOutcome::Failed;
                        if (spectrum.outcome == BatchOutcome::Failed)
                            ws.prompt.Tell("The analysis of " + name + " failed", "Batch analysis");
                    } else {
                        ws.prompt.Tell(name + " could not be opened: it was skipped",
                                       "Batch analysis");
                    }
                }
                summary.Add(spectrum);
                if (observer) observer->SpectrumDone(spectrum);
            }
        }
        // The batch's database connection ends with it.
        DisconnectResultsDatabase(ws);
    }
    ws.prompt.Tell(summary.Text(), "Batch analysis");
    ws.status.Show(summary.Text());
    if (observer) observer->Finished(summary);
    return summary;
}

}  // namespace corvalites
