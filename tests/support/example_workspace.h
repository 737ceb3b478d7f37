#pragma once
// A copy of the example working directory (its defaults, calibration and
// libraries) with one spectrum opened in it, as an automated run in
// examples/ opens it. Prompts are scripted.

#include <filesystem>

#include "analysis/parameters/defaults_load.h"
#include "analysis/spectrum_open.h"
#include "support/shell_fixture.h"

namespace corvalites::testing {

struct ExampleWorkspace : ShellFixture {
    // `spectrum` in the given format; `opened` tells whether it was opened.
    ExampleWorkspace(const std::filesystem::path& spectrum, int format) {
        namespace fs = std::filesystem;
        fs::copy(fs::path(CORVALITES_SOURCE_DIR) / "examples", dir.path(),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        ws.programDir = dir.path();
        ws.run.automated = true;
        if (LoadDefaults(ws, 0) != 1) return;
        ws.spectrum.format = format;
        ws.spectrum.fileName = spectrum.filename().string();
        ws.currentOtherSpectraDir = spectrum.parent_path();
        opened = OpenSpectrum(ws, false) == 1;
    }

    bool opened = false;
};

}  // namespace corvalites::testing
