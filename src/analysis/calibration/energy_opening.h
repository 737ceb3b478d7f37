#pragma once
// The start of an energy calibration, shared by the dialogue and the
// automated procedure: the working points from an energy list matched to the
// peaks of the spectrum, or the peaks themselves for energies to be typed.

#include "analysis/calibration/energy_list_commands.h"
#include "numeric/calibration_points.h"

namespace corvalites {

struct Workspace;

struct EnergyOpening {
    EnergyListRead list = EnergyListRead::NotRead;
    int energies = 0;      // listed energies read
    bool matched = false;  // the listed energies were paired with peaks
    bool manual = false;   // the points are the peaks, with energies to enter
};

// Clears the working points (energy mode, first order), reads the energy
// list and, with more than two energies, pairs them with the peaks through
// the best trial calibration; a successful pairing is fitted at once (second
// order when asked). Without a list, with fewer than two energies or when
// the pairing fails, the points become the peaks of the list (at most 99).
// A coefficients line ends the opening with the calibration set.
EnergyOpening OpenEnergyCalibration(Workspace& ws, bool secondOrder);

// Pairing needs this many matches at least (and half the listed energies).
inline constexpr int kLeastEnergyMatches = 3;

// Opening steps without a file: no points, first order, not calibrated,
// unmodified, every weight 1.
void ClearEnergyPoints(CalibrationPoints& list);

}  // namespace corvalites
