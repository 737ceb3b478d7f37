/*
 * Binds the current spectrum of a workspace, and what is in force around it, into an
 * EvaluationContext, then forwards each evaluation to the kernel of the same name, which takes the
 * calibration record and the context explicitly. Every wrapper except InterpolatedEfficiency
 * builds a fresh context on each call. Parameter or correction changes therefore take effect on
 * the next call without any refresh step. The price is that the context is rebuilt every time.
 */
#include "calibration/current_calibration.h"

#include "calibration/density_correction.h"
#include "calibration/efficiency.h"
#include "calibration/geometry_correction.h"
#include "calibration/peak_shape.h"
#include "workspace/workspace.h"

namespace corvalites {

EvaluationContext CurrentContext(const Workspace& ws) {
    const SpectrumRecord& s = ws.spectrum;
    EvaluationContext ctx;
    // Points to the spectrum's own vector rather than copying it, so the context reads whatever
    // points the spectrum holds when it is evaluated.
    ctx.points = &s.efficiencyPoints;
    ctx.interpolated = s.efficiencyPointsInUse;
    ctx.spectrumFormat = s.format;
    ctx.detectorFile = s.info.DetectorFile;
    ctx.numChannels = s.info.NumChannels;
    const auto pulser = PulserGainOf(ws.calibrationState.pulser);
    // The pulser stays unset unless all three hold: the PulserCorr option is on, PulserGainOf
    // yields a gain, and that gain reports that it applies.
    if (ws.params.PulserCorr && pulser && pulser->applies()) ctx.pulser = pulser;
    ctx.regionWidthFactor = ws.calibrationState.regionWidthFactor;
    // This lambda reads the records that CheckDensityCorrection kept, so an efficiency evaluation
    // reads no file.
    if (DensityCorrectionInForce(ws))
        ctx.densityEfficiency = [&ws](float energy, float* uncertainty) {
            return DensityEfficiencyInForce(ws, energy, uncertainty);
        };
    // The geometry factor is looked up from ws.geometryCorrection at call time, so the lambda sees
    // any later change to it.
    if (GeometryCorrectionInForce(ws))
        ctx.geometryFactor = [&ws](float energy) {
            return GeometryCorrectionFactor(ws.geometryCorrection, energy);
        };
    return ctx;
}

float ChannelToEnergy(const Workspace& ws, float channel) {
    // Only the pulser part of the context is used by the energy conversions, and the rest of the
    // built context is discarded.
    return ChannelToEnergy(ws.spectrum.calibration, channel, CurrentContext(ws).pulser);
}

float EnergyToChannel(const Workspace& ws, float energy) {
    return EnergyToChannel(ws.spectrum.calibration, energy, CurrentContext(ws).pulser);
}

float PeakWidthAt(const Workspace& ws, float channel) {
    return PeakWidthAt(ws.spectrum.calibration, CurrentContext(ws), channel);
}

float LowTailAt(const Workspace& ws, float channel) {
    return LowTailAt(ws.spectrum.calibration, CurrentContext(ws), channel);
}

float HighTailAt(const Workspace& ws, float channel) {
    return HighTailAt(ws.spectrum.calibration, CurrentContext(ws), channel);
}

float WidthFactorAt(const Workspace& ws, float channel) {
    return WidthFactorAt(ws.spectrum.calibration, CurrentContext(ws), channel);
}

float EfficiencyAt(const Workspace& ws, float energy, float* uncertainty) {
    return EfficiencyAt(ws.spectrum.calibration, CurrentContext(ws), energy, uncertainty);
}

float PolynomialEfficiency(const Workspace& ws, float energy, const DetectorCalibration& record) {
    return PolynomialEfficiency(record, CurrentContext(ws), energy);
}

float EfficiencyUncertainty(const Workspace& ws, float energy, const DetectorCalibration& record) {
    return EfficiencyUncertainty(record, CurrentContext(ws), energy);
}

float InterpolatedEfficiency(const Workspace& ws, float energy) {
    // Reads the points directly, ignoring the interpolated-efficiency switch and any correction in
    // the context.
    return InterpolatedEfficiency(ws.spectrum.efficiencyPoints, energy);
}

}  // namespace corvalites
