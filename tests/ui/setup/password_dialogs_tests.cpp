// The password dialogues: entries are hidden, Set Passwords stays open on a
// refused change and asks before Cancel, and the User Password dialogue
// answers the start-up check.

#include <QApplication>
#include <QTimer>
#include <QtTest>

#include "analysis/parameters/passwords.h"
#include "screenshot.h"
#include "setup_fixture.h"
#include "ui/setup/password_dialogs.h"

using namespace corvalites;
using testing::SetupFixture;
using testing::Type;

namespace {

// Answers the next modal dialogue once it shows: types into its entry and
// accepts it, or cancels it when `typed` is null.
void AnswerUserPassword(const char* typed, bool* seenHidden, const char* screenshot = nullptr) {
    // singleShot with zero delay runs the lambda only once control returns to an event loop, such
    // as the loop a modal dialogue runs while open. So this must be called before the call that
    // opens the dialogue.
    QTimer::singleShot(0, [=] {
        // With no modal dialogue open it returns without touching *seenHidden, which is why the
        // callers reset their flag to false beforehand.
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        auto* entry = dialog->findChild<QLineEdit*>(QStringLiteral("Password"));
        *seenHidden = entry && entry->echoMode() == QLineEdit::Password;
        if (!typed || !entry) {
            dialog->reject();
            return;
        }
        // Type selects all, deletes and types key by key, so the entry sees a real edit.
        Type(entry, QString::fromLatin1(typed));
        // Taken before accept, while the dialogue is still shown with the typed text masked.
        if (screenshot) testing::SaveScreenshot(dialog, QString::fromLatin1(screenshot));
        dialog->accept();
    });
}

}  // namespace

// QTest runs each private slot as one test, in declaration order.
class PasswordDialogsTest : public QObject {
    Q_OBJECT

  private slots:
    // The manager password is "boss". Typing "chief" must be refused; "BOSS" must then be accepted
    // and "analyst" must match "Analyst", so the comparisons disregard case.
    void SetPasswordsStaysOpenUntilTheManagerPasswordMatches() {
        SetupFixture f;
        f.ws.passwords.manager = *NewPasswordField("boss");
        ui::SetPasswordsDialog dialog(f.ws);
        dialog.show();
        // All four entries must mask their text.
        const char* entries[] = {"ManagerPassword", "NewUserPassword", "NewManagerPassword",
                                 "RepeatedManagerPassword"};
        for (const char* name : entries)
            QCOMPARE(dialog.findChild<QLineEdit*>(name)->echoMode(), QLineEdit::Password);

        Type(dialog.findChild<QLineEdit*>("ManagerPassword"), "chief");
        Type(dialog.findChild<QLineEdit*>("NewUserPassword"), "analyst");
        QVERIFY(testing::SaveScreenshot(&dialog, "set-passwords"));
        // A refused accept leaves the dialogue open, reports the mismatch and leaves the user
        // password unset.
        dialog.accept();
        QVERIFY(dialog.isVisible());
        QCOMPARE(f.prompt.prompts().back().text,
                 std::string("The Manager's Password did not match"));
        QVERIFY(IsPasswordEmpty(f.ws.passwords.user));

        // Only the manager entry is retyped; the new user password "analyst" typed earlier is
        // still in its entry.
        Type(dialog.findChild<QLineEdit*>("ManagerPassword"), "BOSS");
        dialog.accept();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(f.prompt.prompts().back().text,
                 std::string("The User's Password has been updated"));
        QVERIFY(PasswordMatches(f.ws.passwords.user, "Analyst"));
    }

    // The fixture sets no manager password, so the manager entry starts disabled.
    void CancelAsksBeforeLeaving() {
        SetupFixture f;
        ui::SetPasswordsDialog dialog(f.ws);
        QVERIFY(!dialog.findChild<QLineEdit*>("ManagerPassword")->isEnabled());  // none is set
        dialog.show();
        // The answer is queued before reject because reject asks the confirmation question and
        // takes the queued answer. No keeps the dialogue open.
        f.prompt.Queue(kAnswerNo);
        dialog.reject();
        QVERIFY(dialog.isVisible());
        QCOMPARE(f.prompt.prompts().back().caption,
                 std::string("The Passwords will not be changed"));
        f.prompt.Queue(kAnswerYes);
        dialog.reject();
        QVERIFY(!dialog.isVisible());
        // Leaving through Cancel changes no password.
        QVERIFY(IsPasswordEmpty(f.ws.passwords.user));
    }

    void TheUserPasswordDialogueAnswersTheStartUpCheck() {
        // The fixture starts without privilege; the start-up check must grant it for the right
        // password, without any message prompt.
        SetupFixture f(false);
        f.ws.passwords.user = *NewPasswordField("secret");
        ui::QtPasswordDialog dialog;
        f.ws.passwordDialog = &dialog;

        bool hidden = false;
        AnswerUserPassword("SECRET", &hidden, "user-password");
        CheckUserPassword(f.ws);
        QVERIFY(hidden);
        QVERIFY(f.ws.privileged);
        QVERIFY(f.prompt.prompts().empty());

        hidden = false;
        // A cancelled dialogue makes AskUserPassword return an empty optional.
        AnswerUserPassword(nullptr, &hidden);  // Cancel
        QVERIFY(!dialog.AskUserPassword().has_value());
        QVERIFY(hidden);
    }
};

// qExec returns the number of failed tests, which main adds to the other run's count.
int RunPasswordDialogsTests(int argc, char** argv) {
    PasswordDialogsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "password_dialogs_tests.moc"
