/*
 * Loads, checks and saves the file shown in the report window. LoadReportFile reads the bytes
 * through ReadBytes, with a template fallback, flags RTF and records a FileStamp; DecodeReportText
 * and EncodeReportText turn those bytes into '\n' lines and back with the file's own line end.
 * Before a save the caller can use AskUpdateFile, ConfirmSaveOverChanges (a fresh StampOf against
 * the loaded one) and ConfirmOverwrite; WriteReportFile then replaces the file through a
 * temporary. Failures are told through the MessagePrompt and returned as nullopt or false.
 */
#include "reports/report_window/report_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/file_io.h"
#include "platform/message_prompt.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace fs = std::filesystem;
namespace {

// Larger than any report or results file a laboratory keeps in one piece.
constexpr std::size_t kEditorLimit = 64u << 20;

// Formats with snprintf twice: the first call, with a null buffer, returns the length, and the
// second writes into a string of that size. size()+1 lets the terminator land in the slot
// std::string keeps past its end. A negative length gives an empty string. Formats take %s then
// optionally %d, and printf ignores a trailing number the format does not use.
std::string Printf(const char* format, const std::string& text, int number = 0) {
    const int n = std::snprintf(nullptr, 0, format, text.c_str(), number);
    std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    std::snprintf(out.data(), out.size() + 1, format, text.c_str(), number);
    return out;
}

// Reads a whole regular file; errno tells why not.
std::optional<std::string> ReadBytes(const fs::path& path, int* error) {
    // O_CLOEXEC keeps the descriptor from being inherited by a program started while it is open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = errno;
        return std::nullopt;
    }
    struct stat st {};
    // fstat on the open descriptor checks the file actually opened. A failed fstat, or a
    // non-regular file that is not a directory, reports EINVAL.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        return std::nullopt;
    }
    std::string bytes;
    char buffer[65536];
    // Reads to end of file instead of trusting st_size, so a file that grows during the read is
    // taken up to wherever it stops. EINTR retries the read.
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *error = errno;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

}  // namespace

std::optional<FileStamp> StampOf(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    // Modification time in nanoseconds: 2 s and 5 ns give 2000000005. stat follows a symbolic link
    // to its target.
    return FileStamp{static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                     static_cast<std::int64_t>(st.st_size), static_cast<std::uint64_t>(st.st_ino)};
}

ReportText DecodeReportText(std::string_view bytes) {
    ReportText out;
    // Only the first line end decides: "a\r\nb\rc\n" gives CrLf and the text "a\nb\nc\n", so mixed
    // ends are all saved as the first kind. A CR as the very last byte gives Cr.
    const std::size_t first = bytes.find_first_of("\r\n");
    if (first != std::string_view::npos) {
        if (bytes[first] == '\n') out.lineEnd = LineEnd::Lf;
        else if (first + 1 < bytes.size() && bytes[first + 1] == '\n') out.lineEnd = LineEnd::CrLf;
        else out.lineEnd = LineEnd::Cr;
    }
    out.text.reserve(bytes.size());
    // Each CR, or CR LF pair, becomes one '\n'; a bare LF is kept as it is.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r') {
            out.text += '\n';
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        } else {
            out.text += bytes[i];
        }
    }
    return out;
}

std::string EncodeReportText(std::string_view text, LineEnd lineEnd) {
    const char* end = lineEnd == LineEnd::CrLf ? "\r\n" : lineEnd == LineEnd::Lf ? "\n" : "\r";
    std::string out;
    // The extra sixteenth is room for CR LF ends replacing '\n'.
    out.reserve(text.size() + text.size() / 16);
    for (const char c : text) {
        if (c == '\n') out += end;
        else out += c;
    }
    return out;
}

// substr clips at the end, so input shorter than five bytes compares as itself and never matches.
bool IsRtf(std::string_view bytes) { return bytes.substr(0, 5) == "{\\rtf"; }

bool FitsInEditor(std::string_view bytes) {
    // 64 << 20 is 67108864 bytes (64 MiB). A single NUL byte anywhere also fails the test.
    return bytes.size() <= kEditorLimit && bytes.find('\0') == std::string_view::npos;
}

std::optional<LoadedReport> LoadReportFile(Workspace& ws, const fs::path& path) {
    // FindFile's match for the name is opened when it finds one, otherwise the path as given.
    fs::path opened = FindFile(path).value_or(path);
    int error = 0;
    std::optional<std::string> bytes = ReadBytes(opened, &error);
    const bool databaseNamed = ws.params.databaseNameSet != 0 || ws.params.NumberedDbase != 0;
    // The fallback is tried only after the first read failed, and for any name holding ".tpl" in
    // any letter case, not only one ending in it.
    if (!bytes && databaseNamed && ToLowerAscii(path.string()).find(".tpl") != std::string::npos) {
        const fs::path fallback = ws.workingDir / "dbase.tpl";
        int fallbackError = 0;
        const fs::path found = FindFile(fallback).value_or(fallback);
        if (auto read = ReadBytes(found, &fallbackError)) {
            bytes = std::move(read);
            opened = found;
        }
    }
    if (!bytes) {
        // The message names the requested path and gives the error of the first attempt, even when
        // the fallback failed too.
        ws.prompt.Tell(Printf("Could not open:- %s", path.string()),
                       "Error " + std::to_string(error) + " occured", kIconWarning);
        return std::nullopt;
    }
    LoadedReport loaded;
    loaded.rtf = IsRtf(*bytes);
    loaded.bytes = std::move(*bytes);
    // When stat fails after the read, the default FileStamp is kept.
    loaded.stamp = StampOf(opened).value_or(FileStamp{});
    loaded.path = std::move(opened);
    return loaded;
}

// Yes is the default answer.
int AskUpdateFile(MessagePrompt& prompt, const std::string& fileName) {
    return prompt.Ask("Update the file:-" + fileName + " ?", "This file has been modified.",
                      kYesNoCancel, kAnswerYes);
}

bool ConfirmSaveOverChanges(MessagePrompt& prompt, const fs::path& path,
                            const std::optional<FileStamp>& loaded) {
    const std::optional<FileStamp> now = StampOf(path);
    // No question when either stamp is absent or both match. A change in time, size or inode asks,
    // with No as the default.
    if (!loaded || !now || *now == *loaded) return true;
    return prompt.AskYes(path.filename().string() +
                             " has been changed by another program since it was opened.\r\n"
                             "Save over those changes ?",
                         "The file has changed on disk", kAnswerNo);
}

bool ConfirmOverwrite(MessagePrompt& prompt, const fs::path& path) {
    if (!FileExists(path)) return true;
    return prompt.AskYes("Overwrite file " + path.string() + " ?", "The file already exists",
                         kAnswerNo);
}

bool WriteReportFile(MessagePrompt& prompt, const fs::path& path, std::string_view bytes) {
    fs::path temporary;
    // The temporary is made beside the target so the rename below stays in one directory and
    // replaces the file in one step.
    const int fd = CreateTemporaryBeside(path, &temporary);
    if (fd < 0) {
        prompt.Tell(Printf("Error Creating %s", path.string()));
        return false;
    }
    int error = 0;
    std::size_t done = 0;
    while (error == 0 && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write returning 0 counts as EIO, so the loop cannot spin.
        if (n <= 0) error = n < 0 ? errno : EIO;
        else done += static_cast<std::size_t>(n);
    }
    // A replaced file keeps its permissions; a new one gets the umask's.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        (void)::fchmod(fd, st.st_mode & 07777);
    } else {
        // umask cannot be read without setting it, so it is set to 0 and put straight back.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        (void)::fchmod(fd, 0666 & ~mask);
    }
    // fsync comes before the rename so the new contents are on disk before they replace the old
    // file. close always runs, and only the first error is kept.
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    // On any failure the temporary is removed and the old file stays as it was. The rename puts a
    // new file in place with a new inode, so a stamp taken before the save no longer matches it.
    if (error == 0 && std::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        prompt.Tell(Printf("Error Writing to %s, Error:- %d", path.string(), error));
        return false;
    }
    return true;
}

}  // namespace corvalites
