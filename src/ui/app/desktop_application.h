#pragma once
// The desktop program's Qt application: refuses in one line when there is
// no display, else gives start-up the window's prompt and runs the main
// window over the started workspace.

#include <memory>

#include "shell/desktop_launcher.h"

class QApplication;

namespace corvalites::ui {

class QtPrompt;
class QtStatusLine;
class QtFileDialogs;

class DesktopApplication : public DesktopLauncher {
  public:
    DesktopApplication(int& argc, char** argv);
    ~DesktopApplication() override;

    // False when there is no display (the reason has been printed).
    bool ready() const { return application_ != nullptr; }

    MessagePrompt& prompt() override;
    StatusLine& status() override;
    void Attach(Workspace& ws) override;
    int Run(Workspace& ws, const std::function<HandOverServed()>& serveHandedOver) override;

  private:
    std::unique_ptr<QApplication> application_;
    std::unique_ptr<QtPrompt> prompt_;
    std::unique_ptr<QtStatusLine> status_;
    std::unique_ptr<QtFileDialogs> dialogs_;
};

}  // namespace corvalites::ui
