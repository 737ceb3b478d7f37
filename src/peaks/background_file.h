#pragma once
// Background data files (".bkg"): saving the peaks of an analysed background
// spectrum, choosing a file, and the subtraction from the peaks of a sample.
// Reading them is workspace/background_file.h.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "workspace/background_file.h"

namespace corvalites {

struct Workspace;

// Writes the fitted peaks of the current spectrum (area above 0, uncertainty
// below 100 %, at most 200) as a background record into the background
// directory under the current background file name (params.DefaultBkgFile).
// On success subtraction is switched on and the file is loaded back. Returns
// 1 or 0; on failure the subtraction settings are left as they were.
[[nodiscard]] int SaveBackgroundFile(Workspace& ws);

// --- Choosing a background file -------------------------------------------

// One row of the file listing: the file name and the title stored in it
// (empty, with valid false, for a file that does not start with the marker).
struct BackgroundFileRow {
    std::string fileName;
    std::string description;
    bool valid = false;
};

inline constexpr std::size_t kMaxListedBackgroundFiles = 500;

// The "*.BKG" files of a directory (extension in any letter case), sorted by
// name. At most 500 rows; *more (may be null) tells whether files were left
// out.
std::vector<BackgroundFileRow> ListBackgroundFiles(const std::filesystem::path& dir,
                                                   bool* more = nullptr);

// The status line while the listing is shown.
std::string BackgroundSelectionStatus(bool haveName);

// Checks a typed name: at most 31 characters are taken, ".bkg" is appended
// when there is no '.'. Returns the name, or nullopt after telling the user
// why it cannot be used.
std::optional<std::string> CheckBackgroundName(Workspace& ws, const std::string& typed);

// OK in the listing: checks the name, then in save mode asks before an
// existing file is replaced, otherwise requires the file to exist (and loads
// it). Accepted: the name becomes the current background file name, the
// stored directory text the background directory, and subtraction is on.
// Returns false when the listing must stay open.
bool AcceptBackgroundSelection(Workspace& ws, const std::string& typed,
                               const std::string& storedDirectory, bool saveMode);

// --- Subtraction ----------------------------------------------------------

// Subtracts the matching background peak from fitted peak `peak`, whose
// region ends with peak `regionLastPeak`, and appends the report lines to
// `report`. Does nothing unless subtraction is on and the analysis is not
// being saved as a background. Returns true when a background peak matched.
bool SubtractBackground(Workspace& ws, int peak, int regionLastPeak, std::string& report);

}  // namespace corvalites
