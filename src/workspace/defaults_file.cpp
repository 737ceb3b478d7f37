/*
 * Builds the paths of defaults and reference files and writes them. SaveDefaults checks the
 * detector number, creates the defaults directory if needed, and stores the checksum of the
 * encoded parameters both in the image and in the parameters. It then writes the image with both
 * password fields to "Normal.000" and to the current application's file. SaveReference writes the
 * bare parameter image after confirming any replacement. Every failure is reported to the user and
 * returns 0.
 */
#include <cstdio>
#include <system_error>
#include <vector>

#include "platform/byte_cursor.h"
#include "platform/file_io.h"
#include "platform/plain_names.h"
#include "workspace/defaults_file.h"
#include "workspace/password_fields.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace fs = std::filesystem;
namespace {

constexpr std::size_t kChecksumAt = 1772;

std::string Numbered(const std::string& stem, int number) {
    char suffix[16];
    // Three digits with zero padding: detector 7 gives ".007".
    std::snprintf(suffix, sizeof suffix, ".%03d", number);
    return stem + suffix;
}

// A file made on Windows may differ from our name in letter case; it is
// replaced under its own name instead of gaining a twin.
fs::path ExistingOrNew(const fs::path& path) {
    return FindFile(path).value_or(path);
}

}  // namespace

fs::path DefaultsFilePath(const Workspace& ws, const std::string& appName, int detector) {
    const std::string app =
        (detector == 0 || !IsValidApplicationName(appName)) ? "Normal" : appName;
    return ws.defaultFilesDir() / Numbered(app, detector);
}

fs::path ReferenceFilePath(const Workspace& ws) {
    return ws.workingDir / Numbered("ref_dflt", ws.params.DetectorNumber);
}

int SaveDefaults(Workspace& ws) {
    AnalysisParameters& p = ws.params;
    // Checked before the directory is created, so a rejected number leaves the disk untouched.
    if (p.DetectorNumber < 0 || p.DetectorNumber > 99) {
        ws.prompt.Tell("The Defaults were not saved: the detector number " +
                           std::to_string(p.DetectorNumber) + " is not between 0 and 99",
                       {}, kOk | kIconWarning);
        return 0;
    }
    const fs::path dir = ws.defaultFilesDir();
    if (!DirectoryExists(dir)) {
        std::error_code ec;
        fs::create_directories(dir, ec);
        if (ec || !DirectoryExists(dir)) {
            ws.prompt.Tell("Could not Create Directory:- " + dir.string(), {}, kOk | kIconWarning);
            return 0;
        }
    }

    // Runs before the fields are copied, so the file receives the fields as they stand after the
    // upgrade.
    UpgradePasswordFields(ws.passwords);
    std::array<std::uint8_t, kParametersSize> image = EncodeParameters(p);
    // The checksum is taken over the encoded image and then written into it at kChecksumAt;
    // p.Checksum and p.image afterwards match the bytes that go to disk.
    p.Checksum = ComputeChecksum(image);
    ByteWriter(image).i32(kChecksumAt, p.Checksum);
    p.image = image;

    std::vector<std::uint8_t> file(kDefaultsFileSize, 0);
    std::copy(image.begin(), image.end(), file.begin());
    std::copy(ws.passwords.user.begin(), ws.passwords.user.end(), file.begin() + kUserPasswordAt);
    std::copy(ws.passwords.manager.begin(), ws.passwords.manager.end(),
              file.begin() + kManagerPasswordAt);

    std::vector<fs::path> targets{DefaultsFilePath(ws, "Normal", 0)};
    const fs::path own = DefaultsFilePath(ws, p.AppName.str(), p.DetectorNumber);
    if (own != targets.front()) targets.push_back(own);
    // Every target is attempted even after a failed one; a single failure makes the result 0.
    int result = 1;
    for (const fs::path& target : targets) {
        const fs::path path = ExistingOrNew(target);
        if (!WriteFileAtomically(path, file)) {
            ws.prompt.Tell("Could not write Defaults File:- " + path.string(), {},
                           kOk | kIconWarning);
            result = 0;
        }
    }
    return result;
}

int SaveReference(Workspace& ws) {
    const fs::path path = ExistingOrNew(ReferenceFilePath(ws));
    // The question is asked only when the file exists; answering no returns 0 with nothing
    // written.
    if (FileExists(path) &&
        !ws.prompt.AskYes("Update the Reference Analysis Defaults for Detector " +
                              std::to_string(ws.params.DetectorNumber) + " ?",
                          "Reference Analysis Defaults", kAnswerYes))
        return 0;
    const auto image = EncodeParameters(ws.params);
    if (!WriteFileAtomically(path, image)) {
        ws.prompt.Tell("Could not write Reference Defaults File:- " + path.string(), {},
                       kOk | kIconWarning);
        return 0;
    }
    return 1;
}

}  // namespace corvalites
