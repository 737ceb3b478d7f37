#pragma once
// What the unattended calibrations share: the list file the command line
// names, and putting the calibration back when a calibration fails.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "workspace/detector_calibration.h"
#include "workspace/spectrum_record.h"

namespace corvalites {

struct Workspace;

// Told by every unattended calibration that fails.
inline constexpr const char* kNotCompletedMessage = "Calibration was not completed";

// The list an automated calibration reads: the src= name with `extension`
// added, in the working directory unless absolute. Without src= the message
// is told (nobody is there to answer a file dialogue) and nullopt returned.
std::optional<std::filesystem::path> CommandLineList(Workspace& ws, std::string_view extension,
                                                     const std::string& missingMessage);

// The calibration in memory before a calibration ran: the record, its
// efficiency points and switch, and what was changed and not saved. A
// calibration that fails puts it all back, taking nothing away.
class CalibrationSnapshot {
  public:
    explicit CalibrationSnapshot(const Workspace& ws);
    void Restore(Workspace& ws) const;

  private:
    DetectorCalibration record_;
    EfficiencyPoints points_;
    bool pointsInUse_;
    bool notSaved_;
    bool energyModified_;
    bool shapeModified_;
    bool efficiencyModified_;
};

}  // namespace corvalites
