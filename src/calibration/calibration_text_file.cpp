#include "calibration/calibration_text_file.h"

#include "platform/file_io.h"
#include "workspace/workspace.h"

namespace corvalites {

bool WriteCalibrationText(Workspace& ws, const std::filesystem::path& path,
                          const std::string& text) {
    // A file already there under another spelling is rewritten, never doubled.
    const std::filesystem::path target = FindFile(path).value_or(path);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    if (WriteFileAtomically(target, {bytes, text.size()})) return true;
    ws.prompt.Tell("Could not create the file: " + target.string());
    ws.unwrittenFiles.push_back(target);
    return false;
}

}  // namespace corvalites
