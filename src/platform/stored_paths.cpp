/*
 * Turns directory texts stored in parameter records into local paths. Backslashes become slashes,
 * a leading drive letter is replaced by its root from a ';'-separated drive map, and a relative
 * text is joined to the working directory. The result is normalised without touching the file
 * system.
 */
#include "platform/stored_paths.h"
#include "platform/text_trim.h"

#include <algorithm>
#include <cstdlib>

namespace corvalites {
namespace fs = std::filesystem;
namespace {

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

std::string DriveMapSetting() {
    const char* value = std::getenv("CORVALITES_DRIVE_MAP");
    return value ? std::string(value) : std::string();
}

std::optional<fs::path> MappedDriveRoot(char letter, std::string_view driveMap) {
    // Each pass takes one ';'-separated entry off the front. The first entry that matches wins, so
    // "C=/a;C=/b" maps C to /a.
    while (!driveMap.empty()) {
        const auto end = driveMap.find(';');
        const std::string_view entry = Trim(driveMap.substr(0, end));
        driveMap = end == std::string_view::npos ? std::string_view() : driveMap.substr(end + 1);
        // "C:=/srv/data" (the colon may be left out: "C=/srv/data").
        const auto eq = entry.find('=');
        // An entry without '=' is skipped, as are empty pieces from ";;".
        if (eq == std::string_view::npos) continue;
        const std::string_view key = Trim(entry.substr(0, eq));
        const std::string_view root = Trim(entry.substr(eq + 1));
        // For example, " d: = /mnt/d " matches 'D' after trimming. A key such as "DD" or "1:" is
        // never a drive letter.
        const bool keyIsLetter =
            (key.size() == 1 || (key.size() == 2 && key[1] == ':')) && IsLetter(key[0]);
        // An entry whose root is empty does not count as a match, so a later entry for the same
        // letter can still apply.
        if (keyIsLetter && Upper(key[0]) == Upper(letter) && !root.empty()) return fs::path(root);
    }
    return std::nullopt;
}

namespace {
// "/work/lab/./" and "/work/lab" name one directory; reports show the latter.
fs::path Tidy(const fs::path& path) {
    fs::path normal = path.lexically_normal();
    // "/work/lab/./" normalises to "/work/lab/", which has an empty file name, so the parent
    // "/work/lab" is taken. "/" has no relative path and stays as it is.
    if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
    return normal;
}
}  // namespace

std::optional<fs::path> StoredDirectoryToPath(std::string_view stored, const fs::path& workingDir,
                                              std::string_view driveMap) {
    // Blanks and tabs are trimmed before the backslashes are replaced.
    std::string text(Trim(stored));
    std::replace(text.begin(), text.end(), '\\', '/');
    // An empty or all-blank text gives the working directory as it is, without Tidy.
    if (text.empty()) return workingDir;
    // For example, with "C:=/srv/data", "C:\DATA\" becomes "C:/DATA/", then "/srv/data/DATA/", and
    // Tidy gives "/srv/data/DATA". "C:" alone gives "/srv/data".
    if (text.size() >= 2 && IsLetter(text[0]) && text[1] == ':') {
        const auto root = MappedDriveRoot(text[0], driveMap);
        if (!root) return std::nullopt;
        std::string rest = text.substr(2);
        while (!rest.empty() && rest.front() == '/') rest.erase(rest.begin());
        return Tidy(rest.empty() ? *root : *root / rest);
    }
    const fs::path path(text);
    // "sub\dir" becomes workingDir/sub/dir; a text that starts with '/' is used as given, only
    // normalised.
    return Tidy(path.is_absolute() ? path : workingDir / path);
}

std::optional<fs::path> StoredDirectoryToPath(std::string_view stored, const fs::path& workingDir) {
    return StoredDirectoryToPath(stored, workingDir, DriveMapSetting());
}

}  // namespace corvalites
