#pragma once
// Channel to energy and back with the energy block of the calibration record,
// optionally corrected for the gain shift a pulser peak measures.

#include <optional>

#include "calibration/detector_calibration.h"

namespace corvalites {

// The pulser gain correction: a channel c of the current spectrum stands for
// channel c x P / m of the calibration.
struct PulserGain {
    float calibratedCentre = 0.0f;  // P: pulser peak centre when the detector was calibrated
    float measuredCentre = 0.0f;    // m: its centre in the current spectrum; 0 = not measured
    bool applies() const { return measuredCentre > 0.0f && calibratedCentre > 0.0f; }
};

// Energy (keV) of a channel: the channel itself without an energy calibration.
float ChannelToEnergy(const DetectorCalibration& cal, float channel,
                      const std::optional<PulserGain>& pulser = std::nullopt);

// Channel of an energy: the energy itself without a usable gain. A second
// order calibration takes the positive root, and falls back to the linear
// inverse when the root does not exist.
float EnergyToChannel(const DetectorCalibration& cal, float energy,
                      const std::optional<PulserGain>& pulser = std::nullopt);

}  // namespace corvalites
