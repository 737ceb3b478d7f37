#include "shell/batch_share.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_io.h"
#include "reports/csv_deferred_rows.h"
#include "reports/odbc_database.h"
#include "shell/batch_job_files.h"
#include "shell/batch_jobs.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace fs = std::filesystem;
using namespace batch_jobs;
namespace {

// In a spectrum's process: after each spectrum, its outputs (the files
// written in the directory, its log lines, the prints and database rows it
// noted, its outcome) go into a folder of their own, which appears whole.
class ShareCollector : public BatchObserver {
  public:
    ShareCollector(Workspace& ws, BatchObserver* next) : ws_(ws), next_(next) {}

    void Analysing(const std::string& name) override {
        if (next_) next_->Analysing(name);
    }

    void SpectrumDone(const BatchSpectrum& spectrum) override {
        const fs::path folder = ws_.workingDir / SpectrumFolder(++count_);
        const fs::path part = folder.string() + kPartSuffix;
        std::vector<std::string> unwritten;
        std::error_code ec;
        fs::create_directory(part, ec);
        // The names first: the directory is not changed while it is read.
        std::vector<std::string> written;
        for (fs::directory_iterator it(ws_.workingDir, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            std::error_code one;
            const bool noted = name == kDeferredPrintsName || name == kDeferredRowsName;
            if (noted || (!StaysInScratch(name) && !it->is_symlink(one) && it->is_regular_file(one)))
                written.push_back(name);
        }
        for (const std::string& name : written) {
            std::error_code one;
            fs::rename(ws_.workingDir / name, part / name, one);
            if (one) unwritten.push_back((ws_.workingDir / name).string());
        }
        if (const auto log = ReadWholeFile(ws_.workingDir / kLogName); log && log->size() > logTaken_) {
            const std::span<const std::uint8_t> lines(log->data() + logTaken_, log->size() - logTaken_);
            if (!WriteScratchFile(part / kLogName, lines)) unwritten.push_back(kLogName);
            logTaken_ = log->size();
        }
        for (std::size_t i = unwrittenTold_; i < ws_.unwrittenFiles.size(); ++i)
            unwritten.push_back(ws_.unwrittenFiles[i].string());
        unwrittenTold_ = ws_.unwrittenFiles.size();
        std::string outcome = std::to_string(static_cast<int>(spectrum.outcome)) + "\n";
        for (const auto& name : unwritten) outcome += name + "\n";
        // Without its outcome the folder never appears: the batch counts the
        // spectrum as failed when the process ends.
        if (WriteScratchFile(part / kOutcomeName, Bytes(outcome))) fs::rename(part, folder, ec);
        if (std::getenv(kNotifyVariable)) (void)::send(kNotifyFd, "+", 1, MSG_NOSIGNAL);
        if (next_) next_->SpectrumDone(spectrum);
    }

    void Finished(const BatchSummary& summary) override {
        if (next_) next_->Finished(summary);
    }

    // Spectra of the share finished so far.
    std::size_t done() const { return count_; }

  private:
    Workspace& ws_;
    BatchObserver* next_;
    std::size_t count_ = 0, logTaken_ = 0, unwrittenTold_ = 0;
};

// In a spectrum's process: waits until the batch has taken back `index`
// spectra (those before the one at `index` in the list). False when the
// batch ended first or is gone. The analysis's time limit does not count
// here: the spectra waited for have their own, and the batch ends the wait
// when it takes back no more.
bool WaitForTurn(const fs::path& turn, std::size_t index, pid_t batch) {
    for (;;) {
        std::string text;
        if (const auto bytes = ReadWholeFile(turn)) text.assign(bytes->begin(), bytes->end());
        if (text == kTurnsEnded || ::getppid() != batch) return false;
        if (std::strtoull(text.c_str(), nullptr, 10) >= index) return true;
        std::this_thread::sleep_for(kPollInterval);
    }
}

}  // namespace

BatchSummary RunBatchShare(Workspace& ws, BatchObserver* observer) {
    int format = ws.params.DefaultFormat;
    if (const char* text = std::getenv(kFormatVariable)) format = std::atoi(text);
    DeferCsvRowsTo(ws.workingDir / kDeferredRowsName);
    ShareCollector collector(ws, observer);
    // ODBC rows cannot wait for the batch as CSV rows do (the database gives
    // the ID): a spectrum's update waits until those before it in the list
    // are taken back, which their updates precede.
    std::size_t share = 0, shares = 1;
    const char* shareText = std::getenv(kShareVariable);
    const char* home = std::getenv(kHomeVariable);
    if (shareText && home && std::sscanf(shareText, "%zu/%zu", &share, &shares) == 2 && shares > 0) {
        const fs::path turn = ws.workingDir.parent_path() / kTurnName;
        const pid_t batch = ::getppid();
        SetOdbcBatchJob({home, [&collector, share, shares, turn, batch](Workspace&) {
                             return WaitForTurn(turn, collector.done() * shares + share, batch);
                         }});
    }
    const BatchSummary summary = RunBatch(ws, fs::absolute(ws.run.batchDir), format, &collector);
    SetOdbcBatchJob({});  // it refers to the collector
    return summary;
}

}  // namespace corvalites
