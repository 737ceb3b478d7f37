/*
 * Opens a second spectrum as the overlay. For that single read, the reader is switched to overlay
 * mode and the live-time scaling flag is taken from the display state. Both are restored
 * afterwards, together with the format, whatever the read returned.
 */
#include "display/overlap_open.h"

#include "analysis/spectrum_format.h"
#include "display/display_state.h"
#include "spectrum/spectrum_file.h"
#include "workspace/workspace.h"

namespace corvalites {

int OpenOverlapSpectrum(Workspace& ws, DisplayState& state) {
    // With no dialogs there is no way to choose a file.
    if (!ws.dialogs) return 0;
    SpectrumRecord& s = ws.spectrum;
    const int format = s.format;
    const std::string extension = ExtensionOfFormat(format);
    const auto& dir = format == kFormatNative ? ws.currentSpectraDir : ws.currentOtherSpectraDir;
    const auto path = ws.dialogs->ChooseOpenFile(kOverlapOpenTitle, SpectrumFilesFilter(format),
                                                 dir, extension.empty() ? "" : "*." + extension);
    if (!path) return 0;
    // On rejection the saved format is put back.
    if (FormatFromExtension(ws, *path, true) != 1) {
        s.format = format;
        return 0;
    }
    s.loadMode = LoadMode::Overlay;
    // The workspace's scaling flag is borrowed for this one read.
    const bool scaleBefore = ws.overlayScaleByLiveTime;
    ws.overlayScaleByLiveTime = state.normaliseOverlap;
    const int read = ReadSpectrumFile(ws, *path);
    ws.overlayScaleByLiveTime = scaleBefore;
    s.loadMode = LoadMode::Replace;
    s.format = format;
    // A new overlay starts with no offset.
    state.overlapOffset = 0.0;
    return read;
}

void CloseOverlap(Workspace& ws, DisplayState& state) {
    ws.spectrum.overlayShown = false;
    state.overlapOffset = 0.0;
}

}  // namespace corvalites
