#pragma once
// A command-line batch: /batch with --batch-dir=DIR or --batch-list=FILE,
// analysed in one process or spread over several (--jobs=N).

#include <filesystem>
#include <string>
#include <vector>

#include "analysis/batch/batch_run.h"
#include "platform/report_printer.h"

namespace corvalites {

struct Workspace;

// Set in the environment of each process of a parallel batch. Such a
// process analyses its share of the list (written as its list) in a scratch
// directory and prints nothing itself: it names the reports to print in
// kDeferredPrintsName and notes its CSV database rows, and after each
// spectrum puts these, its log lines and the files it wrote into a folder
// of their own, which the batch takes back in list order.
inline constexpr const char* kBatchJobVariable = "CORVALITES_BATCH_JOB";
inline constexpr const char* kDeferredPrintsName = "printjobs.$$$";

// True in a spectrum's process of a parallel batch.
bool IsBatchJob();

// The printer of a spectrum's process: each report asked for is noted (its
// name, one per line) for the batch to print.
class DeferredPrinter : public ReportPrinter {
  public:
    explicit DeferredPrinter(std::filesystem::path list) : list_(std::move(list)) {}
    PrintResult Print(const std::filesystem::path& file) override;

  private:
    std::filesystem::path list_;
};

// Runs the command line's batch (ws.run.batchDir or batchList): builds
// "batchspc.$$$" and analyses it with ws.run.jobs processes (0: one per
// core; 1: this process alone, RunBatch).
BatchSummary RunCommandLineBatch(Workspace& ws, BatchObserver* observer = nullptr);

// The parallel form of RunBatch: the list is dealt out to `jobs` processes
// of `program` (spectrum i to process i mod jobs), each running the
// one-process batch over its share with the command line's other words, in
// a scratch directory ("batchjobs.$$$" in the working directory) that links
// the working directory's entries (its defaults are copied). Each spectrum's outputs are then taken back in list
// order: the reports of the previous spectrum deleted, each file written
// copied into the working directory, its log lines appended, its CSV
// database rows appended, the reports it asked for printed. So the working
// directory and the databases end as the one-process batch leaves them.
// An abort (the stop flag) ends each process after its current spectrum;
// the spectra finished up to the first one that was not are taken back.
// The ODBC database rows are inserted by the processes themselves, one
// transaction per spectrum, each once the spectra before it are taken back.
BatchSummary RunBatchInJobs(Workspace& ws, const std::filesystem::path& spectraDir, int format,
                            int jobs,
                            const std::filesystem::path& program,
                            BatchObserver* observer = nullptr);

}  // namespace corvalites
