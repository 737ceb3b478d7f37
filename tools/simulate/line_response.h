#pragma once
// Our own model of a germanium full-energy peak, independent of the
// analysis' peak shape so that a fit cannot flatter itself: a Gaussian core;
// a low-energy tail from incomplete charge collection, an exponential
// convolved with the Gaussian (the skewed Gaussian of the Hypermet family);
// optionally a high-energy pile-up tail of the same kind; and a step below
// the peak, an erfc edge at the peak fading over a long exponential so its
// counts stay finite. Channel contents are integrals over the channel's
// width, computed in closed form.
//
// Positions are in channels relative to the peak centre; the channel c holds
// [c - 0.5, c + 0.5].

#include "simulate/simulation_job.h"

namespace corvalites::simulate {

// The response at one energy, lengths in channels.
struct LineShape {
    double sigma = 1.0;  // Gaussian core
    double tailFraction = 0.0;
    double tailSlope = 1.0;
    double pileupFraction = 0.0;
    double pileupSlope = 1.0;
    double step = 0.0;  // step height / height of a Gaussian holding the whole area
    double stepLength = 1.0;
};

// The settings evaluated at an energy with the core's FWHM (keV) and the
// gain there (keV per channel). The step fades over half the distance from
// the peak to its Compton edge, where the Compton continuum takes over.
LineShape LineShapeAt(const LineResponseSettings& settings, double energyKeV, double fwhmKeV,
                      double keVPerChannel);

// Share of a unit peak (core and tails, without the step) between a and b.
double PeakShare(const LineShape& shape, double a, double b);
// Step counts per unit peak area between a and b, and in all.
double StepShare(const LineShape& shape, double a, double b);
double StepTotal(const LineShape& shape);

}  // namespace corvalites::simulate
