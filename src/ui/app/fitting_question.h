#pragma once
// The questions the fit asks while it runs ("Keep the Peak at ... ?", "Add a
// new Peak at ... ?", "Remove the Peak at ... ?"): modeless, so the analyst
// can zoom and pan the plot before answering. Yes, No, Abort and Nuclide ID
// (which shows or hides the Possible Radionuclides without answering); Esc
// counts as Yes.

#include <QDialog>
#include <functional>

class QLabel;

namespace corvalites::ui {

class FittingQuestion : public QDialog {
    Q_OBJECT

  public:
    FittingQuestion(const QString& text, const QString& caption, QWidget* owner,
                    std::function<void()> toggleNuclides);

    // Shows the box and waits, the window working meanwhile, for an answer:
    // kAnswerYes, kAnswerNo, or kAnswerCancel for Abort.
    int Wait();

  protected:
    void reject() override;  // Esc and the close button: Yes

  private:
    void Answer(int answer);

    int answer_ = 0;
};

}  // namespace corvalites::ui
