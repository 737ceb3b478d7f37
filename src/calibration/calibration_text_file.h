#pragma once
// Writing the text files of the calibration procedures (reports, listings,
// source and data files): whole, through a temporary beside the target.

#include <filesystem>
#include <string>

namespace corvalites {

struct Workspace;

// Writes text to path (to the file a case-insensitive search finds there,
// when one does); a file that cannot be written is told ("Could not
// create the file: %s") and noted in ws.unwrittenFiles. Returns the success.
[[nodiscard]] bool WriteCalibrationText(Workspace& ws, const std::filesystem::path& path,
                                        const std::string& text);

}  // namespace corvalites
