/*
 * Converts between channel and energy with the record's first or second order energy polynomial,
 * chosen by its term count. ChannelToEnergy rescales the channel for pulser gain before applying
 * the polynomial. EnergyToChannel inverts the polynomial first and then undoes that rescaling, so
 * the two functions are inverses wherever the root exists.
 */
#include "calibration/energy_calibration.h"

#include <cmath>

namespace corvalites {

float ChannelToEnergy(const DetectorCalibration& cal, float channel,
                      const std::optional<PulserGain>& pulser) {
    double c = channel;
    if (pulser && pulser->applies()) {
        const double p = pulser->calibratedCentre;
        const double m = pulser->measuredCentre;
        // This equals c * p / m. With the pulser measured at 1010 and calibrated at 1000, channel
        // 2020 becomes 2000, the channel it would have at the calibrated gain.
        c = c + (p - m) * c / m;
    }
    const float terms = cal.energyTerms;
    if (terms <= 0.0f) return static_cast<float>(c);
    double e = cal.energyCoeff[0];
    if (terms > 1.0f) e += cal.energyCoeff[1] * c;
    if (terms > 2.0f) e += cal.energyCoeff[2] * c * c;
    return static_cast<float>(e);
}

float EnergyToChannel(const DetectorCalibration& cal, float energy,
                      const std::optional<PulserGain>& pulser) {
    const double k0 = cal.energyCoeff[0];
    const double k1 = cal.energyCoeff[1];
    const double k2 = cal.energyCoeff[2];
    const float terms = cal.energyTerms;
    double c = energy;
    if (terms < 2.0f || k1 == 0.0) {
        c = energy;
    } else if (std::fabs(k2) < 1e-8 || terms < 3.0f) {
        c = (energy - k0) / k1;
    } else {
        const double discriminant = k1 * k1 - 4.0 * k2 * (k0 - energy);
        // Beyond the turning point of the quadratic no channel has this energy;
        // the linear inverse gives the nearest sensible answer.
        c = discriminant >= 0.0 ? (std::sqrt(discriminant) - k1) / (2.0 * k2) : (energy - k0) / k1;
    }
    if (pulser && pulser->applies()) c = c * pulser->measuredCentre / pulser->calibratedCentre;
    return static_cast<float>(c);
}

}  // namespace corvalites
