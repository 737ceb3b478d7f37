/*
 * Lists the spectrum files of one format in a directory and acts on rows picked from that listing.
 * The constructor reads each file once through Describe and stores a ListedSpectrum per file.
 * Every command first passes the selection through Valid, so rows are in range, unique and
 * ascending. Analyse writes the batch list and sets the analyse flag. Delete removes files and
 * shrinks the listing to match. CopyToClipboard and ListToFile only read the listing.
 */
#include "analysis/batch/spectra_listing.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "analysis/batch/batch_list.h"
#include "analysis/batch/directory_batch.h"
#include "analysis/spectrum_format.h"
#include "platform/file_io.h"
#include "spectrum/spectrum_readers.h"
#include "workspace/sample_info.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace fs = std::filesystem;
namespace {

// The clipboard holds at most this many names.
constexpr std::size_t kMaxClipboardFiles = 1000;

// Starts with only the name filled in and returns it that way when there is no reader for the
// format, the file cannot be read, or the reader recognises nothing.
ListedSpectrum Describe(const fs::path& path, int format) {
    ListedSpectrum listed;
    listed.name = path.filename().string();
    const SpectrumReader reader = ReaderFor(format);
    const auto bytes = ReadWholeFile(path);
    if (!reader || !bytes) return listed;
    SpectrumReadOptions options;
    // The file's last write time is passed to the reader as the save date and time, so the reader
    // has these values available even when the file itself lacks them.
    if (const auto written = LastWriteTime(path)) {
        options.saveDate = DateOf(*written);
        options.saveTime = TimeOf(*written);
    }
    const SpectrumRead read = reader(*bytes, options);
    if (read.parts == ReadParts::None) return listed;
    const SampleInfo& info = read.info;
    char date[32];
    // The date is written day first, for example 5 March 2021 becomes "05-03-2021".
    std::snprintf(date, sizeof date, "%02d-%02d-%04d", info.SaveDate.day, info.SaveDate.month,
                  info.SaveDate.year);
    listed.dateSaved = date;
    listed.countTime = info.LiveTime;
    listed.detector = info.DetNum;
    listed.geometry = info.GeomNum;
    listed.description = FullTitle(info);
    return listed;
}

std::string FileUri(const fs::path& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string uri = "file://";
    for (unsigned char c : path.string()) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

}  // namespace

const std::array<const char*, 6>& SpectraListingSession::Headings() {
    static const std::array<const char*, 6> headings = {"Filename", "Date saved", "Count time",
                                                        "Det.",     "Geom.",      "Description"};
    return headings;
}

SpectraListingSession::SpectraListingSession(Workspace& ws, fs::path directory, int format)
    : ws_(&ws), directory_(std::move(directory)), format_(format) {
    const std::string extension = "." + ExtensionOfFormat(format);
    std::vector<fs::path> files;
    std::error_code ec;
    // A directory error ends the scan quietly, and only the files found up to that point are
    // listed. Only the file's extension is lower-cased before it is compared with the format's
    // extension.
    for (fs::directory_iterator it(directory_, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && ToLowerAscii(it->path().extension().string()) == extension)
            files.push_back(it->path());
    // The paths share one directory, so sorting them orders the files by name, and the 1000 that
    // are kept are the first 1000 by name.
    std::sort(files.begin(), files.end());
    if (static_cast<int>(files.size()) > kMaxListedSpectra) {
        ws.prompt.Tell("Only 1000 spectra can be listed");
        files.resize(kMaxListedSpectra);
    }
    for (const fs::path& file : files) spectra_.push_back(Describe(file, format));
}

// The std::set drops out-of-range rows and duplicates and returns the rest in ascending order; for
// a 3-row listing, {2, -1, 2, 0, 7} gives {0, 2}.
std::vector<int> SpectraListingSession::Valid(const std::vector<int>& selection) const {
    std::set<int> rows;
    for (int row : selection)
        if (row >= 0 && row < static_cast<int>(spectra_.size())) rows.insert(row);
    return {rows.begin(), rows.end()};
}

int SpectraListingSession::Analyse(const std::vector<int>& selection) {
    Workspace& ws = *ws_;
    const auto rows = Valid(selection);
    if (rows.empty()) return 0;
    // The default answer is Yes here, while Delete defaults to No.
    if (!ws.prompt.AskYes("Analyse the selected file/s ?", "Confirmation required", kAnswerYes))
        return 0;
    if (!ConfirmResultsNotSaved(ws, "Do you want to Continue?")) return 0;
    std::vector<std::string> names;
    for (int row : rows) names.push_back(spectra_[row].name);
    if (!WriteBatchList(ws.workingDir / kBatchListName, names)) {
        ws.prompt.Tell("The batch list could not be written");
        return 0;
    }
    // Only the flag is set; the batch itself runs later, in the window.
    ws.run.analyse = true;
    return 1;
}

int SpectraListingSession::Delete(const std::vector<int>& selection) {
    Workspace& ws = *ws_;
    const auto rows = Valid(selection);
    if (rows.empty()) return 0;
    if (!ws.prompt.AskYes("Delete the selected files ?", "Confirmation required", kAnswerNo))
        return 0;
    const bool confirmEach =
        ws.prompt.AskYes("Confirm before Deleting Each file ?", "Confirmation required", kAnswerYes);
    int deleted = 0;
    // Deleted rows are only marked while the loop runs, so row numbers stay valid until the
    // listing is rebuilt in its original order below.
    std::vector<bool> gone(spectra_.size(), false);
    for (int row : rows) {
        const std::string& name = spectra_[row].name;
        if (confirmEach &&
            !ws.prompt.AskYes("Delete file " + name + " ?", "Confirmation required", kAnswerNo))
            continue;
        std::error_code ec;
        // std::filesystem::remove also returns false when the file no longer exists, so a file
        // that is already gone stays in the listing and is reported.
        if (!fs::remove(directory_ / name, ec)) {
            ws.prompt.Tell("Could not Delete file", name);
            continue;
        }
        gone[row] = true;
        ++deleted;
    }
    std::vector<ListedSpectrum> kept;
    for (std::size_t i = 0; i < spectra_.size(); ++i)
        if (!gone[i]) kept.push_back(spectra_[i]);
    spectra_ = std::move(kept);
    return deleted;
}

SpectraListingSession::ClipboardList SpectraListingSession::CopyToClipboard(
    const std::vector<int>& selection) const {
    const auto rows = Valid(selection);
    // More than 1000 rows returns an empty list carrying only the message. An empty selection
    // returns an empty list with the message "0 file/s".
    if (rows.size() > kMaxClipboardFiles) return {{}, "Too many files are selected"};
    ClipboardList list;
    // Each URI is followed by CRLF, the line ending that text/uri-list uses.
    for (int row : rows) list.uriList += FileUri(directory_ / spectra_[row].name) + "\r\n";
    char message[128];
    std::snprintf(message, sizeof message,
                  "The selected %d file/s can now be Pasted in the file manager",
                  static_cast<int>(rows.size()));
    list.message = message;
    return list;
}

std::string SpectraListingSession::ListingLine(const ListedSpectrum& s) {
    char line[512];
    // The name is padded to 20 columns, and a longer name shifts the columns after it. snprintf
    // cuts the line off at 511 characters.
    std::snprintf(line, sizeof line, "%-20s %s %6.0f %3d %3d  %s", s.name.c_str(),
                  s.dateSaved.c_str(), s.countTime, s.detector, s.geometry, s.description.c_str());
    return line;
}

fs::path SpectraListingSession::ListToFile(const std::vector<int>& selection) const {
    std::string text = " Spectral data files in Directory: " + directory_.string() + "\r\n";
    for (int row : Valid(selection)) text += ListingLine(spectra_[row]) + "\r\n";
    const fs::path path = ws_->workingDir / kListingFileName;
    if (!WriteFileAtomically(
            path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()))) {
        ws_->prompt.Tell("Could not write " + path.string());
        return {};
    }
    return path;
}

}  // namespace corvalites
