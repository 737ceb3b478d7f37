#pragma once
// Opening a spectrum and everything that must follow it: the detector's
// defaults, its calibration, libraries named by the sample, units and the
// dead-time check.

#include <filesystem>

namespace corvalites {

struct Workspace;

// The directory spectra of this format are currently opened from: native
// spectra and the other formats each have their own.
std::filesystem::path& SpectraDirFor(Workspace& ws, int format);

// Deletes the five report files of the previous spectrum, so that a failed
// run never hands on stale reports.
void DeletePreviousReports(Workspace& ws);

// Opens ws.spectrum.fileName (in the directory of its format) into the current
// spectrum and prepares it. Returns 1 or 0.
[[nodiscard]] int OpenSpectrum(Workspace& ws, bool interactive);

// The steps after an open (also after a spectrum is added or acquired).
void FinishOpen(Workspace& ws, int result, bool interactive);

}  // namespace corvalites
