#pragma once
// The calibration of the example detector (a 40 % coaxial germanium detector)
// for geometry 1, a 450 g soil pot on the end cap: the energy and shape
// calibration of the synthetic spectra and an efficiency curve fitted, as the
// efficiency calibration does, to the points of a mixed-nuclide standard.

#include "calibration/detector_calibration.h"
#include "examples/synthetic_spectrum.h"
#include "spectrum/spectrum_record.h"

namespace corvalites::tools {

struct ExampleCalibration {
    DetectorCalibration record;
    EfficiencyPoints points;
};

// Returns false only when a fit cannot be solved.
bool MakeExampleCalibration(const SyntheticDetector& detector, ExampleCalibration& out);

}  // namespace corvalites::tools
