#pragma once
// The display state's own commands: the cursor, expand, magnification, and
// the scale of the shown window recomputed after any change.

#include <optional>

#include "display/display_state.h"

namespace corvalites {

struct Workspace;
struct FittedRegionCurves;

// Puts the cursor on a channel of the spectrum; an expanded window that no
// longer holds it moves to centre it.
void MoveCursor(const Workspace& ws, DisplayState& state, int channel);

// Expands around the cursor (or the region being fitted, which the window
// then covers), or shows the whole spectrum again.
void ToggleExpand(const Workspace& ws, DisplayState& state, int plotPixelWidth,
                  const std::optional<ChannelWindow>& fittedRegion = std::nullopt);

// Up or down by `delta`, never below 1.
void ChangeMagnification(DisplayState& state, int delta);

// The Y maximum and minimum of the shown window (with the fitted region when
// one is shown) and the overlap's offset in it.
void UpdateScale(const Workspace& ws, DisplayState& state, const FittedRegionCurves* fitted);

}  // namespace corvalites
