#pragma once
// Channel to energy and back with the energy block of the calibration record,
// optionally corrected for the gain shift a pulser peak measures.

#include <optional>

#include "workspace/detector_calibration.h"

namespace corvalites {

// Energy (keV) of a channel: the channel itself without an energy calibration.
float ChannelToEnergy(const DetectorCalibration& cal, float channel,
                      const std::optional<PulserGain>& pulser = std::nullopt);

// Channel of an energy: the energy itself without a usable gain. A second
// order calibration takes the positive root, and falls back to the linear
// inverse when the root does not exist.
float EnergyToChannel(const DetectorCalibration& cal, float energy,
                      const std::optional<PulserGain>& pulser = std::nullopt);

}  // namespace corvalites
