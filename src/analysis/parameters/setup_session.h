#pragma once
// What the set-up dialogue decides beyond the field checks: which check a
// page runs when it is left, the switches that act as they are clicked, the
// change of detector or application from its top part, and discarding the
// edits when it closes without saving.

#include <string>

#include "workspace/analysis_parameters.h"

namespace corvalites {

struct Workspace;

enum class SetupPage {
    General,
    Interactive,
    PeakSearch,
    PeakFitting,
    Quantitative,
    Colours,
    Directories
};

// Validates a changed page whose typed values are already in ws.params:
// hard errors are told and refuse, warnings ask. True when the page may be
// left. An accepted Peak Fitting page sets the fitting run values again.
bool ValidateSetupPage(Workspace& ws, SetupPage page);

// The cascade summing library switch: on only when its file exists in
// "LIBRARIES", else the user is told and it stays off. Returns the new state.
bool SwitchSumLibrary(Workspace& ws, bool on);

// The density correction switch: on only when the current calibration has a
// density calibration, else the user is told and it stays off.
bool SwitchDensityCorrection(Workspace& ws, bool on);

// After the set-up was saved: what its correction switches and the geometry
// correction file changed is put in force for the spectrum in memory, as the
// next defaults load would do: the geometry correction table loaded, the
// pulser calibration read (or forgotten when switched off), the density
// correction decided again. Failures are told where they happen.
void ApplyCorrectionChanges(Workspace& ws, const AnalysisParameters& before);

// The detector or application chosen at the top of the dialogue: the defaults
// of that application and detector are loaded (the caller has validated and
// saved the current ones). Returns 1 when loaded; on failure the record in
// memory is the one before.
[[nodiscard]] int ChooseSetupDefaults(Workspace& ws, int detector, const std::string& appName);

// Closing without saving: the record goes back to `baseline` (the values when
// the dialogue opened or last saved), then the defaults file of its detector
// is read again when it exists. The passwords are not asked again.
void DiscardSetupEdits(Workspace& ws, const AnalysisParameters& baseline);

}  // namespace corvalites
