/*
 * Finds the CSV results database's template and copies, and appends one record to a copy under a
 * lock. ResultsDatabaseName feeds both FindCsvTemplate and CsvDatabaseCopies. WriteCsvRow opens
 * each copy through OpenWhenFree, which keeps retrying while SharedAppendFile reports the file in
 * use: it asks the user when the run is interactive, or waits up to DatabaseWaitSeconds when it is
 * automated. Under the lock, the file's size decides whether the header goes first. Any failure is
 * told through ws.prompt and returns 0.
 */
#include "reports/csv_database.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/file_io.h"
#include "platform/shared_append_file.h"
#include "platform/stored_paths.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace fs = std::filesystem;
namespace {

// Pause between open attempts, both while the unattended deadline runs and after the user answers
// OK.
constexpr auto kRetryInterval = std::chrono::milliseconds(10);

// Compares FindFile's match where there is one, else the path as written. equivalent needs both
// files to exist; when it fails, the weakly_canonical forms are compared instead.
bool SameFile(const fs::path& a, const fs::path& b) {
    const fs::path first = FindFile(a).value_or(a);
    const fs::path second = FindFile(b).value_or(b);
    std::error_code ec;
    if (fs::equivalent(first, second, ec)) return true;
    const fs::path x = fs::weakly_canonical(first, ec);
    // If the first path cannot be resolved, the two paths are compared as they stand; if only the
    // second fails, the result is false.
    if (ec) return first == second;
    const fs::path y = fs::weakly_canonical(second, ec);
    return !ec && x == y;
}

// Opens and locks the copy, waiting while another writer holds it.
SharedAppendFile::Opened OpenWhenFree(Workspace& ws, const fs::path& copy, SharedAppendFile& file,
                                      std::string* error) {
    using Opened = SharedAppendFile::Opened;
    // The deadline is fixed once, before the first attempt, so retries never extend it. With the
    // default 30 s, that is at most some 3000 attempts 10 ms apart.
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::duration<double>(DatabaseWaitSeconds());
    for (;;) {
        const Opened opened = file.Open(copy, error);
        // Locked, or any failure other than InUse, ends the loop at once; the caller treats
        // everything but Locked as not written.
        if (opened != Opened::InUse) return opened;
        if (ws.run.automated) {
            // Nobody can answer: wait for the other writer, but not for ever.
            if (ws.stop.Requested() || std::chrono::steady_clock::now() >= until) {
                char waited[64];
                std::snprintf(waited, sizeof waited, " (waited %g s)", DatabaseWaitSeconds());
                *error = std::string(kDatabaseInUseMessage) + ": " + copy.string() + waited;
                return Opened::InUse;
            }
            std::this_thread::sleep_for(kRetryInterval);
            continue;
        }
        // A stop already requested cancels without asking. OK falls through to the sleep and
        // another attempt. Cancel also requests the stop, so later writes in the run give up
        // without asking.
        if (ws.stop.Requested() ||
            ws.prompt.Ask(kDatabaseInUseMessage, copy.string(), kOkCancel, kAnswerOk) ==
                kAnswerCancel) {
            ws.stop.Request();
            *error = std::string(kDatabaseInUseMessage) + ": " + copy.string() + " (cancelled)";
            return Opened::InUse;
        }
        std::this_thread::sleep_for(kRetryInterval);
    }
}

}  // namespace

double DatabaseWaitSeconds() {
    const char* text = std::getenv("CORVALITES_DATABASE_WAIT");
    if (!text || !*text) return kDefaultDatabaseWaitSeconds;
    char* end = nullptr;
    const double seconds = std::strtod(text, &end);
    // !(seconds >= 0.0) rejects NaN as well as negatives. Trailing text such as "5s", or anything
    // over a day, gives the default. "0" allows a single attempt, since the deadline has already
    // passed.
    if (*end != '\0' || !(seconds >= 0.0) || seconds > 86400.0) return kDefaultDatabaseWaitSeconds;
    return seconds;
}

std::string ResultsDatabaseName(const Workspace& ws) {
    const std::string name = ws.params.DatabaseName.str();
    if (!name.empty()) return name;
    if (!ws.params.NumberedDbase) return "DBase";
    char numbered[16];
    // For example, DetectorNumber 7 gives "DBase007".
    std::snprintf(numbered, sizeof numbered, "DBase%03d", ws.params.DetectorNumber);
    return numbered;
}

std::optional<fs::path> FindCsvTemplate(const Workspace& ws) {
    // A template named after the database takes precedence over the fallback name.
    if (auto found = FindFile(ws.workingDir / (ResultsDatabaseName(ws) + ".TPL"))) return found;
    return FindFile(ws.workingDir / kCsvFallbackTemplateName);
}

std::vector<fs::path> CsvDatabaseCopies(const Workspace& ws) {
    const fs::path name = ResultsDatabaseName(ws) + ".CSV";
    std::vector<fs::path> copies{ws.workingDir / name};
    const std::string dataDir = ws.params.SpectraDir.str();
    if (dataDir.empty()) return copies;
    const auto dir = StoredDirectoryToPath(dataDir, ws.workingDir);
    // Only the file name is carried over, so a directory inside the database name applies to the
    // first copy alone.
    const fs::path second = (dir ? *dir : fs::path(dataDir)) / name.filename();
    // Without this check, a data directory that is the working directory would get the row twice.
    if (!SameFile(copies.front(), second)) copies.push_back(second);
    return copies;
}

int WriteCsvRow(Workspace& ws, const fs::path& copy, const CsvRecord& record) {
    SharedAppendFile file;
    std::string error;
    if (OpenWhenFree(ws, copy, file, &error) != SharedAppendFile::Opened::Locked) {
        ws.prompt.Tell("The results database was not updated:- " + error, "Results database",
                       kOk | kIconWarning);
        return 0;
    }
    // Under the lock: whether the file is new, and what follows its last line.
    const std::int64_t size = file.Size();
    // A file of 0 to 2 bytes counts as new, so a file holding only a stray line end gets the
    // header. A negative size takes the append branch.
    const bool headerMode = size >= 0 && size < 3;
    std::string text;
    if (headerMode) {
        text = record.header + record.row;
    } else {
        // Without this, a last line lacking its line end would be joined to the new row.
        if (!file.EndsWithLineEnd()) text = "\r\n";
        text += record.row;
    }
    if (!file.Append(text, headerMode, &error)) {
        ws.prompt.Tell("The results database was not updated:- " + error, "Results database",
                       kOk | kIconWarning);
        return 0;
    }
    return 1;
}

}  // namespace corvalites
