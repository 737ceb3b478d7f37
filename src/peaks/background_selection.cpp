// The rules of the "Background Subtraction Data File Listing": which files
// it lists, which names it takes and what accepting one changes.

#include <algorithm>
#include <system_error>

#include "peaks/background_file.h"
#include "platform/byte_cursor.h"
#include "platform/file_io.h"
#include "platform/plain_names.h"
#include "platform/stored_paths.h"
#include "workspace/background_record.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

namespace fs = std::filesystem;

// A typed name is cut to this length before ".bkg" is added.
constexpr std::size_t kMaxTypedName = 31;
constexpr std::size_t kTitleInFile = 30;  // the record's title, behind the marker
// A file shorter than kTitleInFile + kTitleSize bytes cannot hold the title and is listed as
// invalid.
constexpr std::size_t kTitleSize = 48;

// Only the text from the last '.' is compared, with letter case ignored. "A.BKG" matches, while
// "a.bkg.old" and a name with no '.' do not.
bool HasBkgExtension(const std::string& name) {
    const auto dot = name.rfind('.');
    return dot != std::string::npos && ToLowerAscii(name.substr(dot)) == ".bkg";
}

// An unreadable or short file, or one whose first two bytes are not kBlockMarker, still gets a row
// with its name, but no description and valid false.
BackgroundFileRow RowFor(const fs::path& path) {
    BackgroundFileRow row;
    row.fileName = path.filename().string();
    const auto bytes = ReadWholeFile(path);
    if (!bytes || bytes->size() < kTitleInFile + kTitleSize ||
        ByteReader(*bytes).u16(0) != kBlockMarker)
        return row;
    FixedText<kTitleSize> title;
    std::copy_n(bytes->begin() + kTitleInFile, kTitleSize, title.bytes.begin());
    row.description = title.str();
    row.valid = true;
    return row;
}

}  // namespace

std::vector<BackgroundFileRow> ListBackgroundFiles(const fs::path& dir, bool* more) {
    std::vector<fs::path> paths;
    std::error_code ec;
    // increment(ec) reports errors instead of throwing. The first error ends the scan and keeps
    // what was collected, so a missing directory gives no rows.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        if (HasBkgExtension(it->path().filename().string())) paths.push_back(it->path());
    }
    // Sorting happens before the cut, so the 500 kept are the first by path order. With 503 files,
    // *more is true and 500 rows are read.
    std::sort(paths.begin(), paths.end());
    if (more) *more = paths.size() > kMaxListedBackgroundFiles;
    if (paths.size() > kMaxListedBackgroundFiles) paths.resize(kMaxListedBackgroundFiles);
    std::vector<BackgroundFileRow> rows;
    rows.reserve(paths.size());
    for (const fs::path& path : paths) rows.push_back(RowFor(path));
    return rows;
}

std::string BackgroundSelectionStatus(bool haveName) {
    return std::string(haveName ? "Select" : "Enter") +
           " the required Background filename, then select 'Open'";
}

// The checks run in order and only the first failure is told. "soil" becomes "soil.bkg".
// "soil.txt" keeps its dot, gets no extension and fails the ".bkg" test, which looks for ".bkg"
// anywhere in the lower-cased name. A lone ".bkg" counts as blank.
std::optional<std::string> CheckBackgroundName(Workspace& ws, const std::string& typed) {
    std::string name = typed.substr(0, kMaxTypedName);
    if (name.find('.') == std::string::npos) name += ".bkg";
    const char* problem = nullptr;
    const std::string lower = ToLowerAscii(name);
    if (name.size() > kMaxBackgroundName)
        problem = "The complete filename name should be 12 or less characters";
    else if (lower.find(".bkg") == std::string::npos)
        problem = "The filename extension:- BKG should be used";
    else if (lower == ".bkg")
        problem = "The filename should not be blank";
    else if (!IsPlainFileName(name))
        // The name becomes a path: it must stay inside the background directory.
        problem = "The filename should not contain a directory";
    if (problem) {
        ws.prompt.Tell(problem, {}, kOk | kIconWarning);
        return std::nullopt;
    }
    return name;
}

bool AcceptBackgroundSelection(Workspace& ws, const std::string& typed,
                               const std::string& storedDirectory, bool saveMode) {
    const auto name = CheckBackgroundName(ws, typed);
    if (!name) return false;
    // A directory cut to fit the parameters would name another directory.
    if (storedDirectory.size() >= ws.params.BackgroundDir.bytes.size()) {
        ws.prompt.Tell("The directory name is too long:- " + storedDirectory);
        return false;
    }
    const auto dir = StoredDirectoryToPath(storedDirectory, ws.workingDir);
    // A directory that gives no path counts as not existing. A load then reports the file as not
    // found, and a save asks no overwrite question.
    const bool exists = dir && FindFile(*dir / *name).has_value();
    if (saveMode) {
        // Any answer other than kAnswerYes, including the default kAnswerNo, keeps the listing
        // open.
        if (exists && ws.prompt.Ask("Overwrite Background file " + *name + " ?",
                                    "The Background data file already exists", kYesNo,
                                    kAnswerNo) != kAnswerYes)
            return false;
    } else if (!exists) {
        ws.prompt.Tell("Background file " + *name + " was not found", {}, kOk | kIconWarning);
        return false;
    }

    // Until this point no parameter has changed. The whole field is copied so that a failed load
    // can put it back.
    const auto previousDir = ws.params.BackgroundDir;
    ws.params.BackgroundDir.set(storedDirectory);
    // A chosen file is put in use at once; one that cannot be read keeps the
    // listing open with the earlier choice in force.
    if (!saveMode && !LoadBackgroundFile(ws, *name)) {
        ws.params.BackgroundDir = previousDir;
        return false;
    }
    // In save mode nothing is written here; the file name, the directory and the subtraction flag
    // are only recorded.
    ws.params.DefaultBkgFile.set(*name);
    ws.params.BkgSubtract = 1;
    return true;
}

}  // namespace corvalites
