#pragma once
// Reading any spectrum file through the common frame, the native spectral data
// file (".dat"), and saving the current spectrum.

#include <cstdint>
#include <filesystem>
#include <span>

namespace corvalites {

struct Workspace;

// Reads `path` in the workspace's spectrum LoadMode with the reader of the
// spectrum's current format. Returns 1 when a spectrum was loaded, else 0
// (after telling the user why).
int ReadSpectrumFile(Workspace& ws, const std::filesystem::path& path);

// The native reader: fills the current spectrum from the file image. Returns
// NumChannels, or -1 when the file is short, refused or out of bounds.
int ReadNativeSpectrum(Workspace& ws, std::span<const std::uint8_t> file);

// Writes the current spectrum as a native file. Returns 1 when written, 0 when
// nothing was written.
int WriteSpectrumFile(Workspace& ws, bool askName, bool withBackground, bool overwrite);

// Before the current spectrum is replaced or the program ends: offers to save
// a modified spectrum. Returns 1 to proceed, 0 to stop the action.
int PromptSaveSpectrum(Workspace& ws);

// After an open: the spectrum's efficiency points are used for interpolation
// when there is at least one and either interpolated efficiencies are asked
// for or the calibration has no efficiency curve.
void PutEfficiencyPointsInUse(Workspace& ws);

}  // namespace corvalites
