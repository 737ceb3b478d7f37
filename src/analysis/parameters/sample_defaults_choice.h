#pragma once
// The "Spectrum from" and "Current Application" lists of the sample
// information dialogue: choosing one loads that defaults file, and the
// spectrum then belongs to the parameters' detector.

#include <string>

namespace corvalites {

struct Workspace;

// Loads the current application's defaults of `detector`; the spectrum's
// DetNum becomes the parameters' DetectorNumber. Returns 1 when loaded.
[[nodiscard]] int ChooseSpectrumDetector(Workspace& ws, int detector);

// Loads the defaults of `application` for the current detector; the
// application stays as it was when they cannot be loaded. Returns 1 when
// loaded.
[[nodiscard]] int ChooseApplication(Workspace& ws, const std::string& application);

}  // namespace corvalites
