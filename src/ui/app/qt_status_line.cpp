/*
 * Mirrors the core's status text onto the main window's status bar and lets queued events run
 * during long steps. A single static timer is shared by every caller, so events are let in at most
 * once every 30 ms across the program.
 */
#include "ui/app/qt_status_line.h"

#include <QCoreApplication>
#include <QMainWindow>

namespace corvalites::ui {

void QtStatusLine::Attach(QMainWindow* window) {
    bar_ = window ? window->statusBar() : nullptr;
    // The last text is kept, so a line shown before attaching appears once the bar exists.
    if (bar_) bar_->showMessage(QString::fromStdString(text_));
}

void QtStatusLine::Show(const std::string& text) {
    text_ = text;
    if (bar_) bar_->showMessage(QString::fromStdString(text));
    KeepWindowAlive();
}

namespace {

QElapsedTimer& SinceWindowWasLetIn() {
    static QElapsedTimer since;
    return since;
}

}  // namespace

void KeepWindowAlive() {
    QElapsedTimer& since = SinceWindowWasLetIn();
    // Often enough that Abort answers well within a tenth of a second.
    constexpr int kPumpEveryMs = 30;
    // An invalid timer, either on the first call or after WindowAliveFromNow, lets events in at
    // once.
    if (since.isValid() && since.elapsed() < kPumpEveryMs) return;
    since.start();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void WindowAliveFromNow() { SinceWindowWasLetIn().invalidate(); }

}  // namespace corvalites::ui
