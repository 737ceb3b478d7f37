/*
 * Reports facts about the machine and the process: the host name, the executable's directory, and
 * whether a display is configured.
 */
#include "platform/host.h"

#include <unistd.h>

#include <array>
#include <cstdlib>

namespace corvalites {

std::string ComputerName() {
    std::array<char, 256> name{};
    // Passing one byte less keeps the zeroed array's last byte NUL, even if a truncated name
    // arrives without a terminator.
    if (::gethostname(name.data(), name.size() - 1) != 0) return {};
    return std::string(name.data());
}

}  // namespace corvalites

namespace corvalites {

std::filesystem::path ExecutableDirectory() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return exe.parent_path();
}

}  // namespace corvalites

namespace corvalites {

bool DisplayAvailable() {
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(variable);
        // A variable that is set but empty counts as unset.
        if (value != nullptr && value[0] != '\0') return true;
    }
    return false;
}

}  // namespace corvalites
