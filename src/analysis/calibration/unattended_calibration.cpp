/*
 * Finds the list file that an unattended calibration reads, and holds a copy of the calibration
 * state so that it can be put back. CalibrationSnapshot copies the record, the efficiency points
 * and the modified flags when it is constructed, and Restore writes each of them back. It has to
 * be built before the calibration changes anything.
 */
#include "analysis/calibration/unattended_calibration.h"

#include "workspace/workspace.h"

namespace corvalites {

std::optional<std::filesystem::path> CommandLineList(Workspace& ws, std::string_view extension,
                                                     const std::string& missingMessage) {
    if (ws.run.sourcePath.empty()) {
        ws.prompt.Tell(missingMessage);
        return std::nullopt;
    }
    // The extension is appended, not substituted: src=std with ".lst" gives "std.lst".
    std::filesystem::path path(ws.run.sourcePath + std::string(extension));
    // An absolute src= path is used as it stands.
    if (path.is_relative()) path = ws.workingDir / path;
    return path;
}

CalibrationSnapshot::CalibrationSnapshot(const Workspace& ws)
    : record_(ws.spectrum.calibration),
      points_(ws.spectrum.efficiencyPoints),
      pointsInUse_(ws.spectrum.efficiencyPointsInUse),
      notSaved_(ws.calibrationModified),
      energyModified_(ws.calibrationState.energyModified),
      shapeModified_(ws.calibrationState.shapeModified),
      efficiencyModified_(ws.calibrationState.efficiencyModified) {}

void CalibrationSnapshot::Restore(Workspace& ws) const {
    ws.spectrum.calibration = record_;
    ws.spectrum.efficiencyPoints = points_;
    ws.spectrum.efficiencyPointsInUse = pointsInUse_;
    ws.calibrationModified = notSaved_;
    ws.calibrationState.energyModified = energyModified_;
    ws.calibrationState.shapeModified = shapeModified_;
    ws.calibrationState.efficiencyModified = efficiencyModified_;
}

}  // namespace corvalites
