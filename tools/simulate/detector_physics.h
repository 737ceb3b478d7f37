#pragma once
// How a detector of a given size answers a gamma line besides the
// full-energy peak: the escape peaks of pair production, the Compton
// continuum with its edge and the multiple-scatter plateau, and the
// backscatter peak from the shield. Simple empirical forms, sized by the
// relative efficiency (%), good enough for realistic test spectra.

namespace corvalites::simulate {

inline constexpr double kElectronMass = 510.999;  // keV

// Escape peak areas per full-energy count; both 0 at and below 1022 keV.
struct EscapeRatios {
    double single = 0.0;
    double dual = 0.0;
};
EscapeRatios EscapeRatiosAt(double energy, double relativeEfficiency);

// Counts of the continuum (Compton scattering and escapes) per full-energy
// count: grows with energy, smaller for larger crystals.
double TotalToPeak(double energy, double relativeEfficiency);

// Part of the Compton counts that scatter more than once and fill the gap
// between the edge and the peak.
double MultipleScatterFraction(double relativeEfficiency);

double ComptonEdge(double energy);        // keV: largest energy given to the electron
double BackscatterEnergy(double energy);  // keV: photon scattered through 180 degrees

// Klein-Nishina distribution of the electron energy t (keV) for a photon of
// the given energy, unnormalised; 0 beyond the edge.
double KleinNishina(double t, double energy);

}  // namespace corvalites::simulate
