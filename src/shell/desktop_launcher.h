#pragma once
// The seam between the program's start-up and its desktop window: the shell
// knows only this interface; the window layer above implements it and the
// desktop executable hands one in.

#include <functional>

namespace corvalites {

struct Workspace;
class MessagePrompt;
class StatusLine;

class DesktopLauncher {
  public:
    virtual ~DesktopLauncher() = default;
    // The window's own prompt and status bar, used from start-up on.
    virtual MessagePrompt& prompt() = 0;
    virtual StatusLine& status() = 0;
    // Gives the new workspace the window's file choosers and password
    // dialogue, before the defaults are loaded (which may ask for the
    // password).
    virtual void Attach(Workspace& ws) = 0;
    // What serving the queued command lines of later copies did.
    struct HandOverServed {
        bool any = false;   // at least one command line ran
        bool exit = false;  // one of them ends the program (automated, no /wait)
    };
    // Runs the main window on the started workspace until the user leaves it,
    // calling `serveHandedOver` now and then while no command runs. Returns
    // the process exit code (1 success, 0 failure).
    virtual int Run(Workspace& ws, const std::function<HandOverServed()>& serveHandedOver) = 0;
};

}  // namespace corvalites
