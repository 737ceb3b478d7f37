#pragma once
// The efficiency calibration report "Det_%02d_%03d.txt" and the efficiency
// listing of the current geometry (measured points or the fitted curve).

#include <filesystem>
#include <optional>
#include <string>

#include "calibration/efficiency_fit.h"

namespace corvalites {

struct Workspace;

// "Det_%02d_%03d.txt" of DetNum and GeomNum.
std::string EfficiencyReportName(const Workspace& ws);

// The report text: the points with their fitted values on success, the
// failure line otherwise, then the files used.
std::string EfficiencyReportText(const Workspace& ws, const EfficiencyCalibrationJob& job,
                                 bool success);

// Writes the report into the working directory and, on success, the ".edf"
// file of the points. A file that cannot be written is told and noted in
// ws.unwrittenFiles. Returns 1 when everything asked for was written.
[[nodiscard]] int WriteEfficiencyReport(Workspace& ws, const EfficiencyCalibrationJob& job,
                                        bool success);

// "There is currently no Efficiency Calibration" when the high-energy order
// is 0 and the interpolated switch is off.
inline constexpr const char* kNoEfficiencyCalibrationMessage =
    "There is currently no Efficiency Calibration";

// Listing text: the measured points, or the fitted curve from 50 keV to the
// energy of the last channel with the coefficients of both sections.
std::string EfficiencyListingText(const Workspace& ws, bool fitted);

// "Eff_%02d.efc" of DetectorFile, else DefaultDetFile, else DetectorNumber.
std::string EfficiencyListingName(const Workspace& ws);

// Writes the listing to path (whole). Refused with the message above when
// there is no calibration to list. Returns 1 or 0.
[[nodiscard]] int WriteEfficiencyListing(Workspace& ws, const std::filesystem::path& path,
                                         bool fitted);

// The listing command: refused without a calibration, the file chosen
// ("Eff_%02d.efc" suggested, ".efc" added to a name without a dot), the
// fitted curve unless the user asks for the measured points. Returns the
// file written, for the report viewer; nullopt when refused, cancelled or
// not written.
std::optional<std::filesystem::path> ListEfficiency(Workspace& ws);

}  // namespace corvalites
