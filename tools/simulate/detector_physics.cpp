#include "simulate/detector_physics.h"

#include <algorithm>
#include <cmath>

namespace corvalites::simulate {

EscapeRatios EscapeRatiosAt(double energy, double relativeEfficiency) {
    const double threshold = 2.0 * kElectronMass;
    if (!(energy > threshold)) return {};
    // Pair production rises from its threshold; a larger crystal absorbs
    // more of the annihilation photons (p: escape chance of one of them).
    const double rise = std::pow(1.0 - threshold / energy, 2.0);
    const double p = std::exp(-relativeEfficiency / 60.0);
    return {0.55 * p * rise, 0.35 * p * p * rise};
}

double TotalToPeak(double energy, double relativeEfficiency) {
    // About 3 at 1332 keV and 0.1 at 122 keV for a 40 % detector.
    const double knee = 601.0 * std::pow(relativeEfficiency / 40.0, 0.4);
    return std::pow(std::max(energy, 0.0) / knee, 1.38);
}

double MultipleScatterFraction(double relativeEfficiency) {
    return std::min(0.4, 0.15 * std::sqrt(relativeEfficiency / 40.0));
}

double ComptonEdge(double energy) {
    const double a = energy / kElectronMass;
    return energy * 2.0 * a / (1.0 + 2.0 * a);
}

double BackscatterEnergy(double energy) {
    return energy / (1.0 + 2.0 * energy / kElectronMass);
}

double KleinNishina(double t, double energy) {
    if (t < 0.0 || t > ComptonEdge(energy) || !(energy > 0.0)) return 0.0;
    const double a = energy / kElectronMass;
    const double s = t / energy;
    if (s >= 1.0) return 0.0;
    return 2.0 + s * s / (a * a * (1.0 - s) * (1.0 - s)) + s / (1.0 - s) * (s - 2.0 / a);
}

}  // namespace corvalites::simulate
