#pragma once
// One copy of the program at a time per working directory. A starting copy
// either takes the directory (the flag "activeflag.$$$", the holder's
// computer name in "user.$$$" and the hand-off socket) or hands its command
// line to the copy that holds it and ends with that run's result.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/command_handoff.h"
#include "platform/instance_marker.h"
#include "shell/start_settings.h"

namespace corvalites {

class MessagePrompt;

inline constexpr const char* kActiveFlagName = "activeflag.$$$";
inline constexpr const char* kUserFileName = "user.$$$";

// What a copy holds while it has the directory; released in the reverse
// order of taking, so that the flag is the last to go.
class DirectoryClaim {
  public:
    explicit DirectoryClaim(std::filesystem::path workingDir);
    ~DirectoryClaim();
    DirectoryClaim(const DirectoryClaim&) = delete;
    DirectoryClaim& operator=(const DirectoryClaim&) = delete;

    bool held() const { return flag_.held(); }
    // The socket that takes command lines of later copies; null when it
    // could not be made (they then wait for the flag instead).
    CommandListener* listener() const { return listener_.get(); }

    // Takes the directory or hands `words` over, retrying through the
    // moments when the holder is starting or ending. nullopt: this copy now
    // holds the directory and runs. A value: the exit code to end with (the
    // handed-over run's result, or 0 when it could not be handed over or the
    // directory cannot be had, told through `prompt`).
    std::optional<int> TakeOrHandOver(const std::vector<std::string>& words,
                                      const StartSettings& settings, MessagePrompt& prompt);

    // Stops taking command lines and gives the directory up.
    void Release();

  private:
    void Hold(MessagePrompt& prompt);

    std::filesystem::path workingDir_;
    ActiveFlag flag_;
    std::unique_ptr<CommandListener> listener_;
    bool userFileWritten_ = false;
};

}  // namespace corvalites
