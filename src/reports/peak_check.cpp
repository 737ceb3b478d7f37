// ?CHEC: a template line that warns when the peak expected at an energy (a
// check source, the pulser) is missing, too wide or not alone.

#include <cmath>
#include <cstdio>

#include "calibration/current_calibration.h"
#include "calibration/energy_tolerance.h"
#include "reports/template_keywords_sample.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

std::string Warning(const char* format, double energy) {
    char text[96];
    std::snprintf(text, sizeof text, format, std::isfinite(energy) ? energy : 0.0);
    return text;
}

}  // namespace

std::optional<std::string> PeakCheckWarning(const Workspace& ws, float energy) {
    const double tol = EnergyTolerance(ws, energy);
    int nearest = 0;
    double nearestDistance = 0.0;
    int within = 0;  // peaks within 1.5 tol
    for (int k = 1; k <= ws.peaks.count && k < kPeakListRoom; ++k) {
        const double e = ChannelToEnergy(ws, ws.peaks[k].centroid);
        const double d = std::fabs(e - energy);
        if (d <= 1.5 * tol) ++within;
        if (d <= tol && (nearest == 0 || d < nearestDistance)) {
            nearest = k;
            nearestDistance = d;
        }
    }
    if (nearest == 0) return Warning("*** Warning, no Peak was found near %6.1f keV ***", energy);

    // The calibrated FWHM at the energy, in the unit the peak list holds
    // (keV with an energy gain, channels without).
    const PeakRecord& peak = ws.peaks[nearest];
    const float channel = EnergyToChannel(ws, energy);
    const double gain = ws.spectrum.calibration.energyCoeff[1];
    double expected = 2.355 * PeakWidthAt(ws, channel);
    if (gain > 0.0) expected *= gain;
    const double tolerance = 0.98 * ws.workingMaxWidthChange;
    if (expected > 0.0 && std::fabs(peak.fwhm - expected) / expected > tolerance)
        return Warning("*** Warning, the Peak at %6.1f keV was too wide",
                       ChannelToEnergy(ws, peak.centroid));
    if (within > 1)
        return Warning("*** Warning, more than one Peak was found near %6.1f keV ***", energy);
    return std::nullopt;
}

}  // namespace corvalites
