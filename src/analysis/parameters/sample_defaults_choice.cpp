/*
 * Both choices load defaults through LoadDefaults. Only when the load succeeds does the spectrum's
 * DetNum follow the loaded DetectorNumber; the spectrum is marked modified only when the number
 * actually changes.
 */
#include "analysis/parameters/sample_defaults_choice.h"

#include "analysis/parameters/defaults_load.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

void SpectrumFollowsDetector(Workspace& ws) {
    SampleInfo& info = ws.spectrum.info;
    if (info.DetNum == ws.params.DetectorNumber) return;
    info.DetNum = ws.params.DetectorNumber;
    ws.spectrum.modified = true;
}

}  // namespace

int ChooseSpectrumDetector(Workspace& ws, int detector) {
    if (!LoadDefaults(ws, detector)) return 0;
    SpectrumFollowsDetector(ws);
    return 1;
}

int ChooseApplication(Workspace& ws, const std::string& application) {
    const auto previous = ws.params.AppName;
    // AppName is set before LoadDefaults, which loads the current application's defaults; on
    // failure the saved copy is put back.
    ws.params.AppName.set(application);
    if (!LoadDefaults(ws, ws.params.DetectorNumber)) {
        ws.params.AppName = previous;
        return 0;
    }
    SpectrumFollowsDetector(ws);
    return 1;
}

}  // namespace corvalites
