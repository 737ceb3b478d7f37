/*
 * Shows a modeless question during a fit and waits for the answer in a local event loop, so the
 * plot keeps taking zoom and pan input meanwhile. Yes, No and Abort each store their answer
 * through Answer, which ends the dialog. Nuclide ID only calls the toggle callback and leaves the
 * question open. Esc and the close button go through the reject override, which answers Yes.
 */
#include "ui/app/fitting_question.h"

#include <QDialogButtonBox>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "platform/message_prompt.h"

namespace corvalites::ui {

FittingQuestion::FittingQuestion(const QString& text, const QString& caption, QWidget* owner,
                                 std::function<void()> toggleNuclides)
    : QDialog(owner) {
    setWindowTitle(caption);
    setModal(false);
    setWindowModality(Qt::NonModal);
    // The dialog is not deleted on close, because Wait still reads answer_ after the dialog has
    // finished.
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto* label = new QLabel(text, this);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* yes = buttons->addButton(QStringLiteral("&Yes"), QDialogButtonBox::YesRole);
    QPushButton* no = buttons->addButton(QStringLiteral("&No"), QDialogButtonBox::NoRole);
    QPushButton* abort = buttons->addButton(QStringLiteral("&Abort"), QDialogButtonBox::RejectRole);
    QPushButton* nuclides = buttons->addButton(QStringLiteral("Nuclide &ID"), QDialogButtonBox::ActionRole);
    yes->setDefault(true);
    yes->setObjectName(QStringLiteral("yes"));
    no->setObjectName(QStringLiteral("no"));
    abort->setObjectName(QStringLiteral("abort"));
    nuclides->setObjectName(QStringLiteral("nuclideId"));
    connect(yes, &QPushButton::clicked, this, [this] { Answer(kAnswerYes); });
    connect(no, &QPushButton::clicked, this, [this] { Answer(kAnswerNo); });
    connect(abort, &QPushButton::clicked, this, [this] { Answer(kAnswerCancel); });
    // The callback is captured by value; if it is empty, the button does nothing.
    connect(nuclides, &QPushButton::clicked, this, [toggleNuclides] {
        if (toggleNuclides) toggleNuclides();
    });

    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    auto* row = new QHBoxLayout;
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(label, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
}

int FittingQuestion::Wait() {
    show();
    raise();
    QEventLoop loop;
    // done(), called from Answer, emits finished, and that quits this local loop.
    connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
    loop.exec();
    return answer_;
}

// QDialog would otherwise turn Esc into a rejection; here it records Yes.
void FittingQuestion::reject() { Answer(kAnswerYes); }

void FittingQuestion::Answer(int answer) {
    answer_ = answer;
    // Abort ends the dialog as Rejected and the other answers as Accepted; the caller gets the
    // answer itself from answer_.
    done(answer == kAnswerCancel ? QDialog::Rejected : QDialog::Accepted);
}

}  // namespace corvalites::ui
