#pragma once

#include <string>

namespace corvalites {

// The computer's name (the host name); empty when it cannot be had.
std::string ComputerName();

}  // namespace corvalites

#include <filesystem>

namespace corvalites {

// The directory of the running executable (from /proc/self/exe); empty when
// it cannot be found.
std::filesystem::path ExecutableDirectory();

}  // namespace corvalites

namespace corvalites {

// True when a window can be shown: a display is named (DISPLAY or
// WAYLAND_DISPLAY) or a Qt platform is chosen (QT_QPA_PLATFORM, offscreen for
// tests).
bool DisplayAvailable();

}  // namespace corvalites
