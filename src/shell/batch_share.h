#pragma once
// A process of a parallel batch: the one-process batch over its share of the
// list, each spectrum's outputs put aside in list order for the batch.

#include "analysis/batch/batch_run.h"

namespace corvalites {

struct Workspace;

// Runs the share the batch wrote as this process's list, from the batch's
// spectra directory (--batch-dir) in its format. After each spectrum, the
// files written in the directory, its log lines, the prints and CSV rows it
// noted and its outcome go into a folder of their own, which appears whole
// (and the batch is told). An ODBC update waits until the spectra before it
// in the list are taken back.
BatchSummary RunBatchShare(Workspace& ws, BatchObserver* observer);

}  // namespace corvalites
