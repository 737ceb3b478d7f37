/*
 * Makes sure a directory stored in the parameters can be used, creating it on a fixed drive when
 * the user agrees. It returns 1 when the directory exists or is accepted, and 0 after telling the
 * user why not.
 */
#include <string>
#include <system_error>

#include "analysis/parameters/defaults_load.h"
#include "platform/drive_type.h"
#include "platform/file_io.h"
#include "platform/stored_paths.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace fs = std::filesystem;

int CheckDirectory(Workspace& ws, bool acceptRemovable, const std::string& path) {
    const auto resolved = StoredDirectoryToPath(path, ws.workingDir);
    // A drive letter nothing is mapped to cannot be reached or created.
    if (!resolved) {
        ws.prompt.Tell("Could not Access Directory:- " + path +
                       ", (The Drive letter should be specified to create a Directory)");
        return 0;
    }
    const fs::path& dir = *resolved;
    const std::string shown = dir.string();
    const DriveType type = DriveTypeOf(dir);
    // A removable drive is accepted without a check for the directory, since its disk may be
    // absent at this time.
    if (acceptRemovable && type == DriveType::Removable) return 1;
    // An existing directory is accepted whatever its drive type.
    if (DirectoryExists(dir)) return 1;
    switch (type) {
        case DriveType::Unknown:
            ws.prompt.Tell("Could not Access Directory:- " + shown +
                           ", (The Drive letter should be specified to create a Directory)");
            return 0;
        case DriveType::Fixed: {
            if (!ws.prompt.AskYes("Create a new Directory:- " + shown + " ?",
                                  "Could not access this Directory", kAnswerYes))
                return 0;
            std::error_code ec;
            // The error_code overload reports failure instead of throwing. Existence is checked
            // again afterwards so that only a directory actually present counts as success.
            fs::create_directories(dir, ec);
            if (!ec && DirectoryExists(dir)) return 1;
            ws.prompt.Tell("Could not Create Directory:- " + shown, {}, kOk | kIconWarning);
            return 0;
        }
        // Any other drive type, including a removable one when acceptRemovable is false, is never
        // created.
        default:
            ws.prompt.Tell("Could not Access Directory:- " + shown +
                           ", make sure this Disk Drive is available");
            return 0;
    }
}

}  // namespace corvalites
