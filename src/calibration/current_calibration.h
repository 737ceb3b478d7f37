#pragma once
// The evaluation functions on the current calibration of a workspace: the
// record of the current spectrum with what is in force around it. Other
// subsystems call these; the kernels they wrap take everything explicitly.

#include "calibration/evaluation_context.h"

namespace corvalites {

struct Workspace;

// What is in force for the current spectrum: its efficiency points and
// interpolated-efficiency switch, format, DetectorFile and size, the pulser
// gain correction (option on, pulser calibration loaded, centre measured),
// and the density and counting-geometry corrections while in force. The
// corrections refer to ws: the context must not outlive it.
EvaluationContext CurrentContext(const Workspace& ws);

float ChannelToEnergy(const Workspace& ws, float channel);
float EnergyToChannel(const Workspace& ws, float energy);
float PeakWidthAt(const Workspace& ws, float channel);
float LowTailAt(const Workspace& ws, float channel);
float HighTailAt(const Workspace& ws, float channel);
float WidthFactorAt(const Workspace& ws, float channel);
float EfficiencyAt(const Workspace& ws, float energy, float* uncertainty);
float PolynomialEfficiency(const Workspace& ws, float energy, const DetectorCalibration& record);
float EfficiencyUncertainty(const Workspace& ws, float energy, const DetectorCalibration& record);
float InterpolatedEfficiency(const Workspace& ws, float energy);

}  // namespace corvalites
