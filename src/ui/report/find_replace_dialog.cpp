/*
 * Builds a modeless Find/Replace dialogue whose buttons only emit signals carrying the typed text
 * and the ticked options, while the owning window does the searching. ShowFor switches between the
 * find-only and replace layouts by hiding or showing the replace field, its label and both replace
 * buttons, then puts the focus in the find field.
 */
#include "ui/report/find_replace_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvalites::ui {

FindReplaceDialog::FindReplaceDialog(QWidget* parent) : QDialog(parent) {
    // Being modeless, the dialogue lets the report be edited while it stays open.
    setModal(false);
    find_ = new QLineEdit(this);
    replace_ = new QLineEdit(this);
    replaceLabel_ = new QLabel(QStringLiteral("Re&place with:"), this);
    replaceLabel_->setBuddy(replace_);
    auto* findLabel = new QLabel(QStringLiteral("Fi&nd what:"), this);
    findLabel->setBuddy(find_);
    matchCase_ = new QCheckBox(QStringLiteral("Match &case"), this);
    wholeWord_ = new QCheckBox(QStringLiteral("Match &whole word only"), this);
    up_ = new QCheckBox(QStringLiteral("Search &up"), this);

    auto* buttons = new QDialogButtonBox(Qt::Vertical, this);
    QPushButton* findNext = buttons->addButton(QStringLiteral("&Find Next"), QDialogButtonBox::ActionRole);
    replaceButton_ = buttons->addButton(QStringLiteral("&Replace"), QDialogButtonBox::ActionRole);
    replaceAllButton_ = buttons->addButton(QStringLiteral("Replace &All"), QDialogButtonBox::ActionRole);
    buttons->addButton(QDialogButtonBox::Close);
    // Pressing Enter in the dialogue triggers Find Next.
    findNext->setDefault(true);

    auto* grid = new QGridLayout;
    grid->addWidget(findLabel, 0, 0);
    grid->addWidget(find_, 0, 1);
    grid->addWidget(replaceLabel_, 1, 0);
    grid->addWidget(replace_, 1, 1);
    auto* options = new QVBoxLayout;
    options->addWidget(matchCase_);
    options->addWidget(wholeWord_);
    options->addWidget(up_);
    grid->addLayout(options, 2, 0, 1, 2);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addWidget(buttons);

    // Close only hides the dialogue, so the text and ticks it holds are still there at the next
    // ShowFor.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::hide);
    connect(findNext, &QPushButton::clicked, this, [this] { emit findRequested(find_->text(), Options()); });
    connect(replaceButton_, &QPushButton::clicked, this,
            [this] { emit replaceRequested(find_->text(), replace_->text(), Options()); });
    connect(replaceAllButton_, &QPushButton::clicked, this,
            [this] { emit replaceAllRequested(find_->text(), replace_->text(), Options()); });
}

void FindReplaceDialog::ShowFor(bool replace) {
    setWindowTitle(replace ? QStringLiteral("Replace") : QStringLiteral("Find"));
    for (QWidget* w : {static_cast<QWidget*>(replace_), static_cast<QWidget*>(replaceLabel_),
                       static_cast<QWidget*>(replaceButton_), static_cast<QWidget*>(replaceAllButton_)})
        w->setVisible(replace);
    show();
    raise();
    activateWindow();
    find_->setFocus();
    // Selecting the previous search text lets the user type over it at once.
    find_->selectAll();
}

SearchOptions FindReplaceDialog::Options() const {
    // The ticks are read each time a button is pressed, so a changed tick takes effect on the next
    // search.
    return SearchOptions{matchCase_->isChecked(), wholeWord_->isChecked(), up_->isChecked()};
}

}  // namespace corvalites::ui
