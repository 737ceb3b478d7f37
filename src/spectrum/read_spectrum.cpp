// The common frame through which every spectrum file is read, in the three
// load modes: Replace (a normal open), Add (summing spectra) and Overlay (a
// second spectrum for comparison on the display).

#include <algorithm>
#include <string>

#include "platform/file_io.h"
#include "platform/plain_names.h"
#include "platform/stored_paths.h"
#include "spectrum/readers/readers.h"
#include "spectrum/spectrum_file.h"
#include "spectrum/spectrum_readers.h"
#include "workspace/workspace.h"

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
    // present is put back too, so a failed Add or Overlay leaves the record flagged as it was
    // before.
    bool present = false;
};

// Counts are not part of the snapshot; ApplySpectrumRead keeps them in workCopy before an Add or
// Overlay read.
Snapshot Take(const SpectrumRecord& s) {
    return Snapshot{s.info,
                    s.calibration,
                    s.efficiencyPoints,
                    s.efficiencyPointsInUse,
                    s.background,
                    s.backgroundFromSpectrum,
                    s.present};
}

// withCounts copies workCopy back into counts, which only holds the right data after
// ApplySpectrumRead filled it in Add or Overlay mode.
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

void Warn(Workspace& ws, const std::string& text) {
    ws.prompt.Tell(text, "", kOk | kIconWarning);
}

void ReportReadError(Workspace& ws, const std::string& name) {
    const std::string text = "Error reading " + name;
    Warn(ws, text);
    ws.status.Show(text);
}

// The answer Yes lets the read be taken.
bool Confirmed(Workspace& ws, ReadQuestion question) {
    switch (question) {
        case ReadQuestion::None:
            return true;
        case ReadQuestion::MissingCollectionDate:
            return ws.prompt.Ask("There is no Date of Collection, do you want to continue ?",
                                 "This could be an Iquipment file", kYesNo,
                                 kAnswerNo) == kAnswerYes;
    }
    // Reached only for a value outside the listed cases, which refuses the read.
    return false;
}

// Puts the parts the reader reached into the spectrum.
void TakeParts(SpectrumRecord& s, const SpectrumRead& read) {
    // Parts are taken in order: a read that stopped after the header changes only info, and
    // counts, efficiency points and background stay as they were.
    if (read.parts >= ReadParts::Header) s.info = read.info;
    if (read.parts >= ReadParts::HeaderAndCalibration) s.calibration = read.calibration;
    if (read.parts < ReadParts::All) return;

    const EfficiencyPoints& points = read.efficiencyPoints;
    // Copies the larger of the stated count and the entries supplied, capped at the array: a
    // native block stating 3 points supplies 21, so 21 are copied while count stays 3.
    const int entries =
        std::clamp(std::max(points.count, read.efficiencyEntries), 0, kMaxEfficiencyPoints);
    s.efficiencyPoints.count = points.count;
    std::copy_n(points.energy.begin(), entries, s.efficiencyPoints.energy.begin());
    std::copy_n(points.efficiency.begin(), entries, s.efficiencyPoints.efficiency.begin());
    std::copy_n(points.uncertainty.begin(), entries, s.efficiencyPoints.uncertainty.begin());

    // Counts always end up kMaxChannels long, so later loops over any n from 1 to kMaxChannels
    // stay in bounds.
    s.counts.assign(read.counts.begin(), read.counts.end());
    s.counts.resize(kMaxChannels, 0.0);
    if (read.trailer) {
        // The background is replaced only when the trailer holds a record; the flag follows
        // whether the trailer was whole.
        s.backgroundFromSpectrum = read.trailer->whole;
        if (read.trailer->record) s.background = *read.trailer->record;
    }
    // present is only ever set here, never cleared.
    if (read.ok) s.present = true;
}

void TakeGeometryCorrection(Workspace& ws, const std::vector<GeometryCorrectionPoint>& points) {
    auto& table = ws.geometryCorrection;
    // Points beyond the table's capacity are dropped; count is the number kept.
    table.count = static_cast<int>(std::min(points.size(), table.energy.size()));
    for (int i = 0; i < table.count; ++i) {
        table.energy[i] = points[i].energy;
        table.factor[i] = points[i].factor;
    }
}

// The geometry correction file an Ortec SPC file names, from CalibrationDir.
void ReadGeometryCorrectionFile(Workspace& ws, const std::string& name) {
    // The name comes from the spectrum file, so it must be a plain file name within the
    // calibration directory; an unresolved directory, a refused name and an unreadable file all
    // give the same warning.
    const auto dir = StoredDirectoryToPath(ws.params.CalibrationDir.str(), ws.workingDir);
    std::optional<std::vector<std::uint8_t>> bytes;
    if (dir && IsPlainFileName(name)) bytes = ReadWholeFile(*dir / name);
    if (!bytes) {
        Warn(ws, "Warning, could not open Geometry Correction file:- " + name);
        return;
    }
    TakeGeometryCorrection(ws, ReadGeometryCorrectionText(*bytes));
}

// What a foreign file carries for the whole workspace. An overlay is shown
// only and changes none of it; a correction file chosen in the parameters
// keeps its table.
void TakeWorkspaceData(Workspace& ws, const SpectrumRead& read) {
    const LoadMode mode = ws.spectrum.loadMode;
    const bool tableChosen = ws.params.geomCorrMarker == -1;
    // Only a Replace with a foreign format clears these; a native Replace keeps the previous
    // description and table.
    if (mode == LoadMode::Replace && ws.spectrum.format != kFormatNative) {
        // What the previous file carried must not pass for this one's.
        ws.foreignDetectorDescription.clear();
        if (!tableChosen) ws.geometryCorrection.count = 0;
    }
    if (mode == LoadMode::Overlay) return;
    if (read.detectorDescription) ws.foreignDetectorDescription = *read.detectorDescription;
    if (tableChosen) return;
    // A table carried in the file wins over a named correction file; with neither, the current
    // table stays.
    if (read.geometryCorrection)
        TakeGeometryCorrection(ws, *read.geometryCorrection);
    else if (read.geometryCorrectionFile)
        ReadGeometryCorrectionFile(ws, *read.geometryCorrectionFile);
}

void FinishOverlay(Workspace& ws, const Snapshot& previous, int n) {
    SpectrumRecord& s = ws.spectrum;
    float factor = 1.0f;
    // s.info is the overlay's header here and previous.info the current spectrum's: a current live
    // time of 600 s and an overlay of 300 s give a factor of 2.
    if (ws.overlayScaleByLiveTime && s.info.LiveTime > 0.0f)
        factor = previous.info.LiveTime / s.info.LiveTime;
    for (int i = 0; i < n; ++i) s.overlay[i] = factor * static_cast<float>(s.counts[i]);
    // Channels from n on are zeroed so a longer earlier overlay leaves nothing behind.
    std::fill(s.overlay.begin() + n, s.overlay.end(), 0.0);
    s.overlayTitle = s.info.Title.str().substr(0, 47);
    s.overlayChannels = n;
    s.overlayShown = true;
    // The overlay is for display only: the current spectrum stays as it was.
    Restore(s, previous, true);
}

void FinishAdd(SpectrumRecord& s, const Snapshot& previous, int n) {
    // counts hold the newly read file and workCopy the previous spectrum; counts and both times
    // are summed, while header, calibration and efficiency points come from the new file.
    for (int i = 0; i < n; ++i) s.counts[i] += s.workCopy[i];
    s.info.LiveTime += previous.info.LiveTime;
    s.info.TrueTime += previous.info.TrueTime;
}

}  // namespace

SpectrumReadOptions ReadOptionsFor(const Workspace& ws, const SpectrumSource& source) {
    const AnalysisParameters& p = ws.params;
    SpectrumReadOptions options;
    options.detectorFile = ws.spectrum.info.DetectorFile;
    options.ignoreHeader = p.IgnoreHeader != 0;
    options.useSpectrumEnergyCalibration = p.UseSpecEnergyCal != 0;
    // The background trailer is read only when subtraction is on and the spectrum's own background
    // is chosen.
    options.backgroundTrailer = p.BkgSubtract != 0 && p.UseSpecBkg != 0;
    options.textHeaderLines = p.TextHeaderLines;
    options.textChannelsPerLine = p.TextChannelsPerLine;
    options.saveDate = ws.spectrum.info.SaveDate;
    options.saveTime = ws.spectrum.info.SaveTime;
    // The save stamps default to the current spectrum's and are replaced by the file's last write
    // time when known.
    if (source.written) {
        options.saveDate = DateOf(*source.written);
        options.saveTime = TimeOf(*source.written);
    }
    return options;
}

int ApplySpectrumRead(Workspace& ws, const SpectrumRead& read, const SpectrumSource& source) {
    SpectrumRecord& s = ws.spectrum;
    const LoadMode mode = s.loadMode;
    // Cleared first so even a failed Replace leaves no path naming the earlier file; sourcePath is
    // set again only on success.
    if (mode == LoadMode::Replace) {
        s.sourcePath.clear();
        s.savedPath.clear();
    }

    const Snapshot previous = Take(s);
    // Add sums workCopy back in; a failed Add or any Overlay copies it back.
    if (mode != LoadMode::Replace) s.workCopy = s.counts;
    // This runs before the read is confirmed; a refused Add restores the snapshot, but a refused
    // Replace keeps these stamps.
    if (mode != LoadMode::Overlay && source.written) {
        s.info.SaveDate = DateOf(*source.written);
        s.info.SaveTime = TimeOf(*source.written);
    }

    // A refused question abandons the read before anything of it is taken.
    const bool confirmed = Confirmed(ws, read.question);
    if (confirmed) {
        TakeParts(s, read);
        for (const std::string& warning : read.warnings) Warn(ws, warning);
        TakeWorkspaceData(ws, read);
    }
    // n comes from the read even when it was refused, so it is checked against 1 to kMaxChannels
    // before any channel loop uses it.
    const int n = read.info.NumChannels;
    if (!confirmed || !read.ok || n < 1 || n > kMaxChannels) {
        if (confirmed && !read.error.empty()) Warn(ws, read.error);
        // A failed Replace is not rolled back: whatever parts were taken stay in the record.
        if (mode != LoadMode::Replace) Restore(s, previous, true);
        ReportReadError(ws, source.name);
        return 0;
    }
    // Example: adding a 4096-channel file to an 8192-channel spectrum is refused and the previous
    // spectrum restored whole.
    if (mode == LoadMode::Add && n != previous.info.NumChannels) {
        Restore(s, previous, true);
        const std::string text = "Cannot add " + source.name + ": it has " + std::to_string(n) +
                                 " channels and the current spectrum has " +
                                 std::to_string(previous.info.NumChannels);
        Warn(ws, text);
        ws.status.Show(text);
        return 0;
    }

    if (mode == LoadMode::Overlay) FinishOverlay(ws, previous, n);
    if (mode == LoadMode::Add) FinishAdd(s, previous, n);

    // For an overlay this applies to the restored current spectrum, since FinishOverlay has
    // already put it back.
    if (s.info.SampleUncert == 0.0f) s.info.SampleUncert = ws.params.DefSampleUncert;
    ForceTerminators(s.info);
    s.calibration.geometryDescription.forceTerminator();
    if (mode == LoadMode::Replace) s.sourcePath = source.path;
    // An overlay leaves modified alone because the current spectrum is unchanged.
    if (mode != LoadMode::Overlay) s.modified = false;
    return 1;
}

int ReadSpectrumFile(Workspace& ws, const std::filesystem::path& path) {
    const int format = ws.spectrum.format;
    // The format comes from ws.spectrum.format, set before this call; a format without a reader is
    // refused before the file is opened.
    const SpectrumReader reader = ReaderFor(format);
    if (!reader) {
        const std::string text = std::string("Reading of ") + FormatName(format) +
                                 " files is not available in this version";
        Warn(ws, text);
        ws.status.Show(text);
        return 0;
    }

    const auto found = FindFile(path);
    const auto file = found ? ReadWholeFile(*found) : std::nullopt;
    if (!file) {
        Warn(ws, "Could not open - " + path.string());
        return 0;
    }
    // The found path becomes the source path, while messages use the requested file name.
    const SpectrumSource source{path.filename().string(), *found, LastWriteTime(*found)};
    return ApplySpectrumRead(ws, reader(*file, ReadOptionsFor(ws, source)), source);
}

}  // namespace corvalites
