#pragma once
// The emission rate a results database records for an energy the user
// listed: the peak there, or the limit of detection where there is none.
// Shared by the CSV emission-rate columns and the ODBC PeakData rows.

#include <string>

namespace corvalites {

struct Workspace;

struct RateAtEnergy {
    int peak = 0;              // the peak at the energy, 0 when none
    double rate = 0.0;         // gammas per second, corrected as below
    double uncertPercent = 0;  // of the peak's rate; 0 for a limit
    bool limit = false;        // the rate is the limit of detection
    bool finite = true;        // false when the decay correction could not be made
};

// The peak at `energy` (FindPeakNearEnergy): its rate and uncertainty when
// its rate is above 0 or unconditional reporting is on. Otherwise, without
// unconditional reporting, the limit of detection of the parameters' type
// (working lines appended to *diagnostic when given); with it, 0. A rate of
// a peak that a reported nuclide uses is decay-corrected with that nuclide's
// half-life (per sample size, as its activity); any other is divided by the
// sample size when that is above 0. Marking the peak identified is the
// caller's choice.
RateAtEnergy RateAtEnergyFor(Workspace& ws, float energy, std::string* diagnostic);

}  // namespace corvalites
