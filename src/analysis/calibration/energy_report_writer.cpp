/*
 * Builds the energy calibration report from the working points, the spectrum's calibration,
 * detector number, file name, outcome and current time, and writes it to the working directory.
 */
#include "analysis/calibration/energy_report_writer.h"

#include "calibration/calibration_text_file.h"
#include "calibration/energy_report.h"
#include "workspace/workspace.h"

namespace corvalites {

bool WriteEnergyReport(Workspace& ws, bool success) {
    const int detector = ws.spectrum.info.DetNum;
    return WriteCalibrationText(
        ws, ws.workingDir / EnergyReportName(detector),
        EnergyReportText(ws.calibrationState.points, ws.spectrum.calibration, detector,
                         ws.spectrum.fileName, success, ws.Now()));
}

}  // namespace corvalites
