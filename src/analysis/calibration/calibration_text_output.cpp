/*
 * Writes calibration text through the atomic file writer. Any file it cannot write is recorded in
 * the workspace and reported to the user.
 */
#include "analysis/calibration/calibration_text_output.h"

#include <cstdint>
#include <span>

#include "platform/file_io.h"
#include "workspace/workspace.h"

namespace corvalites {

bool WriteCalibrationText(Workspace& ws, const std::filesystem::path& path,
                          const std::string& text) {
    // FindFile locates an existing file under its own spelling, so that file is replaced instead
    // of a second file being created beside it.
    const auto target = FindFile(path).value_or(path);
    const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
    if (WriteFileAtomically(target, std::span<const std::uint8_t>(data, text.size()))) return true;
    ws.unwrittenFiles.push_back(target);
    ws.prompt.Tell("Could not write " + target.string(), "", kOk | kIconError);
    return false;
}

}  // namespace corvalites
