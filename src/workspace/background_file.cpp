/*
 * Finds and reads the background spectrum file into ws.spectrum.background. The name comes from
 * the calibration record's default background file, or else from DefaultBkgFile in the parameters,
 * and the directory from BackgroundDir, resolved against the working directory. LoadBackgroundFile
 * checks the leading block marker and the file size, then decodes the record that follows the
 * 2-byte marker. Each function returns 1 on success and 0 on failure, and each failure puts up its
 * own message.
 */
#include "workspace/background_file.h"

#include <cstdint>
#include <vector>

#include "platform/byte_cursor.h"
#include "platform/file_io.h"
#include "platform/plain_names.h"
#include "platform/stored_paths.h"
#include "platform/text_trim.h"
#include "workspace/background_record.h"
#include "workspace/workspace.h"

namespace corvalites {

namespace {

// The calibration record holds 12 characters padded with blanks or NULs.
std::string GeometryBackgroundName(const Workspace& ws) {
    return std::string(TrimEnd(ws.spectrum.calibration.defaultBackgroundFile.str(), " "));
}

}  // namespace

// The calibration record's name wins; DefaultBkgFile is used only when that name is blank.
std::string InitialBackgroundName(const Workspace& ws) {
    std::string name = GeometryBackgroundName(ws);
    if (name.empty()) name = ws.params.DefaultBkgFile.str();
    return name;
}

std::optional<std::filesystem::path> BackgroundDirectory(const Workspace& ws) {
    return StoredDirectoryToPath(ws.params.BackgroundDir.str(), ws.workingDir);
}

int LoadBackgroundFile(Workspace& ws, const std::string& name) {
    BackgroundRecord& target = ws.spectrum.background;
    // Cleared before any check, so a failed load leaves a background with no peaks rather than the
    // previous one.
    target.peakCount = 0;
    const auto dir = BackgroundDirectory(ws);
    std::optional<std::vector<std::uint8_t>> bytes;
    // With no directory, or a name that is not plain, nothing is read and the file is reported as
    // not opened.
    if (dir && IsPlainFileName(name)) bytes = ReadWholeFile(*dir / name);
    if (!bytes) {
        ws.prompt.Tell("Warning, could not open Background data file:- " + name);
        return 0;
    }
    // The size check comes before the 2-byte read; a file whose first two bytes are not the marker
    // is rejected.
    if (bytes->size() < 2 || ByteReader(*bytes).u16(0) != kBlockMarker) {
        ws.prompt.Tell(name + " is not a valid Background File.", {}, kOk | kIconWarning);
        return 0;
    }
    // A file with the right marker that is shorter than a full background file is still refused.
    if (bytes->size() < kBackgroundFileSize) {
        ws.prompt.Tell("Error Reading Background File", {}, kOk | kIconWarning);
        return 0;
    }
    const std::span<const std::uint8_t, kBackgroundRecordSize> body(bytes->data() + 2,
                                                                    kBackgroundRecordSize);
    target = DecodeBackground(body);
    return 1;
}

int LoadDefaultBackground(Workspace& ws) {
    const std::string name = InitialBackgroundName(ws);
    if (!LoadBackgroundFile(ws, name)) return 0;
    // Only a successful load makes the chosen name the new DefaultBkgFile.
    ws.params.DefaultBkgFile.set(name);
    return 1;
}

int LoadGeometryBackground(Workspace& ws) {
    // With background subtraction off, nothing is loaded.
    if (ws.params.BkgSubtract == 0) return 0;
    const std::string geometryFile = GeometryBackgroundName(ws);
    const std::string parametersFile = ws.params.DefaultBkgFile.str();
    if (!geometryFile.empty()) {
        if (LoadBackgroundFile(ws, geometryFile)) return 1;
        // When the geometry's file fails, DefaultBkgFile is tried next, and BkgSubtract stays on
        // even if that fails too.
        return LoadBackgroundFile(ws, parametersFile);
    }
    if (LoadBackgroundFile(ws, parametersFile)) return 1;
    // Subtraction is switched off only when there was no geometry name and DefaultBkgFile could
    // not be loaded.
    ws.params.BkgSubtract = 0;
    return 0;
}

}  // namespace corvalites
