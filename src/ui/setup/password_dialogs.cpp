/*
 * Builds two Qt password dialogues on top of the analysis password rules. The start-up prompt
 * returns the typed text, or nothing on Cancel. Set Passwords collects four hidden entries and
 * hands them to SetPasswords, closing on OK only when that accepts them. On Cancel it closes only
 * when ConfirmLeaveSetPasswords agrees. RunSetPasswords runs it modally and turns the outcome into
 * 1 or 0.
 */
#include "ui/setup/password_dialogs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "analysis/parameters/passwords.h"
#include "workspace/workspace.h"

namespace corvalites::ui {
namespace {

// Every entry echoes as password characters and caps input at 15 characters. Its object name lets
// tests and other code find it by name.
QLineEdit* HiddenEntry(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(15);  // the stored field's limit
    return edit;
}

// The buttons are wired to the virtual accept and reject slots, so SetPasswordsDialog's overrides
// run rather than QDialog's own.
QDialogButtonBox* OkCancel(QDialog* dialog) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

}  // namespace

// The dialogue is parented to the owner, which may be null when none was set or the owner was
// destroyed. Cancel or closing gives nullopt. OK with an empty entry gives an empty string, which
// is distinct from Cancel. The text is converted with toStdString, so it is UTF-8.
std::optional<std::string> QtPasswordDialog::AskUserPassword() {
    QDialog dialog(owner_);
    dialog.setObjectName(QStringLiteral("UserPasswordDialog"));
    dialog.setWindowTitle(QStringLiteral("User Password"));
    auto* entry = HiddenEntry(&dialog, "Password");
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(
        QStringLiteral("Enter the User Password (empty: continue without privilege)"), &dialog));
    layout->addWidget(entry);
    layout->addWidget(OkCancel(&dialog));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return entry->text().toStdString();
}

SetPasswordsDialog::SetPasswordsDialog(Workspace& ws, QWidget* parent) : QDialog(parent), ws_(ws) {
    setWindowTitle(QStringLiteral("Set Passwords"));
    manager_ = HiddenEntry(this, "ManagerPassword");
    newUser_ = HiddenEntry(this, "NewUserPassword");
    newManager_ = HiddenEntry(this, "NewManagerPassword");
    repeated_ = HiddenEntry(this, "RepeatedManagerPassword");
    // Only an existing manager password has to be typed.
    manager_->setEnabled(!IsPasswordEmpty(ws.passwords.manager));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Manager's Password"), manager_);
    form->addRow(QStringLiteral("New User Password"), newUser_);
    form->addRow(QStringLiteral("New Manager's Password"), newManager_);
    form->addRow(QStringLiteral("Repeat the New Manager's Password"), repeated_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(OkCancel(this));
}

// When SetPasswords refuses the entries the dialogue stays open, with the entries kept for
// correction.
void SetPasswordsDialog::accept() {
    const PasswordEntries entries{manager_->text().toStdString(), newUser_->text().toStdString(),
                                  newManager_->text().toStdString(),
                                  repeated_->text().toStdString()};
    if (SetPasswords(ws_, entries)) QDialog::accept();
}

void SetPasswordsDialog::reject() {
    if (ConfirmLeaveSetPasswords(ws_)) QDialog::reject();
}

// The result is 1 only when accept got as far as QDialog::accept, that is, after SetPasswords
// succeeded.
int RunSetPasswords(Workspace& ws, QWidget* parent) {
    SetPasswordsDialog dialog(ws, parent);
    return dialog.exec() == QDialog::Accepted ? 1 : 0;
}

}  // namespace corvalites::ui
