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

// Set in the environment of each spectrum's process of a parallel batch.
// Such a process runs in a scratch directory; it prints nothing itself but
// names the reports to print in kDeferredPrintsName, which the batch prints
// in list order. Writers of results that must keep the list order (the
// results database rows) are to do the same: write into the scratch
// directory, for the batch to append in order.
inline constexpr const char* kBatchJobVariable = "CORVALITES_BATCH_JOB";
inline constexpr const char* kDeferredPrintsName = "printjobs.$$$";
// The exit code of a spectrum's process whose spectrum could not be opened.
inline constexpr int kBatchJobNotOpened = 2;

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

// The parallel form of RunBatch: each spectrum is analysed by a process of
// `program` in a scratch directory that links the working directory's files
// (its defaults are copied), with the command line's other words and
// /file= naming the spectrum (its format follows from its extension, as
// the list's first name gave the batch's). The outputs are then taken back in list
// order: the reports of the previous spectrum deleted, each file the process
// wrote copied into the working directory, its log appended, the reports it
// asked for printed. So the working directory ends as the one-process batch
// leaves it. At most `jobs` processes run at once; an abort (the stop flag)
// starts no more and takes back those that ran.
BatchSummary RunBatchInJobs(Workspace& ws, const std::filesystem::path& spectraDir, int jobs,
                            const std::filesystem::path& program,
                            BatchObserver* observer = nullptr);

}  // namespace corvalites
