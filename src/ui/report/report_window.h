#pragma once
// The report window: shows one report, template, listing or results file at
// a time, edits, saves, searches and prints it, and hands the results
// database to the spreadsheet. Plain text is edited as it is; an RTF file is
// shown rendered (read-only) beside its source, which is what is edited and
// saved. The rules live in reports/report_window; this shows and calls.

#include <QMainWindow>
#include <filesystem>
#include <memory>
#include <optional>

#include "reports/report_window/helper_programs.h"
#include "reports/report_window/report_file.h"
#include "reports/report_window/report_search.h"
#include "reports/report_window/report_targets.h"

class QAction;
class QPlainTextEdit;
class QPrinter;
class QTabWidget;
class QTextBrowser;

namespace corvalites {

struct Workspace;

namespace ui {

class FindReplaceDialog;
class ReportFileChooser;

class ReportWindow : public QMainWindow {
    Q_OBJECT

  public:
    explicit ReportWindow(Workspace& ws, QWidget* parent = nullptr);
    ~ReportWindow() override;

    // A command of the table (a report, template or database file), or any
    // file with its own title (other windows' listings). First the modified
    // question; false when nothing new is shown.
    bool OpenCommand(ReportCommand command);
    bool OpenTarget(const ReportTarget& target);
    // File Open with the "Open Text File" chooser.
    bool OpenFileCommand();
    bool Save();
    bool SaveAs();
    // The modified question; true when the window may move on.
    bool ConfirmLeaving();

    // Search: the next match is selected; false (and told) when none.
    bool FindNext(const QString& what, const SearchOptions& options);
    bool ReplaceSelection(const QString& what, const QString& with, const SearchOptions& options);
    long ReplaceAll(const QString& what, const QString& with, const SearchOptions& options);

    // Lays the document out on the printer with the parameters' margins.
    void PrintTo(QPrinter* printer);
    void PrintCommand();
    void PrintPreviewCommand();
    void MarginsCommand();

    void SpreadsheetCommand();
    void ExplorerCommand();
    void DeleteFileCommand();
    void SetWordWrap(bool on);
    void SetFixedPitch(bool on);

    // Tests and other windows: the file shown, the editor, the rendered view.
    const std::filesystem::path& currentPath() const { return path_; }
    bool isRtf() const { return rtf_; }
    QPlainTextEdit* editor() const { return editor_; }
    QTextBrowser* rendered() const { return rendered_; }
    FindReplaceDialog* findDialog();
    // The editor's text as the bytes a save writes.
    std::string EditorBytes() const;
    void SetFileChooser(ReportFileChooser* chooser);
    void SetHelperPrograms(HelperPrograms helpers) { helpers_ = std::move(helpers); }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void BuildMenus();
    // Loads and shows a file once the modified question has been answered.
    bool Load(const ReportTarget& target);
    void ShowLoaded(LoadedReport loaded, const QString& title);
    void RenderRtf();
    void ApplyFont();
    bool WriteAndAdopt(const std::filesystem::path& path, const std::string& bytes, bool rtf,
                       const QString& title);
    // Hands a file to a helper program (the setting, or the desktop's choice).
    bool StartHelper(const std::string& setting, const std::filesystem::path& file);
    void OpenInExternalEditor(const std::filesystem::path& file);
    // The editor's text with its paragraphs as '\n', in Latin-1.
    std::string EditorText() const;
    std::string RenderedText() const;

    Workspace& ws_;
    HelperPrograms helpers_;
    std::unique_ptr<ReportFileChooser> ownChooser_;
    ReportFileChooser* chooser_;
    QTabWidget* tabs_;
    QPlainTextEdit* editor_;
    QTextBrowser* rendered_;
    FindReplaceDialog* find_ = nullptr;
    QAction* wrapAction_ = nullptr;
    QAction* fixedAction_ = nullptr;

    std::filesystem::path path_;
    bool rtf_ = false;
    LineEnd lineEnd_ = LineEnd::CrLf;
    std::optional<FileStamp> stamp_;
};

}  // namespace ui
}  // namespace corvalites
