/*
 * Tests password fields in their two stored forms: the old readable form built by LegacyField, and
 * the hashed form from NewPasswordField, which begins with byte 0 followed by version byte 1. Both
 * forms are matched without regard to case, and UpgradePasswordFields turns readable fields into
 * hashed ones. CheckUserPassword asks for the user password at start-up through the workspace's
 * PasswordDialog and the fixture's queued prompts. SetPasswords takes four entries (the manager's
 * current password, the new user password, the new manager password and its repeat) and changes
 * nothing when it refuses.
 */
#include "analysis/parameters/passwords.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "parameters_support.h"
#include "support/shell_fixture.h"

namespace corvalites {
namespace {

using testing::LegacyField;
using testing::QueuedPasswordDialog;

// A match needs the full password in any case: a shorter, longer or empty entry fails.
TEST(Passwords, OldReadableFieldsMatchWithoutRegardToCase) {
    const PasswordField field = LegacyField("secret");
    EXPECT_FALSE(IsPasswordEmpty(field));
    EXPECT_FALSE(IsHashedPassword(field));
    EXPECT_TRUE(PasswordMatches(field, "secret"));
    EXPECT_TRUE(PasswordMatches(field, "SECRET"));
    EXPECT_FALSE(PasswordMatches(field, "secre"));
    EXPECT_FALSE(PasswordMatches(field, "secrets"));
    EXPECT_FALSE(PasswordMatches(field, ""));
}

// Each field gets its own salt, so two fields for the same password differ. Neither the text nor
// the first legacy-encoded bytes may appear in the field.
TEST(Passwords, NewFieldsHoldASaltedHashNotThePassword) {
    const auto a = NewPasswordField("Manager1");
    const auto b = NewPasswordField("Manager1");
    ASSERT_TRUE(a && b);
    EXPECT_EQ((*a)[0], 0);
    EXPECT_EQ((*a)[1], 1);
    EXPECT_TRUE(IsHashedPassword(*a));
    EXPECT_FALSE(IsPasswordEmpty(*a));
    EXPECT_NE(*a, *b) << "each field gets its own salt";
    for (const std::string needle : {"anager1", "ANAGER1"}) {
        EXPECT_EQ(std::search(a->begin(), a->end(), needle.begin(), needle.end()), a->end());
    }
    const auto legacy = LegacyField("manager1");
    EXPECT_EQ(std::search(a->begin(), a->end(), legacy.begin(), legacy.begin() + 4), a->end());

    EXPECT_TRUE(PasswordMatches(*a, "manager1"));
    EXPECT_TRUE(PasswordMatches(*b, "MANAGER1"));
    EXPECT_FALSE(PasswordMatches(*a, "manager2"));
    EXPECT_FALSE(PasswordMatches(*a, ""));

    // Setting the version byte to 2 makes even the right password fail.
    PasswordField unknownVersion = *a;
    unknownVersion[1] = 2;
    EXPECT_FALSE(PasswordMatches(unknownVersion, "manager1"));
}

// An empty password gives an all-zero field, which matches only an empty entry.
TEST(Passwords, EmptyPasswordIsAllZero) {
    const auto field = NewPasswordField("");
    ASSERT_TRUE(field);
    EXPECT_EQ(*field, PasswordField{});
    EXPECT_TRUE(IsPasswordEmpty(*field));
    EXPECT_TRUE(PasswordMatches(*field, ""));
    EXPECT_FALSE(PasswordMatches(*field, "x"));
}

// The legacy user field "User" becomes a hashed field that matches "user". The hashed manager
// field keeps its exact bytes, and an empty field stays empty.
TEST(Passwords, UpgradeTurnsOldFieldsIntoHashesThatStillMatch) {
    PasswordFields fields;
    fields.user = LegacyField("User");
    const PasswordField hashedManager = *NewPasswordField("boss");
    fields.manager = hashedManager;
    UpgradePasswordFields(fields);
    EXPECT_TRUE(IsHashedPassword(fields.user));
    EXPECT_TRUE(PasswordMatches(fields.user, "user"));
    EXPECT_EQ(fields.manager, hashedManager) << "an already hashed field keeps its salt";
    PasswordFields empty;
    UpgradePasswordFields(empty);
    EXPECT_TRUE(IsPasswordEmpty(empty.user));
}

// typed feeds the dialogue in order, and std::nullopt stands for Cancel. privileged is the
// expected result, and dialogsShown is the expected number of AskUserPassword calls.
struct StartUpCase {
    const char* name;
    bool passwordSet;
    bool automated;
    bool withDialog;
    std::vector<std::optional<std::string>> typed;
    std::vector<int> answers;  // to "Do you want to Continue without Privilege ?"
    bool privileged;
    int dialogsShown;
};

// An empty entry or a cancel removes privilege with no follow-up question. After a wrong entry,
// Yes continues without privilege, while No asks for the password again. Automated runs and a
// missing dialogue never ask and leave the user unprivileged.
TEST(Passwords, StartUpCheck) {
    const StartUpCase cases[] = {
        {"no password", false, false, true, {}, {}, true, 0},
        {"right at once, other case", true, false, true, {"SeCrEt"}, {}, true, 1},
        {"empty entry", true, false, true, {""}, {}, false, 1},
        {"cancelled", true, false, true, {std::nullopt}, {}, false, 1},
        {"wrong, then give up", true, false, true, {"guess"}, {kAnswerYes}, false, 1},
        {"wrong, retry, right", true, false, true, {"guess", "secret"}, {kAnswerNo}, true, 2},
        {"unattended run", true, true, true, {"secret"}, {}, false, 0},
        {"no dialogue", true, false, false, {}, {}, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::ShellFixture f;
        QueuedPasswordDialog dialog;
        for (const auto& t : c.typed) dialog.Queue(t);
        for (int a : c.answers) f.prompt.Queue(a);
        if (c.withDialog) f.ws.passwordDialog = &dialog;
        f.ws.run.automated = c.automated;
        if (c.passwordSet) f.ws.passwords.user = LegacyField("secret");
        // privileged starts as the opposite of the expected value, so every case proves that the
        // check sets it.
        f.ws.privileged = !c.privileged;

        CheckUserPassword(f.ws);
        EXPECT_EQ(f.ws.privileged, c.privileged);
        EXPECT_EQ(dialog.asked, c.dialogsShown);
        // Each queued answer must be used by exactly one "continue" question.
        EXPECT_EQ(f.prompt.prompts().size(), c.answers.size());
        for (const auto& p : f.prompt.prompts()) {
            EXPECT_EQ(p.text, "Do you want to Continue without Privilege ?");
            EXPECT_EQ(p.caption, "Password did not match");
            EXPECT_EQ(p.defaultButton, kAnswerNo);
        }
    }
}

class SetPasswordsTest : public ::testing::Test {
  protected:
    // Returns the text of the latest prompt, or "" when nothing has been shown.
    std::string LastMessage() const {
        return f.prompt.prompts().empty() ? "" : f.prompt.prompts().back().text;
    }
    testing::ShellFixture f;
};

// When a manager password exists, the first entry must match it (in any case) before anything
// changes. The new user password is stored hashed, and "New" later matches "new".
TEST_F(SetPasswordsTest, TheManagerPasswordGuardsChanges) {
    f.ws.passwords.manager = LegacyField("boss");
    f.ws.passwords.user = LegacyField("old");
    const PasswordFields before = f.ws.passwords;

    EXPECT_EQ(SetPasswords(f.ws, {"", "new", "", ""}), 0);
    EXPECT_EQ(LastMessage(), "The Manager's Password has not been entered");
    EXPECT_EQ(SetPasswords(f.ws, {"bos", "new", "", ""}), 0);
    EXPECT_EQ(LastMessage(), "The Manager's Password did not match");
    EXPECT_EQ(f.ws.passwords.user, before.user);

    EXPECT_EQ(SetPasswords(f.ws, {"BOSS", "New", "", ""}), 1);
    EXPECT_EQ(LastMessage(), "The User's Password has been updated");
    EXPECT_TRUE(PasswordMatches(f.ws.passwords.user, "new"));
    EXPECT_TRUE(IsHashedPassword(f.ws.passwords.user));
    EXPECT_EQ(f.ws.passwords.manager, before.manager);
}

// With no manager password set, the first entry may be empty. A repeat that differs refuses both
// changes. The repeat is compared without regard to case, and the manager message comes after the
// user one.
TEST_F(SetPasswordsTest, ANewManagerPasswordMustBeTypedTwice) {
    EXPECT_EQ(SetPasswords(f.ws, {"", "user", "chief", "chef"}), 0);
    EXPECT_EQ(LastMessage(), "The repeated Password did not match the Manager's new Password");
    EXPECT_TRUE(IsPasswordEmpty(f.ws.passwords.manager));
    EXPECT_TRUE(IsPasswordEmpty(f.ws.passwords.user)) << "nothing changes on a refusal";

    EXPECT_EQ(SetPasswords(f.ws, {"", "user", "chief", "CHIEF"}), 1);
    EXPECT_EQ(LastMessage(), "The Manager's Password has been updated");
    EXPECT_TRUE(f.prompt.Saw("The User's Password has been updated"));
    EXPECT_TRUE(PasswordMatches(f.ws.passwords.manager, "chief"));
}

// An empty user entry asks before clearing, with No as the default. No keeps the old password and
// returns 0. Yes clears it, returns 1 and makes the user privileged.
TEST_F(SetPasswordsTest, AnEmptyUserPasswordAsksBeforeClearing) {
    f.ws.passwords.user = LegacyField("old");
    f.ws.privileged = false;
    f.prompt.Queue(kAnswerNo);
    EXPECT_EQ(SetPasswords(f.ws, {"", "", "", ""}), 0);
    const auto& ask = f.prompt.prompts().back();
    EXPECT_EQ(ask.text, "Do you want to clear the Password ?");
    EXPECT_EQ(ask.caption, "No user Password has been entered");
    EXPECT_EQ(ask.defaultButton, kAnswerNo);
    EXPECT_TRUE(PasswordMatches(f.ws.passwords.user, "old"));

    f.prompt.Queue(kAnswerYes);
    EXPECT_EQ(SetPasswords(f.ws, {"", "", "", ""}), 1);
    EXPECT_TRUE(IsPasswordEmpty(f.ws.passwords.user));
    EXPECT_TRUE(f.ws.privileged);
}

// Leaving the dialogue returns true only after Yes.
TEST_F(SetPasswordsTest, CancelAsksBeforeLeaving) {
    f.prompt.Queue(kAnswerNo);
    EXPECT_FALSE(ConfirmLeaveSetPasswords(f.ws));
    EXPECT_EQ(f.prompt.prompts().back().text, "Do you want to exit this dialogue?");
    EXPECT_EQ(f.prompt.prompts().back().caption, "The Passwords will not be changed");
    f.prompt.Queue(kAnswerYes);
    EXPECT_TRUE(ConfirmLeaveSetPasswords(f.ws));
}

}  // namespace
}  // namespace corvalites
