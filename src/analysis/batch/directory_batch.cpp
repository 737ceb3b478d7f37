/*
 * Builds and runs a batch of the spectra in one directory. FindBatchSpectra picks files with the
 * current format's extension, larger than 2048 bytes, whose probed channel count is a usual size.
 * BuildDirectoryBatch writes their names as the working directory's batch list, and
 * AnalyseDirectory confirms, builds the list and hands it to RunBatch.
 */
#include "analysis/batch/directory_batch.h"

#include <algorithm>

#include "analysis/batch/batch_list.h"
#include "analysis/batch/batch_run.h"
#include "analysis/spectrum_format.h"
#include "platform/file_io.h"
#include "spectrum/readers/readers.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace fs = std::filesystem;
namespace {

bool UsualChannelCount(int channels) {
    return channels == 1024 || channels == 2048 || channels == 4096 || channels == 8192 ||
           channels == 16384;
}

// Only the first bytes are needed to find the count, but the block
// directory of a Genie file may point anywhere in it.
int ChannelCountOf(const fs::path& file, int format) {
    // An unreadable file gives 0 channels, which UsualChannelCount rejects.
    const auto bytes = ReadWholeFile(file);
    return bytes ? ProbeChannelCount(format, *bytes) : 0;
}

}  // namespace

std::vector<std::string> FindBatchSpectra(const fs::path& directory, int format) {
    const std::string extension = ExtensionOfFormat(format);
    std::vector<std::string> names;
    if (extension.empty()) return names;
    std::error_code ec;
    for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const fs::path& path = it->path();
        // Only the file's side is lowered; the format's extension is compared as given.
        const std::string ext = ToLowerAscii(path.extension().string());
        if (ext != "." + extension) continue;
        const auto size = it->file_size(ec);
        if (ec || size <= 2048) continue;
        if (UsualChannelCount(ChannelCountOf(path, format)))
            names.push_back(path.filename().string());
    }
    // Sorted by name so the batch runs in a fixed order, not the directory's.
    std::sort(names.begin(), names.end());
    return names;
}

int BuildDirectoryBatch(Workspace& ws, const fs::path& directory) {
    const fs::path listPath = ws.workingDir / kBatchListName;
    std::error_code ec;
    // The old list is removed first, so finding nothing or a failed write leaves no earlier list
    // for RunBatch to take.
    fs::remove(listPath, ec);
    ws.status.Show("Finding Spectral data files");
    const std::vector<std::string> names = FindBatchSpectra(directory, ws.spectrum.format);
    if (names.empty()) {
        ws.prompt.Tell("No Spectra data files found", {}, kOk | kIconWarning);
        return -1;
    }
    if (!WriteBatchList(listPath, names)) {
        ws.prompt.Tell("The batch list " + listPath.string() + " could not be written");
        return -1;
    }
    return static_cast<int>(names.size());
}

bool ConfirmResultsNotSaved(Workspace& ws, const std::string& question) {
    const AnalysisParameters& p = ws.params;
    // With any results-saving option on there is nothing to ask; otherwise the user is asked, with
    // Yes as the default answer.
    if (p.UpdateDatabase || p.NumberedReports || p.NamedReports) return true;
    return ws.prompt.AskYes(question, "Analysis Results are not being saved", kAnswerYes);
}

int AnalyseDirectory(Workspace& ws, const fs::path& directory, BatchObserver* observer) {
    if (!ws.prompt.AskYes("Analyse all the Spectra in the directory " + directory.string() + " ?",
                          "Confirmation required", kAnswerYes))
        return 0;
    if (!ConfirmResultsNotSaved(ws, "Do you want to Continue ?")) return 0;
    if (BuildDirectoryBatch(ws, directory) < 0) return 0;
    // Returns 1 only when every listed spectrum was analysed, none skipped or failed, and the run
    // was not aborted.
    return RunBatch(ws, directory, ws.spectrum.format, observer).Succeeded() ? 1 : 0;
}

}  // namespace corvalites
