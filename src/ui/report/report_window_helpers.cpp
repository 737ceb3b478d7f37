// The report window's commands that hand files to other programs, and
// deleting the file shown.

#include <QDesktopServices>
#include <cerrno>
#include <QPlainTextEdit>
#include <QProcess>
#include <QUrl>

#include "platform/file_io.h"
#include "reports/report_window/report_targets.h"
#include "ui/core_text.h"
#include "ui/report/report_window.h"
#include "workspace/workspace.h"

namespace corvalites::ui {
namespace fs = std::filesystem;

// An empty setting hands the file to the desktop's default application for its type. Otherwise the
// setting is split into words: the first is the program, the rest are leading arguments, and the
// file's path goes last. For example, words "prog" and "-x" start prog with "-x" and the path. A
// setting that fails to split, or yields no words, returns false without starting anything. The
// program is started detached, so nothing waits for it.
bool ReportWindow::StartHelper(const std::string& setting, const fs::path& file) {
    const QString path = FromCore(file.string());
    if (setting.empty()) return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    const std::optional<std::vector<std::string>> words = SplitCommandSetting(setting);
    if (!words || words->empty()) return false;
    QStringList arguments;
    for (std::size_t i = 1; i < words->size(); ++i) arguments << FromCore((*words)[i]);
    arguments << path;
    return QProcess::startDetached(FromCore(words->front()), arguments);
}

// The failure message names the configured command, or "the text editor" when the desktop's choice
// was used.
void ReportWindow::OpenInExternalEditor(const fs::path& file) {
    if (!StartHelper(helpers_.editor, file))
        ws_.prompt.Tell("Could not run " + (helpers_.editor.empty() ? std::string("the text editor")
                                                                    : helpers_.editor));
}

// With no database target nothing happens and nothing is told. A missing file is reported before
// any helper is tried, so the helper only ever receives an existing path.
void ReportWindow::SpreadsheetCommand() {
    const std::optional<ReportTarget> database = ReportTargetFor(ws_, ReportCommand::ActivityDatabase);
    if (!database) return;
    if (!FileExists(database->path)) {
        ws_.prompt.Tell("Could not open:- " + database->path.string(), {}, kIconWarning);
        return;
    }
    if (StartHelper(helpers_.spreadsheet, database->path)) return;
    // With no setting, the desktop had no association for the file; with one, the named program
    // failed to start.
    if (helpers_.spreadsheet.empty())
        ws_.prompt.Tell("Use File Manager to associate a spreadsheet program with CSV files",
                        "There is no application associated with CSV files");
    else
        ws_.prompt.Tell("Could not run:-" + helpers_.spreadsheet, "This application is associated with CSV files");
}

// The file manager is opened on the working directory, not on the file shown.
void ReportWindow::ExplorerCommand() {
    if (!StartHelper(helpers_.fileManager, ws_.workingDir))
        ws_.prompt.Tell("Could not run Explorer, error " + std::to_string(errno));
}

// Nothing happens without a file shown, or when the answer is No, which is the default. After
// removal the window forgets the path, stamp and RTF flag. It clears the editor and marks it
// unmodified, so the modified question will not ask about the empty text.
void ReportWindow::DeleteFileCommand() {
    if (path_.empty()) return;
    if (!ws_.prompt.AskYes("Delete the file:- " + path_.string() + " ?", "Delete File", kAnswerNo)) return;
    std::error_code error;
    // fs::remove returns false without an error when the file does not exist, so that case is told
    // too, with an empty error message.
    if (!fs::remove(path_, error) || error) {
        ws_.prompt.Tell("Could not delete " + path_.string() + ": " + error.message());
        return;
    }
    path_.clear();
    stamp_.reset();
    rtf_ = false;
    editor_->clear();
    editor_->document()->setModified(false);
    setWindowTitle(QStringLiteral("Report Window"));
}

}  // namespace corvalites::ui
