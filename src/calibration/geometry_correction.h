#pragma once
// The counting-geometry correction: energy-dependent factors, read from a
// text file (or carried by a spectrum file), that divide the efficiency.

#include <filesystem>
#include <string>

#include "workspace/workspace.h"

namespace corvalites {

using GeometryCorrectionTable = Workspace::GeometryCorrectionTable;

inline constexpr int kMaxGeometryCorrectionPoints = 100;

// Loads the table from a text file: lines are skipped up to one containing
// "energy(kev)" (any case); every later line gives energy and factor, taken
// when both are above 0. The table and the loaded marker are cleared first;
// the marker is set (-1) only when at least two and fewer than 100 points
// were read. Returns 1, or 0 with the reason told.
[[nodiscard]] int ReadGeometryCorrection(Workspace& ws, const std::filesystem::path& path);

// The file chosen in the parameters (GeomCorrFile in the calibration
// directory), loaded when "Use Geometry Correction factors" is on and a file
// was chosen (marker -1). Returns the load's result; 1 when nothing is to load.
[[nodiscard]] int LoadChosenGeometryCorrection(Workspace& ws);

// The factor at an energy, interpolated linearly between the neighbouring
// points in file order and extrapolated beyond the ends; one point gives its
// factor everywhere; 0 for an empty table.
float GeometryCorrectionFactor(const GeometryCorrectionTable& table, float energy);

// True when EfficiencyAt divides by the table: the option is on and the table
// holds a point.
bool GeometryCorrectionInForce(const Workspace& ws);

// Why the geometry correction that the parameters ask for is not in force;
// empty when it is, or is not asked for.
std::string MissingGeometryCorrection(const Workspace& ws);

}  // namespace corvalites
