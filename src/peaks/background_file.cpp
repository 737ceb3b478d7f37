#include "peaks/background_file.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "calibration/current_calibration.h"
#include "platform/byte_cursor.h"
#include "platform/file_io.h"
#include "platform/plain_names.h"
#include "workspace/background_record.h"
#include "workspace/workspace.h"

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
    (void)LoadBackgroundFile(ws, name);  // just written; a failure is told there
    ws.params.DefaultBkgFile.set(name);
    ws.status.Show("Background data file:- " + name + " saved");
    return 1;
}

}  // namespace corvalites
