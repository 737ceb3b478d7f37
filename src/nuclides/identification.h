#pragma once
// Nuclide identification: decides which nuclides of the analysis library are
// present in the fitted peaks and which library line explains which peak,
// writing its reasoning to the diagnostic report as it goes.

#include <functional>

#include "nuclides/cascade_summing_library.h"

namespace corvalites {

struct Workspace;

// Gammas per second of the "Limit of Determination" type at an energy, with no
// diagnostic lines written.
using LimitOfDetermination = std::function<double(float energy)>;

// Walks the analysis library once in library order. Fills ws.quant.identified
// and ws.quant.assignments, appends the reasoning to ws.quant.diagnosticText
// and the removal notes to ws.quant.activityText. Expects ws.quant's decay
// interval and energy range to be set. Stops between nuclides when
// ws.stop is requested (ws.quant.aborted is then set); what was entered
// stands.
void IdentifyNuclides(Workspace& ws, const LimitOfDetermination& limit);

}  // namespace corvalites
