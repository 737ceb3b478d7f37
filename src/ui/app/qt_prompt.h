#pragma once
// The system's message dialogue on Qt: the caption, buttons, icon and
// default button each style asks for, answering with the system's codes.

#include <QPointer>
#include <QWidget>
#include <functional>

#include "platform/message_prompt.h"

namespace corvalites::ui {

class QtPrompt : public MessagePrompt {
  public:
    // The window the dialogues are centred on (none: the screen).
    void SetOwner(QWidget* owner) { owner_ = owner; }

    // What the Nuclide ID button of the fitting questions does.
    void SetNuclideToggle(std::function<void()> toggle) { toggleNuclides_ = std::move(toggle); }

    int Ask(const std::string& text, const std::string& caption, int style,
            int defaultButton) override;
    // The fit's questions are modeless: the window keeps working meanwhile.
    int AskDuringFit(const std::string& text, const std::string& caption) override;

  private:
    QPointer<QWidget> owner_;
    std::function<void()> toggleNuclides_;
};

}  // namespace corvalites::ui
