#pragma once
// The password dialogues and the start-up privilege check; the stored
// fields themselves are workspace/password_fields.h.

#include <string>

#include "workspace/password_fields.h"

namespace corvalites {

struct Workspace;

// Start-up check: an empty user password grants the privilege; otherwise the
// "User Password" dialogue asks for it (never in unattended runs, which then
// run without privilege). Sets ws.privileged.
void CheckUserPassword(Workspace& ws);

// What the Set Passwords dialogue holds when OK is pressed.
struct PasswordEntries {
    std::string currentManager;  // the manager password, needed when one is set
    std::string newUser;
    std::string newManager;
    std::string repeatedManager;
};

// Applies the Set Passwords rules, telling the user the outcome. Returns 1
// when the dialogue may close (passwords updated), 0 when it stays open. The
// new fields are written at the next SaveDefaults.
[[nodiscard]] int SetPasswords(Workspace& ws, const PasswordEntries& entries);

// Cancel in the Set Passwords dialogue: true when the user wants to leave it.
bool ConfirmLeaveSetPasswords(Workspace& ws);

}  // namespace corvalites
