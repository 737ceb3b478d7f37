#pragma once
// Run-time state around the current calibration record (which itself is
// ws.spectrum.calibration, with its efficiency points): what was loaded, what
// the calibration procedures changed and have not yet saved, and the working
// list of calibration points.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "numeric/calibration_points.h"
#include "workspace/detector_calibration.h"
#include "workspace/pulser_calibration.h"

namespace corvalites {

struct CalibrationState {
    // Set by a successful load of the detector-wide part of a calibration file.
    bool loaded = false;
    // The detector whose density correction file applies (the DetectorFile of
    // the last load).
    int densityDetector = 0;

    // The density correction of the current spectrum (decided by
    // CheckDensityCorrection): in force or not, the records of the density
    // correction file for its geometry that the efficiency is interpolated
    // between, and why a correction that was asked for is not in force.
    bool densityInForce = false;
    std::vector<DetectorCalibration> densityRecords;
    std::string densityMissing;

    // What the calibration procedures changed since the last save; the save
    // writes the blocks they name. The energy and shape flags stay set until
    // the next calibration of that kind starts; a save clears the efficiency
    // flag. (The calibration-not-saved state is ws.calibrationModified.)
    bool energyModified = false;
    bool shapeModified = false;
    bool efficiencyModified = false;

    // The pulser correction: the detector's pulser calibration and the pulser
    // peak measured in the current spectrum. Its gain and count-rate
    // corrections apply only with "Enable Pulser Correction" on and the peak
    // found.
    PulserState pulser;

    // While a peak shape calibration fits a region, WidthFactorAt gives this
    // region's factor for a calibration without a width factor.
    std::optional<float> regionWidthFactor;

    // The working list of the calibration procedures.
    CalibrationPoints points;

    // Tells whether a directory lies on a network drive. Empty: ask the
    // platform; tests put their own answer here.
    std::function<bool(const std::filesystem::path&)> networkDrive;
};

}  // namespace corvalites
