#include "shell/batch_jobs.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <thread>

#include "analysis/batch/batch_list.h"
#include "analysis/batch/directory_batch.h"
#include "analysis/spectrum_format.h"
#include "analysis/spectrum_open.h"
#include "platform/child_process.h"
#include "platform/file_io.h"
#include "platform/host.h"
#include "platform/plain_names.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace fs = std::filesystem;
namespace {

constexpr const char* kLogName = "corvalites.log";
constexpr const char* kJobOutputName = "job-output.$$$";

std::span<const std::uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Names a spectrum's process never hands back: markers, scratch files and
// the log (appended instead).
bool StaysInScratch(const std::string& name) {
    return name == kLogName || (name.size() > 4 && name.ends_with(".$$$"));
}

// The spectrum's directory: the working directory's files linked (every
// writer replaces a file by renaming, so the originals are never changed),
// its defaults copied (a process saves them at exit).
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

struct Job {
    std::string name;
    fs::path scratch;
    int exitCode = -1;
    bool started = false, ended = false;
};

// Takes one finished spectrum back into the working directory.
BatchOutcome TakeBack(Workspace& ws, const Job& job) {
    DeletePreviousReports(ws);
    std::error_code ec;
    for (fs::directory_iterator it(job.scratch, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (StaysInScratch(name) || it->is_symlink(ec) || !it->is_regular_file(ec)) continue;
        const auto bytes = ReadWholeFile(it->path());
        if (!bytes || !WriteFileAtomically(ws.workingDir / name, *bytes)) {
            ws.unwrittenFiles.push_back(ws.workingDir / name);
            ws.prompt.Tell("The file " + name + " of " + job.name + " could not be written");
        }
    }
    // The process's messages, in the log where a one-process batch puts them.
    if (const auto log = ReadWholeFile(job.scratch / kLogName)) {
        const std::string text(log->begin(), log->end());
        std::fputs(text.c_str(), stderr);
        std::FILE* out = std::fopen((ws.workingDir / kLogName).c_str(), "ab");
        if (out) {
            std::fwrite(log->data(), 1, log->size(), out);
            std::fclose(out);
        }
    }
    // The results database rows the process left are appended here once
    // the database writers exist: AppendDeferredResults(ws, job.scratch).
    int printed = 1;
    if (const auto prints = ReadWholeFile(job.scratch / kDeferredPrintsName)) {
        for (const std::string& report : ParseBatchList(*prints)) {
            PrintResult result;
            if (ws.printer) result = ws.printer->Print(ws.workingDir / report);
            else result = {PrintOutcome::NoPrinter, "No printer is available: \"" + report + "\" was not printed"};
            if (result.outcome == PrintOutcome::Printed) continue;
            ws.prompt.Tell(result.message, "Printing", kOk | kIconWarning);
            if (result.outcome == PrintOutcome::Failed) printed = 0;
        }
    }
    // The defaults saved at exit name the last spectrum opened, as after a
    // one-process batch.
    if (job.exitCode != kBatchJobNotOpened) ws.params.DisplayName.set(job.name);
    if (job.exitCode == kBatchJobNotOpened) {
        ws.prompt.Tell(job.name + " could not be opened: it was skipped", "Batch analysis");
        return BatchOutcome::Skipped;
    }
    if (job.exitCode != 1 || !printed) {
        ws.prompt.Tell("The analysis of " + job.name + " failed", "Batch analysis");
        return BatchOutcome::Failed;
    }
    return BatchOutcome::Analysed;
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

BatchSummary RunBatchInJobs(Workspace& ws, const fs::path& spectraDir, int jobs,
                            const fs::path& program, BatchObserver* observer) {
    BatchSummary summary;
    const auto names = TakeBatchList(ws);
    if (!names) {
        ws.prompt.Tell("Could not open the batch list " + (ws.workingDir / kBatchListName).string());
        return summary;
    }
    summary.listRead = true;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = (fs::path(tmp && *tmp ? tmp : "/tmp") / "corvalites-batch-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        ws.prompt.Tell("No scratch directory could be made for the batch in " + pattern);
        summary.listRead = false;
        return summary;
    }
    const fs::path root = pattern;

    std::vector<Job> list;
    for (std::size_t i = 0; i < names->size(); ++i) {
        char dir[32];
        std::snprintf(dir, sizeof dir, "%04zu", i + 1);
        list.push_back({(*names)[i], root / dir});
    }
    std::map<pid_t, std::size_t> running;
    std::size_t next = 0, takenBack = 0;
    bool stopped = false;
    const auto record = [&](const BatchSpectrum& spectrum) {
        switch (spectrum.outcome) {
            case BatchOutcome::Analysed: ++summary.analysed; break;
            case BatchOutcome::Skipped: ++summary.skipped; break;
            case BatchOutcome::Failed: ++summary.failed; break;
        }
        summary.spectra.push_back(spectrum);
        if (observer) observer->SpectrumDone(spectrum);
    };
    const auto start = [&](Job& job) {
        job.started = true;
        if (!IsPlainFileName(job.name) || !PrepareScratch(ws.workingDir, job.scratch)) {
            job.ended = true;  // told when taken back
            job.exitCode = -2;
            return;
        }
        ChildSpec spec;
        spec.program = program;
        spec.args = ws.run.batchJobWords;
        spec.args.push_back("--file=" + (spectraDir / job.name).string());
        spec.directory = job.scratch;
        spec.environment = {std::string(kBatchJobVariable) + "=1",
                            "CORVALITES_PROGRAM_DIR=" + ws.programDir.string()};
        spec.output = job.scratch / kJobOutputName;
        const pid_t pid = StartChild(spec);
        if (pid < 0) {
            job.ended = true;
            job.exitCode = -3;
            return;
        }
        running[pid] = static_cast<std::size_t>(&job - list.data());
        if (observer) observer->Analysing(job.name);
    };

    while (takenBack < list.size()) {
        if (!stopped && ws.stop.Requested()) stopped = true;
        while (!stopped && next < list.size() && static_cast<int>(running.size()) < jobs)
            start(list[next++]);
        // Everything finished up to the first unfinished spectrum goes back,
        // in list order.
        while (takenBack < next && list[takenBack].ended) {
            Job& job = list[takenBack++];
            if (job.exitCode == -2 || job.exitCode == -3) {
                ws.prompt.Tell(job.exitCode == -2
                                   ? job.name + " could not be prepared for its analysis: it was skipped"
                                   : "The analysis of " + job.name + " could not be started",
                               "Batch analysis");
                record({job.name, job.exitCode == -2 ? BatchOutcome::Skipped : BatchOutcome::Failed});
            } else {
                record({job.name, TakeBack(ws, job)});
            }
        }
        if (running.empty()) {
            if (next >= list.size() || stopped) break;
            continue;
        }
        const auto ended = WaitAnyChild();
        if (!ended) break;
        const auto it = running.find(ended->pid);
        if (it == running.end()) continue;
        list[it->second].ended = true;
        list[it->second].exitCode = ended->exitCode;
        running.erase(it);
    }
    summary.aborted = stopped && takenBack < list.size();
    std::error_code ec;
    fs::remove_all(root, ec);
    ws.prompt.Tell(summary.Text(), "Batch analysis");
    ws.status.Show(summary.Text());
    if (observer) observer->Finished(summary);
    return summary;
}

BatchSummary RunCommandLineBatch(Workspace& ws, BatchObserver* observer) {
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
    return RunBatchInJobs(ws, directory, jobs, ExecutableDirectory() / "corvalites",
                          observer);
}

}  // namespace corvalites
