#include "calibration/calibration_text_file.h"

#include "platform/file_io.h"
#include "workspace/workspace.h"

namespace corvalites {

bool WriteCalibrationText(Workspace& ws, const std::filesystem::path& path,
                          const std::string& text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    if (WriteFileAtomically(path, {bytes, text.size()})) return true;
    ws.prompt.Tell("Could not create the file: " + path.string());
    ws.unwrittenFiles.push_back(path);
    return false;
}

}  // namespace corvalites
