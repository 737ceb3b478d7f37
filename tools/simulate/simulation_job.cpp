/*
 * Evaluates a job's response curves and resets a job to the defaults of a kind of detector.
 * SetDetectorDefaults uses a default-constructed job as the germanium template. It keeps the
 * response mode the caller chose, so switching the kind resets the calibration, shape, efficiency
 * and continuum but not how peaks are drawn.
 */
#include "simulate/simulation_job.h"

#include <cmath>

namespace corvalites::simulate {

double EnergyCurve::At(double energyKeV, double fwhmKeV) const {
    // A per-FWHM curve ignores the energy: coeff[0] = 1 at a 2.2 keV FWHM gives 2.2 keV.
    if (perFwhm) return coeff[0] * fwhmKeV;
    const double x = energyKeV / 1000.0;
    return coeff[0] + x * (coeff[1] + x * coeff[2]);
}

void SetDetectorDefaults(SimulationJob& job, DetectorKind kind) {
    const SimulationJob defaults;
    const ResponseMode mode = job.response.mode;
    job.response = defaults.response;
    job.response.mode = mode;
    job.detector = kind;
    job.efficiency = EfficiencyForm::Model;
    // Measured efficiency points and tail terms belong to the previous detector, so they are
    // cleared for both kinds.
    job.efficiencyPoints.clear();
    job.lowTailTerms = 0;
    job.highTailTerms = 0;
    if (kind == DetectorKind::Germanium) {
        job.channels = defaults.channels;
        job.energy = defaults.energy;
        job.resolution = defaults.resolution;
        job.resolutionCoeff = defaults.resolutionCoeff;
        job.relativeEfficiency = defaults.relativeEfficiency;
        job.continuumAmplitude = defaults.continuumAmplitude;
        job.continuumFlat = defaults.continuumFlat;
        job.lowerLevel = defaults.lowerLevel;
        return;
    }
    // 3" x 3" sodium iodide: 1024 channels to 3 MeV, 7 % FWHM at 662 keV
    // growing with the square root of the energy.
    job.channels = 1024;
    job.energy = {0.0, 3.0, 0.0};
    job.resolution = ResolutionForm::SquareRoot;
    // r1 = 0.07 x 661.657 / sqrt(661.657), about 1.80, so FWHM = 1.80 sqrt(E) gives about 46.3
    // keV, which is 7 %, at 661.657 keV.
    job.resolutionCoeff = {0.0, 0.07 * 661.657 / std::sqrt(661.657), 0.0};
    job.relativeEfficiency = 100.0;
    job.continuumAmplitude = 0.375;
    job.continuumFlat = 0.00125;
    job.lowerLevel = 30.0;
    // Nearly Gaussian: a short tail of light lost in the crystal.
    job.response.tailFraction = {{0.02, 0.0, 0.0}};
    job.response.tailSlope = {{0.5, 0.0, 0.0}, true};
}

}  // namespace corvalites::simulate
