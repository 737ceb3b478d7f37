#include "peaks/background_file.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "calibration/current_calibration.h"
#include "peaks/background_record.h"
#include "platform/byte_cursor.h"
#include "platform/file_io.h"
#include "shell/parameters/plain_names.h"
#include "shell/parameters/stored_paths.h"
#include "shell/workspace.h"

namespace corvalites {
namespace {

// The record the current peak list stands for, from the fitted peaks in
// channel order. Warns when the 200 entries are filled.
BackgroundRecord RecordFromPeaks(Workspace& ws) {
    const SampleInfo& info = ws.spectrum.info;
    BackgroundRecord b;
    int n = 0;
    for (int k = 1; k <= ws.peaks.count; ++k) {
        const PeakRecord& p = ws.peaks[k];
        if (!(p.fittedArea > 0.0f) || !(p.fittedAreaUncert < 100.0f)) continue;
        const auto i = static_cast<std::size_t>(n);
        b.energy[i] = ChannelToEnergy(ws, p.centroid);
        b.rate[i] = p.fittedArea / info.LiveTime;
        b.rateUncert[i] = b.rate[i] * p.fittedAreaUncert * 0.01f;
        if (++n == kMaxBackgroundPeaks) {
            ws.prompt.Tell("Warning, can only save 200 Peaks", " ", kOk | kIconWarning);
            break;
        }
    }
    b.peakCount = static_cast<std::int16_t>(n);
    b.collectDate = info.CollectDate;
    b.collectTime = info.CollectTime;
    b.fileName.set(ws.spectrum.fileName);  // cut to 15 characters
    b.title = info.Title;
    b.liveTime = info.LiveTime;
    return b;
}

}  // namespace

std::string InitialBackgroundName(const Workspace& ws) {
    // The calibration record holds 12 characters padded with blanks or NULs.
    std::string name = ws.spectrum.calibration.defaultBackgroundFile.str();
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (name.empty()) name = ws.params.DefaultBkgFile.str();
    return name;
}

std::optional<std::filesystem::path> BackgroundDirectory(const Workspace& ws) {
    return StoredDirectoryToPath(ws.params.BackgroundDir.str(), ws.workingDir);
}

int SaveBackgroundFile(Workspace& ws) {
    const std::string name = ws.params.DefaultBkgFile.str();
    const auto dir = BackgroundDirectory(ws);
    const std::filesystem::path path = dir ? *dir / name : std::filesystem::path(name);
    // The name comes from the parameters or a command line: it must not
    // reach outside the background directory.
    if (!dir || !IsPlainFileName(name)) {
        ws.prompt.Tell("Could not Create Background file " + path.string(), {}, kOk | kIconWarning);
        return 0;
    }
    // Without a live time no count rate can be formed.
    if (!(ws.spectrum.info.LiveTime > 0.0f)) {
        ws.prompt.Tell("The Live Time is zero, the Background file was not saved", {},
                       kOk | kIconWarning);
        return 0;
    }

    const BackgroundRecord record = RecordFromPeaks(ws);
    std::vector<std::uint8_t> bytes(kBackgroundFileSize);
    ByteWriter(bytes).u16(0, kBlockMarker);
    const auto body = EncodeBackground(record);
    std::copy(body.begin(), body.end(), bytes.begin() + 2);
    if (!WriteFileAtomically(path, bytes)) {
        // The old file, if any, is untouched.
        ws.prompt.Tell("Could not Create Background file " + path.string(), {}, kOk | kIconWarning);
        return 0;
    }
    ws.params.BkgSubtract = 1;
    LoadBackgroundFile(ws, name);
    ws.params.DefaultBkgFile.set(name);
    ws.status.Show("Background data file:- " + name + " saved");
    return 1;
}

int LoadBackgroundFile(Workspace& ws, const std::string& name) {
    BackgroundRecord& target = ws.spectrum.background;
    target.peakCount = 0;
    const auto dir = BackgroundDirectory(ws);
    std::optional<std::vector<std::uint8_t>> bytes;
    if (dir && IsPlainFileName(name)) bytes = ReadWholeFile(*dir / name);
    if (!bytes) {
        ws.prompt.Tell("Warning, could not open Background data file:- " + name);
        return 0;
    }
    if (bytes->size() < 2 || ByteReader(*bytes).u16(0) != kBlockMarker) {
        ws.prompt.Tell(name + " is not a valid Background File.", {}, kOk | kIconWarning);
        return 0;
    }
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
    ws.params.DefaultBkgFile.set(name);
    return 1;
}

int LoadGeometryBackground(Workspace& ws) {
    if (ws.params.BkgSubtract == 0) return 0;
    std::string geometryFile = ws.spectrum.calibration.defaultBackgroundFile.str();
    while (!geometryFile.empty() && geometryFile.back() == ' ') geometryFile.pop_back();
    const std::string parametersFile = ws.params.DefaultBkgFile.str();
    if (!geometryFile.empty()) {
        if (LoadBackgroundFile(ws, geometryFile)) return 1;
        return LoadBackgroundFile(ws, parametersFile);
    }
    if (LoadBackgroundFile(ws, parametersFile)) return 1;
    ws.params.BkgSubtract = 0;
    return 0;
}

}  // namespace corvalites
