#include "peaks/pulser_correction.h"

#include "workspace/workspace.h"

namespace corvalites {

// Neither the pulser calibration record nor the measured pulser values are
// kept yet: no correction is in force, and nothing claims otherwise.
std::optional<PulserRateCorrection> CurrentPulserRateCorrection(const Workspace&) {
    return std::nullopt;
}

std::optional<float> PulserPeakWidth(const Workspace&) {
    return std::nullopt;
}

}  // namespace corvalites
