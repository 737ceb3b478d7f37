/*
 * Shows the core's message prompts as Qt message boxes and turns the answers back into the core's
 * codes. The style integer carries the icon in its high nibble and the button set in its low
 * nibble; IconFor and ButtonsFor decode them, while ButtonOf maps the caller's default answer to a
 * Qt button. Questions asked during a fit go instead to a FittingQuestion, which also gets the
 * nuclide toggle.
 */
#include "ui/app/qt_prompt.h"

#include "ui/app/fitting_question.h"

#include <QMessageBox>
#include <QPushButton>

namespace corvalites::ui {
namespace {

QMessageBox::Icon IconFor(int style) {
    // An error or warning icon wins; otherwise a style with Yes and No buttons shows as a question
    // and anything else as information.
    const int icon = style & 0xF0;
    if (icon == kIconError) return QMessageBox::Critical;
    if (icon == kIconWarning) return QMessageBox::Warning;
    const int buttons = style & 0x0F;
    if (buttons == kYesNoCancel || buttons == kYesNo) return QMessageBox::Question;
    return QMessageBox::Information;
}

QMessageBox::StandardButtons ButtonsFor(int style) {
    switch (style & 0x0F) {
        case kOkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
        case kYesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        case kYesNo: return QMessageBox::Yes | QMessageBox::No;
        default: return QMessageBox::Ok;
    }
}

QMessageBox::StandardButton ButtonOf(int answer) {
    switch (answer) {
        case kAnswerCancel: return QMessageBox::Cancel;
        case kAnswerYes: return QMessageBox::Yes;
        case kAnswerNo: return QMessageBox::No;
        default: return QMessageBox::Ok;
    }
}

}  // namespace

int QtPrompt::Ask(const std::string& text, const std::string& caption, int style,
                  int defaultButton) {
    QMessageBox box(IconFor(style), QString::fromStdString(CaptionOrDefault(caption)),
                    QString::fromStdString(text), ButtonsFor(style), owner_);
    const QMessageBox::StandardButton preferred = ButtonOf(defaultButton);
    // The default is set only when the box has that button; for example, a Yes default on an
    // OK-only style leaves Qt to choose.
    if (box.button(preferred)) box.setDefaultButton(preferred);
    // Esc answers Cancel where there is one, else the dialogue's default.
    box.setEscapeButton(box.button(QMessageBox::Cancel) ? box.button(QMessageBox::Cancel)
                                                          : box.defaultButton());
    switch (box.exec()) {
        case QMessageBox::Cancel: return kAnswerCancel;
        case QMessageBox::Yes: return kAnswerYes;
        case QMessageBox::No: return kAnswerNo;
        default: return defaultButton;  // OK answers with the caller's default
    }
}

int QtPrompt::AskDuringFit(const std::string& text, const std::string& caption) {
    FittingQuestion question(QString::fromStdString(text), QString::fromStdString(caption), owner_,
                             toggleNuclides_);
    // The question lives only for this call, and its Wait result is passed back unchanged.
    return question.Wait();
}

}  // namespace corvalites::ui
