#pragma once
// Writes the energy calibration report of the current detector.

namespace corvalites {

struct Workspace;

// Writes "Det_%02d_ene.txt" (the spectrum's DetNum) into the working
// directory, replacing the last one: the fitted points and the equation on
// success, "Energy Calibration Failed" otherwise. A report that cannot be
// written is told and listed in ws.unwrittenFiles. Returns whether it was
// written.
bool WriteEnergyReport(Workspace& ws, bool success);

}  // namespace corvalites
