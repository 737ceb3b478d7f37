/*
 * Decides whether the pulser count-rate correction and the pulser width apply, returning nullopt
 * whenever a precondition fails so that callers run as without a pulser.
 */
#include "peaks/pulser_correction.h"

#include <cmath>

#include "workspace/workspace.h"

namespace corvalites {

std::optional<PulserRateCorrection> CurrentPulserRateCorrection(const Workspace& ws) {
    const PulserState& pulser = ws.calibrationState.pulser;
    const PulserCalibration& record = pulser.record;
    const PulserMeasurement& measured = pulser.measured;
    const int k = ws.peaks.pulserPeak;
    if (ws.params.PulserCorr == 0 || !pulser.loaded || record.rateCorrection == 0) return std::nullopt;
    // The pulser peak index is 1-based and must lie inside the current list.
    if (k < 1 || k > ws.peaks.count || !measured.found) return std::nullopt;
    // A reference rate of 0 would turn every area into 0, a measured one of 0
    // into infinity: neither is a correction.
    if (!(record.countRate > 0.0f) || !(measured.countRate > 0.0f)) return std::nullopt;
    return PulserRateCorrection{record.countRate, record.areaUncert, measured.countRate,
                                measured.areaUncert};
}

std::optional<float> PulserPeakWidth(const Workspace& ws) {
    const PulserState& pulser = ws.calibrationState.pulser;
    // The negated comparison also rejects NaN, and isfinite rejects infinity.
    if (!pulser.loaded || !(pulser.record.width > 0.0f) || !std::isfinite(pulser.record.width))
        return std::nullopt;
    return pulser.record.width;
}

}  // namespace corvalites
