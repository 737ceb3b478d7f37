#pragma once
// The texts of the plot: the title line, the region line, the cursor
// readouts, the Possible Radionuclides list and the calibration plots'
// titles and messages. Texts are bytes as the core writes them (the
// emission probability's sign is the Latin-1 byte 0xE7).

#include <optional>
#include <string>
#include <vector>

#include "calibration/evaluation_context.h"
#include "display/display_state.h"

namespace corvalites {

struct Workspace;
struct FittedRegionCurves;

// The current spectrum has an energy calibration: texts may be in keV.
bool EnergyCalibrated(const Workspace& ws);

// "Linear Plot - Y Max is 1234 counts ( times 2 magnification )".
std::string TitleLine(const DisplayState& state);

// The fitted region's line (with its continuum and chi-square, or the
// Currie critical limit of a summation), else the selected peak's line,
// else empty. `region` is the region selected, or null.
std::string RegionLine(const Workspace& ws, const DisplayState& state,
                       const FittedRegionCurves* region);

// "Cursor at Chan 100, 300.5 keV with 25 counts, overlap value is 12.0".
std::string CursorReadout(const Workspace& ws, const DisplayState& state);

// The second readout line of a calibration plot at the cursor (empty for
// the spectrum).
std::string CalibrationReadout(const Workspace& ws, const DisplayState& state);

// An efficiency in percent as the readout writes it: "%6.4f", or "%10.3e"
// at 0.1 % or less.
std::string EfficiencyPercentText(double percent);
// "Efficiency is ... % +/- ... %" at an energy, with ", Corrected to ..."
// when the context puts a density or geometry correction in force.
std::string EfficiencyReadout(const DetectorCalibration& cal, const EvaluationContext& ctx,
                              float energy);

// The Possible Radionuclides list at the cursor's energy.
std::vector<std::string> PossibleNuclideLines(const Workspace& ws, int cursorChannel);

// "Plot of Energy Calibration", ...; empty for the spectrum.
std::string CalibrationPlotTitle(PlotContent content);
// The window's title while a calibration plot is shown.
std::string CalibrationWindowTitle(const Workspace& ws, PlotContent content);
// "There is no ... Calibration currently loaded" when the plot's calibration
// is missing.
std::optional<std::string> MissingCalibrationMessage(const Workspace& ws, PlotContent content);

}  // namespace corvalites
