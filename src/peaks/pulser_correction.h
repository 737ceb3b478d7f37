#pragma once
// What peak fitting and the emission rates take from the pulser correction:
// the width a pulser peak is fitted with, and the count-rate correction of
// peak areas. Without a pulser calibration, or while the pulser peak of the
// spectrum was not found, neither exists, and the fit and the rates run as
// without a pulser.

#include <optional>

namespace corvalites {

struct Workspace;

// The count-rate correction of a measured pulser peak: areas are scaled by
// referenceRate / measuredRate and rates are taken per TrueTime.
struct PulserRateCorrection {
    double referenceRate = 0.0;    // counts per second at calibration
    double referenceUncert = 0.0;  // percent
    double measuredRate = 0.0;     // counts per second in this spectrum
    double measuredUncert = 0.0;   // percent
};

// The correction in force for the current spectrum: needs Enable Pulser
// Correction, a pulser calibration with its count-rate flag and a reference
// rate above 0, a pulser peak in the list, found with a measured rate above 0.
std::optional<PulserRateCorrection> CurrentPulserRateCorrection(const Workspace& ws);

// The width (sigma, channels) the pulser peak of the list is fitted with,
// from the pulser calibration; empty without one, and the peak then takes
// the calibration width like any other.
std::optional<float> PulserPeakWidth(const Workspace& ws);

}  // namespace corvalites
