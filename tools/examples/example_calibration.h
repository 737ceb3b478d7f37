#pragma once
// The calibration of the example detector, a 40 % coaxial germanium detector,
// for its two counting geometries: the energy and shape calibration of the
// synthetic detector and, per geometry, an efficiency curve fitted, as the
// efficiency calibration does, to the points of a mixed-nuclide standard.

#include <string>

#include "examples/synthetic_spectrum.h"
#include "workspace/detector_calibration.h"
#include "workspace/spectrum_record.h"

namespace corvalites::tools {

// A counting geometry and the efficiency of the detector in it, a power law
// cut off at low energy by absorption in the sample and the end cap:
// scale x (E / 661.7 keV)^-slope x (1 - exp(-(E / cutoff)^2.5)), for a
// sample of referenceGrams. A geometry with a base area also follows the
// weight of the sample in it: the self-absorption of a layer of soil of
// grams / baseArea g/cm2 against that of the reference weight.
struct ExampleGeometry {
    int number = 1;
    std::string description;
    float sampleSize = 0.0f;
    std::string units;
    double scale = 0.0;  // efficiency at 661.7 keV, before the cut-off
    double slope = 0.0;
    double cutoff = 0.0;  // keV
    DateStamp calibrated;
    TimeStamp calibratedAt;
    double baseArea = 0.0;       // cm2; 0: the efficiency does not follow the weight
    double referenceGrams = 0.0;  // the weight the curve above describes
    double grams = 0.0;           // the weight in the container now
};

// Geometry 1: a 450 g soil pot on the end cap. Geometry 2: a 1 L Marinelli
// beaker of water around the end cap.
const ExampleGeometry& SoilPotGeometry();
const ExampleGeometry& MarinelliGeometry();

// The geometry filled with another weight of the same material.
ExampleGeometry AtWeight(const ExampleGeometry& geometry, double grams);

// The efficiency the standard's points are taken from.
double GeometryEfficiency(const ExampleGeometry& geometry, double energy);

struct ExampleCalibration {
    DetectorCalibration record;
    EfficiencyPoints points;
};

// Returns false only when a fit cannot be solved.
bool MakeExampleCalibration(const SyntheticDetector& detector, const ExampleGeometry& geometry,
                            ExampleCalibration& out);
// The soil pot geometry.
bool MakeExampleCalibration(const SyntheticDetector& detector, ExampleCalibration& out);

}  // namespace corvalites::tools
