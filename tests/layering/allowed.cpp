// Compiled against the peaks layer: its own headers and those of every layer
// below it are visible.
#include "calibration/current_calibration.h"
#include "numeric/invert_matrix.h"
#include "peaks/fitting_driver.h"
#include "platform/file_io.h"
#include "spectrum/spectrum_file.h"
#include "workspace/workspace.h"

int LayeringProbeAllowed() {
    return corvalites::kMaxSolverSize;
}
