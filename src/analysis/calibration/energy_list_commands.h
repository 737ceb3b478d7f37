#pragma once
// Reading and saving the energy list of an energy calibration: the file is
// the one named on the command line in an automated run, else the one the
// user chooses.

namespace corvalites {

struct Workspace;

enum class EnergyListRead {
    NotRead,       // cancelled, not found, unreadable or without energies (told)
    Energies,      // the energies fill the working points in order
    Coefficients,  // a coefficients line set the energy calibration itself
};

// Automated runs read ws.run.sourcePath + ".enc" (relative to the working
// directory unless absolute); without that name the run cannot calibrate.
// Interactively the user chooses the file (Cancel: manual energy entry).
// Energies fill the points from the first, the point count becomes at least
// their number and the list counts as unmodified. A usable coefficients line
// stores the energy calibration at once and marks the list calibrated.
[[nodiscard]] EnergyListRead ReadEnergyList(Workspace& ws);

// Asks whether the modified energies are to be saved and, on Yes, writes the
// energies above 0 into a file the user chooses (".enc" added to a name
// without one). Returns whether the caller may go on: false on Cancel, a
// cancelled file choice or a file that could not be written.
[[nodiscard]] bool SaveEnergyList(Workspace& ws);

}  // namespace corvalites
