#include "shell/batch_jobs.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "analysis/batch/batch_list.h"
#include "analysis/batch/directory_batch.h"
#include "analysis/spectrum_format.h"
#include "analysis/spectrum_open.h"
#include "platform/child_process.h"
#include "platform/file_io.h"
#include "platform/host.h"
#include "platform/plain_names.h"
#include "reports/csv_deferred_rows.h"
#include "shell/batch_job_files.h"
#include "shell/batch_share.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace fs = std::filesystem;
using namespace batch_jobs;
namespace {

constexpr const char* kScratchName = "batchjobs.$$$";
// "2024-01-31 12:00:00  " before each log line.
constexpr std::size_t kStampLength = 21;
constexpr int kLookMs = 50;

// A process's directory: the working directory's entries linked (every
// writer replaces a file by renaming, so the originals are never changed),
// its defaults copied (a process saves them at exit). Made once per process,
// not per spectrum.
bool PrepareScratch(const fs::path& workingDir, const fs::path& scratch) {
    std::error_code ec;
    fs::create_directories(scratch, ec);
    if (ec) return false;
    for (fs::directory_iterator it(workingDir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (StaysInScratch(name)) continue;
        std::error_code one;
        if (name == "DefaultFiles" && it->is_directory(one))
            fs::copy(it->path(), scratch / name, fs::copy_options::recursive, one);
        else
            fs::create_symlink(it->path(), scratch / name, one);
        if (one) return false;
    }
    return !ec;
}

// Waits until a process tells of a finished spectrum, or a while (a signal
// cuts it short too); without the channel (-1), a short sleep.
void WaitForNews(int channel) {
    if (channel < 0) {
        std::this_thread::sleep_for(kPollInterval);
        return;
    }
    pollfd one{channel, POLLIN, 0};
    if (::poll(&one, 1, kLookMs) <= 0) return;
    char drained[64];
    bool any = false;
    while (::read(channel, drained, sizeof drained) > 0) any = true;
    // Every process has closed its end: nothing more will come.
    if (!any) std::this_thread::sleep_for(kPollInterval);
}

// One process of the batch and the spectra it was given.
struct Share {
    fs::path scratch;
    std::vector<std::string> names;
    pid_t pid = -1;
    bool ended = false;
    int exitCode = -1;
};

// Takes one finished spectrum back into the working directory, as the
// one-process batch would have left it after that spectrum.
BatchOutcome TakeBack(Workspace& ws, const std::string& name, const fs::path& folder) {
    DeletePreviousReports(ws);
    std::error_code ec;
    std::vector<std::string> files;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (!StaysInScratch(it->path().filename().string()))
            files.push_back(it->path().filename().string());
    for (const std::string& file : files) {
        std::error_code moved;
        fs::rename(folder / file, ws.workingDir / file, moved);
        if (moved) {
            ws.unwrittenFiles.push_back(ws.workingDir / file);
            ws.prompt.Tell("The file " + file + " of " + name + " could not be written");
        }
    }
    // The process's messages, in the log where a one-process batch puts them.
    if (const auto log = ReadWholeFile(folder / kLogName)) {
        // On the console as the prompt shows them, without the log's time.
        const std::string text(log->begin(), log->end());
        std::string shown;
        for (std::size_t at = 0; at < text.size();) {
            std::size_t end = text.find('\n', at);
            end = end == std::string::npos ? text.size() : end + 1;
            const std::string_view line(text.data() + at, end - at);
            shown += line.size() > kStampLength && line.substr(kStampLength - 2, 2) == "  "
                         ? line.substr(kStampLength)
                         : line;
            at = end;
        }
        std::fputs(shown.c_str(), stderr);
        if (std::FILE* out = std::fopen((ws.workingDir / kLogName).c_str(), "ab")) {
            std::fwrite(log->data(), 1, log->size(), out);
            std::fclose(out);
        }
    }
    (void)AppendDeferredCsvRows(ws, folder / kDeferredRowsName);  // failures listed there
    bool printFailed = false;
    if (const auto prints = ReadWholeFile(folder / kDeferredPrintsName)) {
        for (const std::string& report : ParseBatchList(*prints)) {
            PrintResult result;
            if (ws.printer) result = ws.printer->Print(ws.workingDir / report);
            else result = {PrintOutcome::NoPrinter, "No printer is available: \"" + report + "\" was not printed"};
            if (result.outcome == PrintOutcome::Printed) continue;
            ws.prompt.Tell(result.message, "Printing", kOk | kIconWarning);
            if (result.outcome == PrintOutcome::Failed) printFailed = true;
        }
    }
    BatchOutcome outcome = BatchOutcome::Failed;
    const auto told = ReadWholeFile(folder / kOutcomeName);
    std::vector<std::string> lines;
    if (told) {
        std::string text(told->begin(), told->end());
        for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
            lines.push_back(text.substr(at, end - at));
    }
    if (!lines.empty() && (lines[0] == "0" || lines[0] == "1" || lines[0] == "2"))
        outcome = static_cast<BatchOutcome>(lines[0][0] - '0');
    else
        ws.prompt.Tell("The outcome of " + name + " could not be read", "Batch analysis");
    for (std::size_t i = 1; i < lines.size(); ++i) ws.unwrittenFiles.push_back(lines[i]);
    // A report that could not be printed fails the analysis, as in one process.
    if (printFailed && outcome == BatchOutcome::Analysed) {
        ws.prompt.Tell("The analysis of " + name + " failed", "Batch analysis");
        outcome = BatchOutcome::Failed;
    }
    // The defaults saved at exit name the last spectrum opened, as after a
    // one-process batch.
    if (outcome != BatchOutcome::Skipped) ws.params.DisplayName.set(name);
    return outcome;
}

}  // namespace

bool IsBatchJob() {
    const char* value = std::getenv(kBatchJobVariable);
    return value && *value;
}

PrintResult DeferredPrinter::Print(const fs::path& file) {
    std::string list;
    if (const auto bytes = ReadWholeFile(list_)) list.assign(bytes->begin(), bytes->end());
    list += file.filename().string() + "\r\n";
    if (!WriteFileAtomically(list_, Bytes(list)))
        return {PrintOutcome::Failed, "The print of " + file.filename().string() + " could not be noted"};
    return {PrintOutcome::Printed, {}};
}

BatchSummary RunBatchInJobs(Workspace& ws, const fs::path& spectraDir, int format, int jobs,
                            const fs::path& program, BatchObserver* observer) {
    BatchSummary summary;
    const auto names = TakeBatchList(ws);
    if (!names) {
        ws.prompt.Tell("Could not open the batch list " + (ws.workingDir / kBatchListName).string());
        return summary;
    }
    summary.listRead = true;
    // Inside the working directory, which this copy holds: the outputs come
    // back by renaming, on the same file system. One left by a run that
    // died is removed first.
    const fs::path root = ws.workingDir / kScratchName;
    std::error_code ec;
    fs::remove_all(root, ec);
    if (ec || !fs::create_directory(root, ec)) {
        ws.prompt.Tell("No scratch directory could be made for the batch: " + root.string());
        summary.listRead = false;
        return summary;
    }

    // Spectrum i goes to process i mod N: the processes advance through the
    // list side by side, so the list-order take-back rarely waits long.
    const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(std::max(jobs, 1)),
                                                    std::max<std::size_t>(names->size(), 1));
    // The channel the processes tell of finished spectra on: our end reads
    // without blocking; theirs is passed above the descriptors dup2 fills.
    int channel = -1, passed = -1;
    if (int ends[2]; ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0) {
        passed = ::fcntl(ends[1], F_DUPFD_CLOEXEC, 10);
        ::close(ends[1]);
        channel = ends[0];
        if (passed < 0 || ::fcntl(channel, F_SETFL, O_NONBLOCK) != 0) {
            ::close(channel);
            if (passed >= 0) ::close(passed);
            channel = passed = -1;
        }
    }
    std::vector<Share> shares(count);
    for (std::size_t i = 0; i < names->size(); ++i) shares[i % count].names.push_back((*names)[i]);
    for (std::size_t j = 0; j < count; ++j) {
        Share& share = shares[j];
        share.scratch = root / ("job" + std::to_string(j + 1));
        share.ended = true;  // until it runs
        if (share.names.empty()) continue;
        if (!PrepareScratch(ws.workingDir, share.scratch) ||
            !WriteBatchList(share.scratch / kBatchListName, share.names))
            continue;
        ChildSpec spec;
        spec.program = program;
        spec.args = ws.run.batchJobWords;
        spec.args.push_back("--batch-dir=" + spectraDir.string());
        spec.directory = share.scratch;
        spec.environment = {std::string(kBatchJobVariable) + "=1",
                            std::string(kFormatVariable) + "=" + std::to_string(format),
                            std::string(kShareVariable) + "=" + std::to_string(j) + "/" +
                                std::to_string(count),
                            std::string(kHomeVariable) + "=" + ws.workingDir.string(),
                            "CORVALITES_PROGRAM_DIR=" + ws.programDir.string()};
        spec.output = share.scratch / kJobOutputName;
        if (passed >= 0) {
            spec.passedFd = passed;
            spec.environment.push_back(std::string(kNotifyVariable) + "=1");
        }
        share.pid = StartChild(spec);
        share.ended = share.pid < 0;
    }

    if (passed >= 0) ::close(passed);
    const auto publishTurn = [&](const std::string& text) {
        const fs::path next = root / (std::string(kTurnName) + ".new");
        std::error_code ignored;
        if (WriteScratchFile(next, Bytes(text))) fs::rename(next, root / kTurnName, ignored);
    };
    const auto record = [&](const BatchSpectrum& spectrum) {
        summary.Add(spectrum);
        // The next spectrum's database update may go ahead.
        publishTurn(std::to_string(summary.spectra.size()));
        if (observer) observer->SpectrumDone(spectrum);
    };
    bool stopped = false;
    const auto noticeStop = [&] {
        if (stopped || !ws.stop.Requested()) return;
        stopped = true;
        // Each process ends after the spectrum it is analysing.
        for (const Share& share : shares)
            if (!share.ended) ::kill(share.pid, SIGTERM);
    };
    // Everything is taken back in list order, each spectrum once its
    // process has finished it.
    std::size_t takenBack = 0;
    for (; takenBack < names->size(); ++takenBack) {
        const std::string& name = (*names)[takenBack];
        Share& share = shares[takenBack % count];
        const fs::path folder = share.scratch / SpectrumFolder(takenBack / count + 1);
        bool done = false;
        for (;;) {
            noticeStop();
            if (DirectoryExists(folder)) {
                done = true;
                break;
            }
            if (share.ended) break;
            if (const auto end = ChildEnded(share.pid)) {
                share.ended = true;  // looked for once more
                share.exitCode = end->exitCode;
                continue;
            }
            WaitForNews(channel);
        }
        if (done) {
            const BatchOutcome outcome = TakeBack(ws, name, folder);
            if (outcome != BatchOutcome::Skipped && observer) observer->Analysing(name);
            record({name, outcome});
            continue;
        }
        // The process ended without this spectrum: the batch was aborted,
        // or the process could not start or died.
        if (stopped) break;
        ws.prompt.Tell(share.pid < 0 ? "The analysis of " + name + " could not be started"
                                     : "The analysis of " + name + " failed (its process ended with code " +
                                           std::to_string(share.exitCode) + ")",
                       "Batch analysis");
        record({name, BatchOutcome::Failed});
    }
    summary.aborted = stopped && takenBack < names->size();
    // Updates still waiting for their turn are not made: the batch ends here.
    publishTurn(kTurnsEnded);
    // After an abort the processes end with their current spectrum.
    for (Share& share : shares)
        while (!share.ended && !ChildEnded(share.pid)) std::this_thread::sleep_for(kPollInterval);
    if (channel >= 0) ::close(channel);
    fs::remove_all(root, ec);
    ws.prompt.Tell(summary.Text(), "Batch analysis");
    ws.status.Show(summary.Text());
    if (observer) observer->Finished(summary);
    return summary;
}

BatchSummary RunCommandLineBatch(Workspace& ws, BatchObserver* observer) {
    if (IsBatchJob()) return RunBatchShare(ws, observer);
    RunOptions& run = ws.run;
    fs::path directory;
    int format = ws.params.DefaultFormat;
    std::error_code ec;
    if (!run.batchDir.empty()) {
        directory = fs::absolute(run.batchDir, ec);
        if (ec || !DirectoryExists(directory)) {
            ws.prompt.Tell("The batch directory " + run.batchDir + " does not exist");
            return {};
        }
        ws.spectrum.format = format;
        if (BuildDirectoryBatch(ws, directory) < 0) return {};
    } else {
        const fs::path list = fs::absolute(run.batchList, ec);
        const auto bytes = ReadWholeFile(list);
        if (!bytes) {
            ws.prompt.Tell("Could not open the batch list " + run.batchList);
            return {};
        }
        const auto names = ParseBatchList(*bytes);
        directory = list.parent_path();
        if (names.empty() || !FormatFromExtension(ws, directory / names.front(), true)) {
            if (names.empty()) ws.prompt.Tell("The batch list " + run.batchList + " names no spectrum");
            return {};
        }
        format = ws.spectrum.format;
        std::string bad;
        if (!WriteBatchList(ws.workingDir / kBatchListName, names, &bad)) {
            ws.prompt.Tell(bad.empty() ? "The batch list could not be written"
                                       : "The batch list names " + bad +
                                             ", which is not a plain file name");
            return {};
        }
    }
    int jobs = run.jobs;
    if (jobs <= 0) jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    if (jobs == 1) return RunBatch(ws, directory, format, observer);
    return RunBatchInJobs(ws, directory, format, jobs, ExecutableDirectory() / "corvalites",
                          observer);
}

}  // namespace corvalites
