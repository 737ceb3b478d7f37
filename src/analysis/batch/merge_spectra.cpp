/*
 * Sums several spectrum files into the workspace's current spectrum, using the open and add
 * readers and keeping a copy of the previous state. MergeSpectra either opens the first file as
 * the new spectrum or adds to the one already present. It then adds each remaining file through
 * AddFile, which reads it in add mode under the format its extension gives. Any failure puts the
 * saved spectrum and peaks back. On success the result is renamed and marked modified.
 */
#include "analysis/batch/merge_spectra.h"

#include "analysis/spectrum_format.h"
#include "analysis/spectrum_open.h"
#include "spectrum/spectrum_file.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace fs = std::filesystem;
namespace {

// The current spectrum and its peaks, put back when a merge fails.
struct MergeSnapshot {
    // Copies the spectrum and peak list by value, so later reads cannot alter the saved state.
    explicit MergeSnapshot(const Workspace& ws) : spectrum(ws.spectrum), peaks(ws.peaks) {}
    void Restore(Workspace& ws) const {
        ws.spectrum = spectrum;
        ws.peaks = peaks;
    }
    SpectrumRecord spectrum;
    PeakList peaks;
};

// Returns 1 only when ReadSpectrumFile added the file. The current format and load mode are put
// back in every case, because FormatFromExtension and the add read both change them on the shared
// record.
int AddFile(Workspace& ws, const fs::path& file) {
    SpectrumRecord& s = ws.spectrum;
    const int format = s.format;
    if (!FormatFromExtension(ws, file, true)) {
        s.format = format;
        return 0;
    }
    s.loadMode = LoadMode::Add;
    const int added = ReadSpectrumFile(ws, file);
    s.loadMode = LoadMode::Replace;
    s.format = format;
    return added;
}

}  // namespace

int MergeSpectra(Workspace& ws, const std::vector<fs::path>& files, bool interactive) {
    if (files.empty()) return 0;
    const MergeSnapshot before(ws);
    const auto fail = [&] {
        before.Restore(ws);
        ws.prompt.Tell("The spectra were not merged", kMergeDialogTitle);
        return 0;
    };

    std::size_t next = 0;
    // A single file with a spectrum already present skips this block, so it is added to that
    // spectrum rather than replacing it.
    if (files.size() > 1 || !ws.spectrum.present) {
        const fs::path& first = files.front();
        if (!FormatFromExtension(ws, first, true)) return fail();
        ws.spectrum.fileName = first.filename().string();
        // The first file's directory becomes the spectra directory of its format, since
        // OpenSpectrum opens by name within that directory.
        SpectraDirFor(ws, ws.spectrum.format) = first.parent_path();
        if (OpenSpectrum(ws, interactive) != 1) return fail();
        next = 1;
    }
    for (; next < files.size(); ++next)
        if (AddFile(ws, files[next]) != 1) return fail();

    SpectrumRecord& s = ws.spectrum;
    s.fileName = kMergedSpectrumName;
    s.displayName = s.fileName;
    // Both paths are cleared, so the sum is not tied to any file on disk.
    s.sourcePath.clear();
    s.savedPath.clear();
    s.modified = true;  // the sum exists only in memory until it is saved
    FinishOpen(ws, 1, interactive);
    return 1;
}

}  // namespace corvalites
