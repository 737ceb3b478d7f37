#pragma once
// Loading the defaults files, with what a load brings along (the detector's
// calibration, the analysis library); their layout and the save are
// workspace/defaults_file.h.

#include <string>

#include "workspace/defaults_file.h"

namespace corvalites {

struct Workspace;

// Loads the defaults of the current application for `detector`, offering to
// create a missing per-detector file. Returns 1 when loaded (or created).
// A file that is short or fails its checksum is refused and the record in
// memory stays as it was.
[[nodiscard]] int LoadDefaults(Workspace& ws, int detector);

// Asks, then loads the reference defaults of the current detector. Returns 1
// when loaded.
[[nodiscard]] int LoadReference(Workspace& ws);
// Makes sure a directory exists, offering to create it on a local disk.
// Returns 1 when it can be used.
[[nodiscard]] int CheckDirectory(Workspace& ws, bool acceptRemovable, const std::string& path);

}  // namespace corvalites
