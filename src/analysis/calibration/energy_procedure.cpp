#include "analysis/calibration/energy_procedure.h"

#include <string>

#include "analysis/calibration/energy_opening.h"
#include "analysis/calibration/energy_report_writer.h"
#include "analysis/calibration/unattended_calibration.h"
#include "analysis/peak_search_command.h"
#include "calibration/calibration_file.h"
#include "workspace/workspace.h"

namespace corvalites {

int AutoEnergyCalibration(Workspace& ws) {
    // What the search for calibration peaks and the fit may change: a failed
    // calibration takes nothing away.
    const CalibrationSnapshot before(ws);
    CalibrationPoints& list = ws.calibrationState.points;
    int result = SearchForCalibration(ws);
    if (result == 1) {
        const EnergyOpening opening = OpenEnergyCalibration(ws, true);
        // The dialogue would pair two energies by hand; here nobody can.
        if (opening.list == EnergyListRead::Energies && opening.energies < kLeastEnergyMatches)
            ws.prompt.Tell("An automatic Energy Calibration needs at least " +
                           std::to_string(kLeastEnergyMatches) +
                           " energies in the Energy List File");
        result = list.calibrated ? 1 : 0;
    } else {
        list.calibrated = false;
    }
    if (result == 1) result = SaveDetectorCalibration(ws, false) == 1 ? 1 : 0;
    if (result != 1) {
        ws.prompt.Tell(kNotCompletedMessage);
        before.Restore(ws);
    }
    (void)WriteEnergyReport(ws, result == 1);
    list.energyMode = false;
    return result;
}

}  // namespace corvalites
