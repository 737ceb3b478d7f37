/*
 * Puts a choice of the three library names into the parameters. Only a new analysis library is
 * loaded, and it is loaded before its name is stored; the other two only have their names stored.
 * OpenAnalysisLibraryFile starts from the current names and replaces just the analysis one.
 */
#include "nuclides/library_choice.h"

#include "nuclides/library_load.h"
#include "nuclides/library_save.h"
#include "workspace/library_files.h"
#include "workspace/workspace.h"

namespace corvalites {

LibraryChoice CurrentLibraries(const Workspace& ws) {
    return {ws.params.AnalysisLib.str(), ws.params.PeakSearchLib.str(), ws.params.LODLib.str()};
}

int ApplyLibraryChoice(Workspace& ws, const LibraryChoice& choice) {
    AnalysisParameters& p = ws.params;
    // Also reloads when the name is unchanged but the library in memory carries another name, so
    // AnalysisLib and ws.library agree afterwards.
    if (choice.analysis != p.AnalysisLib.str() || choice.analysis != ws.library.name) {
        if (!ConfirmDiscard(ws)) return 0;
        if (!LoadAnalysisLibrary(ws, choice.analysis)) return 0;
        p.AnalysisLib.set(choice.analysis);
    }
    if (choice.peakSearch != p.PeakSearchLib.str()) {
        WarnIfLibraryLarge(ws, choice.peakSearch, ShortLibrary::PeakSearch);
        p.PeakSearchLib.set(choice.peakSearch);
    }
    if (choice.detectionLimit != p.LODLib.str()) {
        WarnIfLibraryLarge(ws, choice.detectionLimit, ShortLibrary::DetectionLimit);
        p.LODLib.set(choice.detectionLimit);
    }
    return 1;
}

int OpenAnalysisLibraryFile(Workspace& ws) {
    const auto name = SelectLibrary(ws, ws.params.AnalysisLib.str());
    if (!name) return 0;
    LibraryChoice choice = CurrentLibraries(ws);
    choice.analysis = *name;
    return ApplyLibraryChoice(ws, choice);
}

}  // namespace corvalites
