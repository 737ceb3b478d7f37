#pragma once
// The password dialogues: "User Password" at start-up and Set Passwords.

#include <QDialog>
#include <QPointer>

#include "platform/password_dialog.h"

class QLineEdit;

namespace corvalites {
struct Workspace;
}

namespace corvalites::ui {

// The "User Password" dialogue: one hidden entry, OK and Cancel. Install it
// as ws.passwordDialog before the defaults are loaded.
class QtPasswordDialog : public PasswordDialog {
  public:
    // The window the dialogue is centred on (none: the screen).
    void SetOwner(QWidget* owner) { owner_ = owner; }
    std::optional<std::string> AskUserPassword() override;

  private:
    QPointer<QWidget> owner_;
};

// The Set Passwords dialogue: the manager's password (needed when one is
// set), the new user password, and a new manager password typed twice.
class SetPasswordsDialog : public QDialog {
    Q_OBJECT

  public:
    SetPasswordsDialog(Workspace& ws, QWidget* parent = nullptr);
    void accept() override;
    void reject() override;

  private:
    Workspace& ws_;
    QLineEdit* manager_;
    QLineEdit* newUser_;
    QLineEdit* newManager_;
    QLineEdit* repeated_;
};

// Runs Set Passwords modally. Returns 1 when the passwords were changed (they
// are written with the next SaveDefaults), 0 when left unchanged.
int RunSetPasswords(Workspace& ws, QWidget* parent);

}  // namespace corvalites::ui
