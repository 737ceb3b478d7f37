/*
 * CheckUserPassword sets ws.privileged at start-up, SetPasswords applies the Set Passwords
 * dialogue, and ConfirmLeaveSetPasswords handles its Cancel. All three work on ws.passwords
 * through IsPasswordEmpty, PasswordMatches and NewPasswordField. SetPasswords first checks the
 * manager's authority and the new entries. It then builds both new stored fields before writing
 * either one, and tells the user the outcome.
 */
#include "analysis/parameters/passwords.h"

#include "platform/file_io.h"
#include "workspace/workspace.h"

namespace corvalites {

void CheckUserPassword(Workspace& ws) {
    if (IsPasswordEmpty(ws.passwords.user)) {
        ws.privileged = true;
        return;
    }
    // Privilege is cleared first, so every early return below leaves the user without it.
    ws.privileged = false;
    // Nobody is at the keyboard in an unattended run: no dialogue, no privilege.
    if (ws.run.automated || ws.passwordDialog == nullptr) return;
    // The loop repeats until the dialogue is cancelled or left empty, the password matches, or the
    // user chooses to continue without privilege.
    for (;;) {
        const auto typed = ws.passwordDialog->AskUserPassword();
        // Cancelling, or entering nothing, ends the check without privilege.
        if (!typed || typed->empty()) return;
        if (PasswordMatches(ws.passwords.user, *typed)) {
            ws.privileged = true;
            return;
        }
        // The default answer is No, so accepting the default asks for the password again.
        if (ws.prompt.AskYes("Do you want to Continue without Privilege ?",
                             "Password did not match", kAnswerNo))
            return;
    }
}

int SetPasswords(Workspace& ws, const PasswordEntries& entries) {
    PasswordFields& stored = ws.passwords;
    // With no manager password stored, anyone may change the passwords.
    if (!IsPasswordEmpty(stored.manager)) {
        if (entries.currentManager.empty()) {
            ws.prompt.Tell("The Manager's Password has not been entered");
            return 0;
        }
        if (!PasswordMatches(stored.manager, entries.currentManager)) {
            ws.prompt.Tell("The Manager's Password did not match");
            return 0;
        }
    }
    // Text in either field counts as a change; a new field left empty with a repeated entry filled
    // in fails the comparison below.
    const bool newManager = !entries.newManager.empty() || !entries.repeatedManager.empty();
    // The repeat is compared case-insensitively for ASCII, so "Secret" and "SECRET" match, but the
    // field is built from newManager exactly as typed.
    if (newManager && ToLowerAscii(entries.newManager) != ToLowerAscii(entries.repeatedManager)) {
        ws.prompt.Tell("The repeated Password did not match the Manager's new Password");
        return 0;
    }
    const bool clearUser = entries.newUser.empty();
    // An empty user entry clears the password, which needs confirmation; the default answer is No.
    if (clearUser && !ws.prompt.AskYes("Do you want to clear the Password ?",
                                       "No user Password has been entered", kAnswerNo))
        return 0;

    // Make both new fields before changing anything, so a failure changes nothing.
    const auto userField = NewPasswordField(entries.newUser);
    // Without a new entry, the stored manager field is carried over unchanged.
    const auto managerField =
        newManager ? NewPasswordField(entries.newManager) : std::optional(stored.manager);
    if (!userField || !managerField) {
        ws.prompt.Tell("The Password could not be stored (no secure random source)", "",
                       kOk | kIconError);
        return 0;
    }
    // The user field is always rewritten, including when it is cleared, in which case it is built
    // from the empty entry.
    stored.user = *userField;
    if (clearUser) {
        // A cleared user password grants privilege at once, as the start-up check would.
        ws.privileged = true;
    } else {
        ws.prompt.Tell("The User's Password has been updated");
    }
    if (newManager) {
        stored.manager = *managerField;
        ws.prompt.Tell("The Manager's Password has been updated");
    }
    return 1;
}

bool ConfirmLeaveSetPasswords(Workspace& ws) {
    return ws.prompt.AskYes("Do you want to exit this dialogue?",
                            "The Passwords will not be changed", kAnswerYes);
}

}  // namespace corvalites
