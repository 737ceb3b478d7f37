/*
 * Shared machinery of a set-up page. The field bindings register loader and storer closures, which
 * Load and Store run in registration order. A changed flag is raised by edits only outside loading
 * and is cleared after each Load.
 */
#include "ui/setup/setup_page.h"

#include "workspace/workspace.h"

namespace corvalites::ui {

SetupPageWidget::SetupPageWidget(Workspace& ws, SetupPage kind, QWidget* parent)
    : QWidget(parent), ws_(ws), kind_(kind) {}

void SetupPageWidget::Load() {
    // Held set while the loaders and LoadExtra run, so signals fired by filling the widgets do not
    // mark the page changed.
    loading_ = true;
    for (const auto& load : loaders_) load();
    LoadExtra();
    loading_ = false;
    changed_ = false;
}

bool SetupPageWidget::Store() {
    // Stops at the first storer that refuses: the storers before it have already written the
    // record, and the later fields stay unread.
    for (const auto& store : storers_)
        if (!store()) return false;
    return true;
}

void SetupPageWidget::MarkChanged() {
    if (loading_) return;
    changed_ = true;
    emit edited();
}

QLineEdit* SetupPageWidget::NumberEdit(QFormLayout* form, const char* name, const QString& label) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaximumWidth(120);
    form->addRow(label, edit);
    connect(edit, &QLineEdit::textEdited, this, [this] { MarkChanged(); });
    return edit;
}

bool SetupPageWidget::TellNotANumber(const QString& label) {
    ws_.prompt.Tell("The " + label.toStdString() + " value is not a number", {}, kOk | kIconError);
    return false;
}

}  // namespace corvalites::ui
