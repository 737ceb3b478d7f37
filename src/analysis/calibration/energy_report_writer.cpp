#include "analysis/calibration/energy_report_writer.h"

#include <cstdint>
#include <span>
#include <string>

#include "calibration/energy_report.h"
#include "platform/file_io.h"
#include "workspace/workspace.h"

namespace corvalites {

bool WriteEnergyReport(Workspace& ws, bool success) {
    const int detector = ws.spectrum.info.DetNum;
    const auto path = ws.workingDir / EnergyReportName(detector);
    const std::string text = EnergyReportText(ws.calibrationState.points, ws.spectrum.calibration,
                                              detector, ws.spectrum.fileName, success, ws.Now());
    const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
    if (WriteFileAtomically(FindFile(path).value_or(path),
                            std::span<const std::uint8_t>(data, text.size())))
        return true;
    ws.unwrittenFiles.push_back(path);
    ws.prompt.Tell("Could not write " + path.string(), "", kOk | kIconError);
    return false;
}

}  // namespace corvalites
