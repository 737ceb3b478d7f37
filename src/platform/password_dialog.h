#pragma once
// The "User Password" dialogue of the desktop program.

#include <optional>
#include <string>

namespace corvalites {

class PasswordDialog {
  public:
    virtual ~PasswordDialog() = default;
    // The password typed, empty when none was typed, nullopt when cancelled.
    virtual std::optional<std::string> AskUserPassword() = 0;
};

}  // namespace corvalites
