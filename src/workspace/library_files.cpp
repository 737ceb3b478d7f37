/*
 * Finds library files and moves their whole contents between disk and memory, and tells the user
 * through the workspace prompt whenever a step fails. Reads and writes either go direct or detour
 * through the copy in the working directory. The two-argument overloads pick the detour when the
 * libraries directory is on another drive. On the detour the bytes are written to the copy and
 * read back, and only the copy's bytes, checked for the same size, are returned or written to the
 * library.
 */
#include "workspace/library_files.h"

#include <cerrno>
#include <cstdio>
#include <memory>

#include "platform/drive_type.h"
#include "platform/file_io.h"
#include "platform/plain_names.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace fs = std::filesystem;
namespace {

void TellError(Workspace& ws, const std::string& text) {
    // Error messages here offer only an OK button with the error icon.
    ws.prompt.Tell(text, {}, kOk | kIconError);
}

struct FileCloser {
    // unique_ptr calls this only for a non-null file, so a failed fopen is never closed.
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Reads a whole file; on failure returns nullopt with the system error code.
std::optional<std::vector<std::uint8_t>> ReadAll(const fs::path& path, int* error, bool* opened) {
    // Cleared so the code reported belongs to this call, or is 0.
    errno = 0;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    *opened = file != nullptr;
    if (!file) {
        *error = errno;
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[65536];
    for (;;) {
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, file.get());
        bytes.insert(bytes.end(), buffer, buffer + n);
        // A short read means end of file or an error, and ferror below tells which; a file that is
        // an exact multiple of the buffer ends with one empty read.
        if (n < sizeof buffer) break;
    }
    // Bytes read before the error are dropped.
    if (std::ferror(file.get())) {
        *error = errno;
        return std::nullopt;
    }
    return bytes;
}

bool CheckName(Workspace& ws, const std::string& name) {
    if (IsPlainFileName(name)) return true;
    TellError(ws, "The Library name " + name + " should be a plain file name");
    return false;
}

}  // namespace

fs::path LibraryPath(const Workspace& ws, const std::string& name) {
    const fs::path path = ws.librariesDir() / name;
    // When no file matches, the plain path is returned, so a write creates the file under this
    // name.
    return FindFile(path).value_or(path);
}

bool LibrariesOnOtherDrive(const Workspace& ws) {
    return !OnSameDrive(ws.librariesDir(), ws.workingDir);
}

std::optional<std::vector<std::uint8_t>> ReadLibraryBytes(Workspace& ws, const std::string& name,
                                                          bool throughCopy) {
    if (!CheckName(ws, name)) return std::nullopt;
    const fs::path path = LibraryPath(ws, name);
    int error = 0;
    bool opened = false;
    auto bytes = ReadAll(path, &error, &opened);
    if (!bytes) {
        // `opened` separates an open failure, which carries the error number, from a failure while
        // reading.
        TellError(ws, opened ? "Error reading " + path.string()
                             : "Error " + std::to_string(error) + " opening " + path.string());
        return std::nullopt;
    }
    if (!throughCopy) return bytes;

    // The copy is left in place, as a snapshot of what was read.
    const fs::path copy = ws.workingDir / kLibraryCopyName;
    // The bytes go out to the copy and are read back, and the copy's contents are what is
    // returned.
    if (!WriteFileAtomically(copy, *bytes)) {
        TellError(ws, "Error creating " + copy.string());
        return std::nullopt;
    }
    auto copied = ReadAll(copy, &error, &opened);
    // A copy whose size differs from what was read counts as a failed read.
    if (!copied || copied->size() != bytes->size()) {
        TellError(ws, "Error reading " + copy.string());
        return std::nullopt;
    }
    return copied;
}

std::optional<std::vector<std::uint8_t>> ReadLibraryBytes(Workspace& ws, const std::string& name) {
    return ReadLibraryBytes(ws, name, LibrariesOnOtherDrive(ws));
}

bool WriteLibraryBytes(Workspace& ws, const std::string& name, std::span<const std::uint8_t> bytes,
                       bool throughCopy) {
    if (!CheckName(ws, name)) return false;
    const fs::path target = LibraryPath(ws, name);
    // Without the libraries directory nothing is written, not even the copy.
    if (!DirectoryExists(ws.librariesDir())) {
        TellError(ws, "Error opening " + target.string());
        return false;
    }
    if (!throughCopy) {
        if (WriteFileAtomically(target, bytes)) return true;
        TellError(ws, "Could not save the Library");
        return false;
    }
    const fs::path copy = ws.workingDir / kLibraryCopyName;
    // The copy is written, read back and size-checked, and only its bytes go to the library, so
    // the target is written once.
    if (!WriteFileAtomically(copy, bytes)) {
        TellError(ws, "Could not save the Library");
        return false;
    }
    int error = 0;
    bool opened = false;
    const auto copied = ReadAll(copy, &error, &opened);
    if (!copied || copied->size() != bytes.size()) {
        TellError(ws, "Error reading " + copy.string());
        return false;
    }
    if (!WriteFileAtomically(target, *copied)) {
        TellError(ws, "Error writing " + target.string());
        return false;
    }
    return true;
}

bool WriteLibraryBytes(Workspace& ws, const std::string& name,
                       std::span<const std::uint8_t> bytes) {
    return WriteLibraryBytes(ws, name, bytes, LibrariesOnOtherDrive(ws));
}

bool WarnIfLibraryLarge(Workspace& ws, const std::string& name, ShortLibrary role) {
    constexpr std::uintmax_t kLargeLibrary = 10000;
    std::error_code ec;
    // The error_code form does not throw: a missing or unreadable file gives no warning.
    const std::uintmax_t size = fs::file_size(LibraryPath(ws, name), ec);
    // Exactly 10000 bytes passes; 10001 warns.
    if (ec || size <= kLargeLibrary) return false;
    ws.prompt.Tell(role == ShortLibrary::PeakSearch
                       ? "Warning, this Library seems large for a Peak Search Library"
                       : "Warning, this Library seems large for a Limit of Detection Library",
                   {}, kOk | kIconWarning);
    return true;
}

}  // namespace corvalites
