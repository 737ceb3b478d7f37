#pragma once
// Reading and writing the file the report window shows. Texts stay bytes
// (Latin-1 in the window) and keep their line ends; RTF is recognised by its
// first five bytes; a save never overwrites a file another writer changed
// since it was loaded without asking.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace corvalites {

class MessagePrompt;
struct Workspace;

// What the file on disk was when loaded: a later append or rewrite changes it.
struct FileStamp {
    std::int64_t modifiedNs = 0;
    std::int64_t size = 0;
    std::uint64_t inode = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};
std::optional<FileStamp> StampOf(const std::filesystem::path& path);

enum class LineEnd { CrLf, Lf, Cr };

// The editor holds lines separated by '\n'; the file's own line end (the
// first one found; CR LF for a file without any) is put back on saving.
struct ReportText {
    std::string text;
    LineEnd lineEnd = LineEnd::CrLf;
};
ReportText DecodeReportText(std::string_view bytes);
std::string EncodeReportText(std::string_view text, LineEnd lineEnd);

// A file whose first five bytes are "{\rtf" is RTF.
bool IsRtf(std::string_view bytes);
// Text the editor can hold: no NUL bytes and not larger than a report could
// sensibly be. Other files go to the external editor.
bool FitsInEditor(std::string_view bytes);

struct LoadedReport {
    std::filesystem::path path;  // the file actually opened
    std::string bytes;
    bool rtf = false;
    FileStamp stamp;
};

// Opens `path`; a template that cannot be opened falls back to "dbase.tpl"
// in the working directory when a database name was set or databases are
// numbered. Failure tells "Could not open:- %s" and returns nullopt.
std::optional<LoadedReport> LoadReportFile(Workspace& ws, const std::filesystem::path& path);

// The modified-file question before another file, closing or leaving:
// "Update the file:-%s ?". Returns kAnswerYes, kAnswerNo or kAnswerCancel.
int AskUpdateFile(MessagePrompt& prompt, const std::string& fileName);

// Asks before a save replaces a file changed on disk since `loaded` (a row
// appended, a report rewritten by an analysis); true to go on. A file that
// was not there when loaded, or is gone now, needs no question.
bool ConfirmSaveOverChanges(MessagePrompt& prompt, const std::filesystem::path& path,
                            const std::optional<FileStamp>& loaded);

// Asks "Overwrite file %s ?" for an existing file chosen by Save As; true to
// overwrite, false to choose again.
bool ConfirmOverwrite(MessagePrompt& prompt, const std::filesystem::path& path);

// Writes the file whole through a temporary beside it renamed into place, so
// a failed save leaves the old file. Failures tell "Error Creating %s" or
// "Error Writing to %s, Error:- %d".
bool WriteReportFile(MessagePrompt& prompt, const std::filesystem::path& path,
                     std::string_view bytes);

}  // namespace corvalites
