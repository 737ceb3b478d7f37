/*
 * Runs the desktop program on Qt. The constructor first checks for a display: without one it
 * prints why and creates nothing, and ready() then reports false. With a display it creates the
 * QApplication and then the prompt, status line, file dialogs and password dialog. Attach hands
 * the dialogs to the workspace. Run builds the main window, makes it the owner of each helper, and
 * polls for handed-over command lines while the event loop runs. When the loop ends, Run detaches
 * the helpers again.
 */
#include "ui/app/desktop_application.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>

#include "ui/app/main_window.h"
#include "ui/app/qt_file_dialogs.h"
#include "ui/app/qt_prompt.h"
#include "ui/app/qt_status_line.h"
#include "ui/setup/password_dialogs.h"
#include "platform/host.h"
#include "workspace/workspace.h"

namespace corvalites::ui {
namespace {

// How often the command lines of later copies are looked for.
constexpr int kHandOverPollMs = 250;

}  // namespace

DesktopApplication::DesktopApplication(int& argc, char** argv) {
    if (!DisplayAvailable()) {
        std::fprintf(stderr,
                     "Corvalites: there is no display to open the desktop window on (set "
                     "DISPLAY, or use /batch /file=PATH for an automated analysis)\n");
        // Every member stays null after this return, so callers must check ready() before using
        // prompt(), status(), Attach or Run.
        return;
    }
    // The QApplication has to exist before any of the widget-based helpers below are created.
    application_ = std::make_unique<QApplication>(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvalites"));
    QApplication::setOrganizationName(QStringLiteral("Corvalites"));
    prompt_ = std::make_unique<QtPrompt>();
    status_ = std::make_unique<QtStatusLine>();
    dialogs_ = std::make_unique<QtFileDialogs>();
    password_ = std::make_unique<QtPasswordDialog>();
}

DesktopApplication::~DesktopApplication() = default;

MessagePrompt& DesktopApplication::prompt() { return *prompt_; }
StatusLine& DesktopApplication::status() { return *status_; }

void DesktopApplication::Attach(Workspace& ws) {
    ws.dialogs = dialogs_.get();
    ws.passwordDialog = password_.get();
}

// The window is a local of Run, so it is destroyed when Run returns.
int DesktopApplication::Run(Workspace& ws, const std::function<HandOverServed()>& serveHandedOver) {
    MainWindow window(ws);
    prompt_->SetOwner(&window);
    prompt_->SetNuclideToggle([&window] { window.ToggleNuclides(); });
    dialogs_->SetOwner(&window);
    password_->SetOwner(&window);
    status_->Attach(&window);
    window.show();
    window.OpenStartingSpectrum();

    QTimer handOver;
    // Every kHandOverPollMs, if no command is running, it serves the command lines handed over by
    // later copies. An exit request closes the window, which ends exec. Any other served request
    // refreshes the window.
    QObject::connect(&handOver, &QTimer::timeout, &window, [&] {
        if (window.Busy()) return;  // served when the running command ends
        const HandOverServed served = serveHandedOver();
        if (served.exit) window.close();
        else if (served.any) window.RefreshAll();
    });
    handOver.start(kHandOverPollMs);
    QApplication::exec();

    // The helpers outlive the window, so their owner pointers are cleared before the window goes
    // out of scope.
    status_->Attach(nullptr);
    prompt_->SetOwner(nullptr);
    prompt_->SetNuclideToggle(nullptr);
    dialogs_->SetOwner(nullptr);
    password_->SetOwner(nullptr);
    // The program's result comes from the workspace, not from exec's return value.
    return ws.runResult;
}

}  // namespace corvalites::ui
