#pragma once
// The main window's status bar as the core's status line. Long operations
// tell it their steps; each text also lets the window repaint and read the
// Esc key and Abort, as the operations run on the window's own thread.

#include <QElapsedTimer>
#include <QPointer>
#include <QStatusBar>
#include <string>

#include "platform/status_line.h"

class QMainWindow;

namespace corvalites::ui {

class QtStatusLine : public StatusLine {
  public:
    void Attach(QMainWindow* window);
    void Show(const std::string& text) override;
    const std::string& text() const { return text_; }

  private:
    QPointer<QStatusBar> bar_;
    std::string text_;
    QElapsedTimer sincePump_;
};

// Lets the window paint and take input while a long step runs, at most once
// every few milliseconds. Commands are disabled meanwhile; only Esc and Abort
// act (they set the stop flag).
void KeepWindowAlive();
// A long command starts: its first step lets the window in at once, so even
// a command shorter than the interval can be stopped.
void WindowAliveFromNow();

}  // namespace corvalites::ui
