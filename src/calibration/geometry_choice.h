#pragma once
// The counting geometry of the sample information dialogue: the geometries a
// calibration file holds, and choosing one, which loads its calibration.

#include <string>
#include <vector>

#include "spectrum/sample_editing.h"

namespace corvalites {

struct Workspace;

// The counting geometry box: the geometries calibrated in the calibration
// file DetectorFile, each shown "%d - %s" with its number and description.
// With DetectorFile 0 the box is disabled and shows the description of the
// spectrum's own calibration, or "No Efficiency Calibration".
struct GeometryChoice {
    int number = 0;
    std::string text;
};
struct GeometryBox {
    bool enabled = false;
    std::vector<GeometryChoice> choices;
    std::string shown;  // the text of the disabled box
};
GeometryBox LoadGeometryBox(const Workspace& ws);

// Choosing another geometry (or typing a number above 0 other than GeomNum):
// the boxes are applied first, then the calibration of DetectorFile is loaded
// for that geometry, which may set the sample size and units from it, and the
// spectrum is marked modified. Returns the form's message when the boxes could
// not be applied (nothing is loaded then); the dialogue is refreshed from the
// record afterwards.
std::string ChooseGeometry(Workspace& ws, const SampleForm& form, int geometry);

// The dialogue's "Open Detector file": another calibration file, loaded for
// the spectrum's GeomNum; a loaded calibration marks the spectrum modified.
// Returns the load's result (0 when cancelled).
[[nodiscard]] int OpenDetectorFileForSample(Workspace& ws);

}  // namespace corvalites
