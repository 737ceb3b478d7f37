#pragma once
// The batch run: every spectrum named in "batchspc.$$$" is opened and given
// the full analysis, unattended.

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace corvalites {

struct Workspace;

// What became of one spectrum of the list.
enum class BatchOutcome {
    Analysed,  // opened and analysed
    Skipped,   // could not be opened (or its name is not a plain file name)
    Failed,    // opened, but the analysis failed
};

struct BatchSpectrum {
    std::string name;
    BatchOutcome outcome = BatchOutcome::Skipped;
};

struct BatchSummary {
    bool listRead = false;  // false: there was no list to run
    bool aborted = false;   // ended after the spectrum during which it was aborted
    std::vector<BatchSpectrum> spectra;  // in list order, those that were reached
    int analysed = 0, skipped = 0, failed = 0;

    // Notes a spectrum reached: counted by its outcome, kept in list order.
    void Add(const BatchSpectrum& spectrum);
    // The list was run to its end and every spectrum analysed.
    bool Succeeded() const {
        return listRead && !aborted && skipped == 0 && failed == 0 && analysed > 0;
    }
    // "Batch analysis: 3 analysed, 1 skipped, 0 failed"
    std::string Text() const;
};

// Told about each spectrum, as the window shows it (its title) and a log
// keeps it.
class BatchObserver {
  public:
    virtual ~BatchObserver() = default;
    // The spectrum was opened and its analysis starts; the window's title is
    // then BatchWindowTitle(name).
    virtual void Analysing(const std::string& /*name*/) {}
    virtual void SpectrumDone(const BatchSpectrum& /*spectrum*/) {}
    // The run has ended: the window restores its title.
    virtual void Finished(const BatchSummary& /*summary*/) {}
};

// "Analysing Spectral data file:- %s "
std::string BatchWindowTitle(const std::string& name);

// Abort: Esc and the Abort command set this as well as the workspace's stop
// flag, which the fit clears between regions; the batch ends after the
// spectrum being analysed.
struct BatchControl {
    std::atomic<bool> abort{false};
};

// Reads the names of the working directory's "batchspc.$$$" and removes it
// (the list is used once, however the run ends). nullopt: there is none.
std::optional<std::vector<std::string>> TakeBatchList(Workspace& ws);

// Analyses every spectrum of the working directory's "batchspc.$$$", found in
// `spectraDir` and read as `format`. For the run the prompts before adding
// and removing peaks, the automatic save-analyse-print option and saving as
// background are off and the analyse flag is on; the main report is printed
// when the batch's first report option asks for it. Before each open the
// reports of the previous spectrum are deleted. A spectrum that cannot be
// opened is skipped and one whose analysis fails is counted; the run goes
// on. At the end (on every path) the list is deleted, the options come back,
// the analyse flag is cleared and the summary is told.
//
// Prompts are answered by ws.prompt: the caller makes it the unattended form
// for the run (the window forwards its prompt to the log meanwhile).
BatchSummary RunBatch(Workspace& ws, const std::filesystem::path& spectraDir, int format,
                      BatchObserver* observer = nullptr, BatchControl* control = nullptr);

}  // namespace corvalites
