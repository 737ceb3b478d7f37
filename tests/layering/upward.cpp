// Compiled against the peaks layer: a header of a layer above it must not be
// found, so that the fitting code cannot come to depend on the reports.
#include "peaks/fitting_driver.h"
#include "reports/peak_fit_report.h"

int LayeringProbeUpward() {
    return 0;
}
