#pragma once
// What the calibration's evaluation functions read besides the calibration
// record itself: the spectrum's measured efficiency points and format, the
// pulser gain correction and the corrections on top of the efficiency. The
// functions stay pure: the caller says what is in force.

#include <functional>
#include <optional>

#include "calibration/energy_calibration.h"
#include "workspace/spectrum_record.h"

namespace corvalites {

struct EvaluationContext {
    // Measured efficiency points of the geometry or the spectrum, ascending
    // in energy; none when null.
    const EfficiencyPoints* points = nullptr;
    // The interpolated-efficiency switch: efficiencies come from the points.
    bool interpolated = false;
    int spectrumFormat = kFormatNative;
    int detectorFile = 0;  // 0: the spectrum's own calibration
    int numChannels = 0;   // of the spectrum: widths without a shape calibration

    std::optional<PulserGain> pulser;  // only when the correction is in force
    // While a peak shape calibration fits a region: that region's width factor.
    std::optional<float> regionWidthFactor;

    // Corrections of the efficiency, empty while not in force. The density
    // correction returns the efficiency (0 when it has none) and sets the
    // relative uncertainty; the geometry correction returns the factor that
    // divides the efficiency.
    std::function<float(float energy, float* uncertainty)> densityEfficiency;
    std::function<float(float energy)> geometryFactor;
};

}  // namespace corvalites
