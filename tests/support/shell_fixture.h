#pragma once
// A workspace over a fresh working directory with its "DefaultFiles" and a
// program directory with its "LIBRARIES", prompts scripted.

#include <filesystem>
#include <memory>

#include "platform/message_prompt.h"
#include "platform/status_line.h"
#include "support/temp_dir.h"
#include "workspace/workspace.h"

namespace corvalites::testing {

struct ShellFixture {
    ShellFixture() : ws(prompt, status) {
        ws.workingDir = dir.path();
        ws.programDir = dir.path() / "program";
        std::filesystem::create_directories(ws.programDir / "LIBRARIES");
        std::filesystem::create_directories(ws.defaultFilesDir());
        ws.currentSpectraDir = dir.path();
        ws.currentOtherSpectraDir = dir.path();
        ws.params.AppName.set("Normal");
        ws.params.DetectorNumber = 1;
    }

    TempDir dir;
    ScriptedPrompt prompt;
    RecordingStatusLine status;
    Workspace ws;
};

}  // namespace corvalites::testing
