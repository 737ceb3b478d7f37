#pragma once
// Writing the text files of the calibrations: reports and source lists.

#include <filesystem>
#include <string>

namespace corvalites {

struct Workspace;

// Writes the text whole through a temporary beside the file, replacing an
// existing file under the name it has (its letter case may differ). A file
// that cannot be written is told and listed in ws.unwrittenFiles. Returns
// whether it was written.
bool WriteCalibrationText(Workspace& ws, const std::filesystem::path& path,
                          const std::string& text);

}  // namespace corvalites
