#pragma once
// A workspace over a fresh working directory with a CHN spectrum opened the
// way an automated run opens it, with the shipped defaults and the energy
// and FWHM calibration the file carries (no detector file).

#include <filesystem>

#include "analysis/parameters/shipped_defaults.h"
#include "analysis/spectrum_open.h"
#include "support/shell_fixture.h"

namespace corvalites::testing {

struct ChnWorkspace : ShellFixture {
    explicit ChnWorkspace(const std::filesystem::path& spectrum) {
        ws.params = ShippedDefaults();
        ws.params.DefaultDetFile = 0;  // the calibration in the file's trailer
        ws.spectrum.format = kFormatChn;
        ws.spectrum.fileName = spectrum.filename().string();
        ws.currentOtherSpectraDir = spectrum.parent_path();
        ws.run.automated = true;
        opened = OpenSpectrum(ws, false) == 1;
    }

    bool opened = false;
};

}  // namespace corvalites::testing
