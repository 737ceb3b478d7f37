#pragma once
// The energy calibration of an automated run: search, pair the listed
// energies with peaks, fit, save and report without asking anyone.

namespace corvalites {

struct Workspace;

// Searches the spectrum for calibration peaks, reads the energy list named by
// ws.run.sourcePath (+ ".enc"), pairs it with the peaks and fits a second
// order calibration, then saves the detector calibration file. On failure
// "Calibration was not completed" is told, the file is not written and the
// energy and shape calibration in memory are those from before the search.
// The report "Det_%02d_ene.txt" is written either way. Returns 1 on
// success, 0 on failure.
[[nodiscard]] int AutoEnergyCalibration(Workspace& ws);

}  // namespace corvalites
