// The common frame through which every spectrum file is read, in the three
// load modes: Replace (a normal open), Add (summing spectra) and Overlay (a
// second spectrum for comparison on the display).

#include <algorithm>
#include <string>

#include "platform/file_io.h"
#include "workspace/workspace.h"
#include "spectrum/spectrum_file.h"
#include "spectrum/spectrum_readers.h"

namespace corvalites {
namespace {

// What a failed Add or Overlay read must put back, and what an overlay must
// not change.
struct Snapshot {
    SampleInfo info;
    DetectorCalibration calibration;
    EfficiencyPoints efficiencyPoints;
    bool efficiencyPointsInUse = false;
    BackgroundRecord background;
    bool backgroundFromSpectrum = false;
    bool present = false;
};

Snapshot Take(const SpectrumRecord& s) {
    return Snapshot{s.info,
                    s.calibration,
                    s.efficiencyPoints,
                    s.efficiencyPointsInUse,
                    s.background,
                    s.backgroundFromSpectrum,
                    s.present};
}

void Restore(SpectrumRecord& s, const Snapshot& snap, bool withCounts) {
    s.info = snap.info;
    s.calibration = snap.calibration;
    s.efficiencyPoints = snap.efficiencyPoints;
    s.efficiencyPointsInUse = snap.efficiencyPointsInUse;
    s.background = snap.background;
    s.backgroundFromSpectrum = snap.backgroundFromSpectrum;
    s.present = snap.present;
    if (withCounts) s.counts = s.workCopy;
}

void ReportReadError(Workspace& ws, const std::string& name) {
    const std::string text = "Error reading " + name;
    ws.prompt.Tell(text, "", kOk | kIconWarning);
    ws.status.Show(text);
}

void FinishOverlay(Workspace& ws, const Snapshot& previous, int n) {
    SpectrumRecord& s = ws.spectrum;
    float factor = 1.0f;
    if (ws.overlayScaleByLiveTime && s.info.LiveTime > 0.0f)
        factor = previous.info.LiveTime / s.info.LiveTime;
    for (int i = 0; i < n; ++i) s.overlay[i] = factor * static_cast<float>(s.counts[i]);
    std::fill(s.overlay.begin() + n, s.overlay.end(), 0.0);
    s.overlayTitle = s.info.Title.str().substr(0, 47);
    s.overlayShown = true;
    // The overlay is for display only: the current spectrum stays as it was.
    Restore(s, previous, true);
}

void FinishAdd(SpectrumRecord& s, const Snapshot& previous, int n) {
    for (int i = 0; i < n; ++i) s.counts[i] += s.workCopy[i];
    s.info.LiveTime += previous.info.LiveTime;
    s.info.TrueTime += previous.info.TrueTime;
}

}  // namespace

int ReadSpectrumFile(Workspace& ws, const std::filesystem::path& path) {
    SpectrumRecord& s = ws.spectrum;
    const LoadMode mode = s.loadMode;
    const std::string name = path.filename().string();

    const SpectrumReader reader = ReaderFor(s.format);
    if (!reader) {
        const std::string text = std::string("Reading of ") + FormatName(s.format) +
                                 " files is not available in this version";
        ws.prompt.Tell(text, "", kOk | kIconWarning);
        ws.status.Show(text);
        return 0;
    }

    const auto found = FindFile(path);
    const auto file = found ? ReadWholeFile(*found) : std::nullopt;
    if (!file) {
        ws.prompt.Tell("Could not open - " + path.string(), "", kOk | kIconWarning);
        return 0;
    }
    if (mode == LoadMode::Replace) {
        s.sourcePath.clear();
        s.savedPath.clear();
    }

    const Snapshot previous = Take(s);
    if (mode != LoadMode::Replace) s.workCopy = s.counts;
    if (mode != LoadMode::Overlay) {
        if (const auto written = LastWriteTime(*found)) {
            s.info.SaveDate = DateOf(*written);
            s.info.SaveTime = TimeOf(*written);
        }
    }

    const int n = reader(ws, *file);
    if (n < 1 || n > kMaxChannels) {
        if (mode != LoadMode::Replace) Restore(s, previous, true);
        ReportReadError(ws, name);
        return 0;
    }
    if (mode == LoadMode::Add && n != previous.info.NumChannels) {
        Restore(s, previous, true);
        const std::string text = "Cannot add " + name + ": it has " + std::to_string(n) +
                                 " channels and the current spectrum has " +
                                 std::to_string(previous.info.NumChannels);
        ws.prompt.Tell(text, "", kOk | kIconWarning);
        ws.status.Show(text);
        return 0;
    }

    if (mode == LoadMode::Overlay) FinishOverlay(ws, previous, n);
    if (mode == LoadMode::Add) FinishAdd(s, previous, n);

    if (s.info.SampleUncert == 0.0f) s.info.SampleUncert = ws.params.DefSampleUncert;
    ForceTerminators(s.info);
    s.calibration.geometryDescription.forceTerminator();
    if (mode == LoadMode::Replace) s.sourcePath = *found;
    if (mode != LoadMode::Overlay) s.modified = false;
    return 1;
}

}  // namespace corvalites
