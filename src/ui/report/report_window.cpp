/*
 * Main window for viewing and editing report files: a plain-text editor, plus, for RTF files, a
 * rendered tab filled from the HTML of the unrtf program. Menus map to ReportCommand targets, to
 * file dialogues through a replaceable ReportFileChooser, and to the find dialogue; each way of
 * opening passes ConfirmLeaving before Load replaces the text. path_, rtf_, lineEnd_ and stamp_
 * describe the file shown and are set together by ShowLoaded or WriteAndAdopt, and saving writes
 * the editor text back with the remembered line ending. Wrap, pitch and font choices are stored in
 * ws_.params as they change.
 */
#include "ui/report/report_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QFontDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextCursor>

#include "reports/report_window/report_naming.h"
#include "reports/report_window/report_pages.h"
#include "ui/core_text.h"
#include "ui/report/find_replace_dialog.h"
#include "ui/report/report_file_chooser.h"
#include "workspace/workspace.h"

namespace corvalites::ui {
namespace fs = std::filesystem;

namespace {

// Only the file name, without its folders, is used for window titles and messages.
QString Name(const fs::path& path) { return FromCore(path.filename().string()); }

// The document's characters one for one, paragraph and line separators as '\n'
// (toPlainText would also turn no-break spaces into blanks).
std::string RawText(const QTextDocument* document) {
    QString text = document->toRawText();
    for (QChar& c : text)
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator) c = u'\n';
    return ToCore(text);
}

}  // namespace

ReportWindow::ReportWindow(Workspace& ws, QWidget* parent)
    : QMainWindow(parent), ws_(ws), helpers_(ReadHelperPrograms()),
      ownChooser_(std::make_unique<QtReportFileChooser>()), chooser_(ownChooser_.get()) {
    setObjectName(QStringLiteral("reportWindow"));
    setWindowTitle(QStringLiteral("Report Window"));
    editor_ = new QPlainTextEdit(this);
    rendered_ = new QTextBrowser(this);
    // Links in a rendered report are not followed when clicked.
    rendered_->setOpenLinks(false);
    // The tabs show only for RTF: the rendered report and its source.
    tabs_ = new QTabWidget(this);
    tabs_->addTab(editor_, QStringLiteral("Text"));
    // With the tab bar auto-hidden, a plain text file shows a single tab and so no bar at all.
    tabs_->setTabBarAutoHide(true);
    tabs_->setDocumentMode(true);
    // The rendered view joins the tabs only when an RTF file is shown, so until then it is hidden.
    rendered_->hide();
    setCentralWidget(tabs_);
    // The menus must exist first, because the next lines use wrapAction_ and fixedAction_.
    BuildMenus();
    const ReportViewChoices choices = ViewChoicesFromParameters(ws_.params);
    // setChecked fires toggled only when the state changes, so the explicit SetWordWrap and
    // ApplyFont calls below cover the choices that leave the actions unchecked.
    wrapAction_->setChecked(choices.wordWrap);
    fixedAction_->setChecked(choices.fixedPitch);
    SetWordWrap(choices.wordWrap);
    ApplyFont();
    resize(900, 700);
}

ReportWindow::~ReportWindow() = default;

void ReportWindow::SetFileChooser(ReportFileChooser* chooser) {
    // A null chooser restores the window's own chooser, so chooser_ is never null.
    chooser_ = chooser ? chooser : ownChooser_.get();
}

void ReportWindow::BuildMenus() {
    QMenuBar* bar = menuBar();
    // Adds a menu item that opens a report target through OpenCommand, which asks about unsaved
    // changes first.
    const auto command = [this](QMenu* menu, const QString& text, ReportCommand which) {
        menu->addAction(text, this, [this, which] { OpenCommand(which); });
    };
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("&Open..."), QKeySequence::Open, this, [this] { OpenFileCommand(); });
    file->addAction(QStringLiteral("&Save"), QKeySequence::Save, this, [this] { Save(); });
    file->addAction(QStringLiteral("Save &As..."), QKeySequence::SaveAs, this, [this] { SaveAs(); });
    file->addSeparator();
    command(file, QStringLiteral("&Peak Area Database"), ReportCommand::PeakAreaDatabase);
    command(file, QStringLiteral("Activity &Database"), ReportCommand::ActivityDatabase);
    file->addAction(QStringLiteral("&Spreadsheet"), this, [this] { SpreadsheetCommand(); });
    file->addAction(QStringLiteral("E&xplorer"), this, [this] { ExplorerCommand(); });
    file->addSeparator();
    file->addAction(QStringLiteral("De&lete File"), this, [this] { DeleteFileCommand(); });
    file->addSeparator();
    // Exit goes through closeEvent, so unsaved changes are asked about there.
    file->addAction(QStringLiteral("E&xit"), QKeySequence::Close, this, &QWidget::close);

    QMenu* reports = bar->addMenu(QStringLiteral("&Reports"));
    command(reports, QStringLiteral("&Main Report"), ReportCommand::MainReport);
    command(reports, QStringLiteral("&Header"), ReportCommand::HeaderReport);
    command(reports, QStringLiteral("&Peak Fit"), ReportCommand::PeakFitReport);
    command(reports, QStringLiteral("&Activity"), ReportCommand::ActivityReport);
    command(reports, QStringLiteral("&Diag Report"), ReportCommand::DiagnosticReport);
    reports->addSeparator();
    command(reports, QStringLiteral("E&nergy Calibration"), ReportCommand::EnergyCalibrationReport);
    command(reports, QStringLiteral("&Shape Calibration"), ReportCommand::ShapeCalibrationReport);
    command(reports, QStringLiteral("&Efficiency Calibration"), ReportCommand::EfficiencyCalibrationReport);
    command(reports, QStringLiteral("A&uto Re-Calibration"), ReportCommand::AutoRecalibrationReport);

    QMenu* templates = bar->addMenu(QStringLiteral("&Templates"));
    command(templates, QStringLiteral("&Main Report"), ReportCommand::MainReportTemplate);
    command(templates, QStringLiteral("&Header Template"), ReportCommand::HeaderTemplate);
    command(templates, QStringLiteral("&Database"), ReportCommand::DatabaseTemplate);
    command(templates, QStringLiteral("&Peak Report Template"), ReportCommand::PeakReportTemplate);
    command(templates, QStringLiteral("&Activity Report Template"), ReportCommand::ActivityReportTemplate);
    command(templates, QStringLiteral("Analysis Pa&rameters Template"), ReportCommand::AnalysisParamsTemplate);

    QMenu* print = bar->addMenu(QStringLiteral("&Print"));
    print->addAction(QStringLiteral("Print Pre&view..."), this, [this] { PrintPreviewCommand(); });
    print->addAction(QStringLiteral("&Print..."), QKeySequence::Print, this, [this] { PrintCommand(); });
    print->addAction(QStringLiteral("Page &Margins..."), this, [this] { MarginsCommand(); });

    QMenu* search = bar->addMenu(QStringLiteral("&Search"));
    search->addAction(QStringLiteral("&Find..."), QKeySequence::Find, this,
                      [this] { findDialog()->ShowFor(false); });
    search->addAction(QStringLiteral("Find and &Replace..."), QKeySequence::Replace, this,
                      [this] { findDialog()->ShowFor(true); });
    search->addAction(QStringLiteral("Find &Next"), QKeySequence::FindNext, this, [this] {
        FindReplaceDialog* dialog = findDialog();
        // Find Next uses whatever text and options the dialogue holds, creating it hidden if it
        // has never been shown.
        FindNext(dialog->findField()->text(), dialog->Options());
    });

    QMenu* fonts = bar->addMenu(QStringLiteral("F&onts"));
    fonts->addAction(QStringLiteral("&Select..."), this, [this] {
        bool ok = false;
        // With Fixed ticked, the font dialogue lists only monospaced fonts.
        const QFontDialog::FontDialogOptions options =
            fixedAction_->isChecked() ? QFontDialog::MonospacedFonts : QFontDialog::FontDialogOptions();
        const QFont font = QFontDialog::getFont(&ok, editor_->font(), this, QStringLiteral("Select Font"), options);
        if (!ok) return;
        ws_.params.reportFontFace.set(ToCore(font.family()));
        // pointSize() is -1 for a font sized in pixels, and such a font is stored as 10 points.
        ws_.params.reportFontSize = static_cast<std::int16_t>(font.pointSize() > 0 ? font.pointSize() : 10);
        ApplyFont();
    });
    fixedAction_ = fonts->addAction(QStringLiteral("&Fixed"));
    fixedAction_->setCheckable(true);
    connect(fixedAction_, &QAction::toggled, this, &ReportWindow::SetFixedPitch);
    wrapAction_ = fonts->addAction(QStringLiteral("&Word Wrap"));
    wrapAction_->setCheckable(true);
    connect(wrapAction_, &QAction::toggled, this, &ReportWindow::SetWordWrap);
}

FindReplaceDialog* ReportWindow::findDialog() {
    // The dialogue is created on first use and its signals are connected once, here.
    if (!find_) {
        find_ = new FindReplaceDialog(this);
        connect(find_, &FindReplaceDialog::findRequested, this,
                [this](const QString& what, const SearchOptions& options) { FindNext(what, options); });
        connect(find_, &FindReplaceDialog::replaceRequested, this,
                [this](const QString& what, const QString& with, const SearchOptions& options) {
                    ReplaceSelection(what, with, options);
                });
        connect(find_, &FindReplaceDialog::replaceAllRequested, this,
                [this](const QString& what, const QString& with, const SearchOptions& options) {
                    ReplaceAll(what, with, options);
                });
    }
    return find_;
}

void ReportWindow::SetWordWrap(bool on) {
    editor_->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    rendered_->setLineWrapMode(on ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    // The stored choices are read, one field is changed and they are written back, so the other
    // choice is kept.
    ReportViewChoices choices = ViewChoicesFromParameters(ws_.params);
    choices.wordWrap = on;
    StoreViewChoices(ws_.params, choices);
}

void ReportWindow::SetFixedPitch(bool on) {
    ReportViewChoices choices = ViewChoicesFromParameters(ws_.params);
    choices.fixedPitch = on;
    StoreViewChoices(ws_.params, choices);
    ApplyFont();
}

void ReportWindow::ApplyFont() {
    // Reports are laid out in columns: the system's monospace font unless the
    // user chose another.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const std::string face = ws_.params.reportFontFace.str();
    if (!face.empty()) font.setFamily(FromCore(face));
    // A stored size of 0 or less keeps the system font's own size.
    if (ws_.params.reportFontSize > 0) font.setPointSize(ws_.params.reportFontSize);
    // The TypeWriter hint steers font matching toward monospaced faces when Fixed is ticked.
    if (fixedAction_->isChecked()) font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(fixedAction_->isChecked());
    editor_->setFont(font);
}

bool ReportWindow::ConfirmLeaving() {
    // Nothing can be lost when no file is shown or the text is unchanged. Yes proceeds only if the
    // save succeeds, No proceeds without saving, and any other answer cancels.
    if (path_.empty() || !editor_->document()->isModified()) return true;
    switch (AskUpdateFile(ws_.prompt, path_.filename().string())) {
        case kAnswerYes: return Save();
        case kAnswerNo: return true;
        default: return false;
    }
}

bool ReportWindow::OpenCommand(ReportCommand command) {
    if (!ConfirmLeaving()) return false;
    // A command with no target does nothing and returns false.
    const std::optional<ReportTarget> target = ReportTargetFor(ws_, command);
    return target && Load(*target);
}

bool ReportWindow::OpenTarget(const ReportTarget& target) { return ConfirmLeaving() && Load(target); }

bool ReportWindow::Load(const ReportTarget& target) {
    std::optional<LoadedReport> loaded = LoadReportFile(ws_, target.path);
    if (!loaded) return false;
    // A file too big for the editor is handed to an external editor and the window keeps its
    // current text.
    if (!FitsInEditor(loaded->bytes)) {
        OpenInExternalEditor(loaded->path);
        return false;
    }
    ShowLoaded(std::move(*loaded), FromCore(target.title));
    return true;
}

bool ReportWindow::OpenFileCommand() {
    if (!ConfirmLeaving()) return false;
    const QString dir = FromCore(ws_.workingDir.string());
    const std::string name = path_.filename().string();
    // The dialogue starts in the working directory with the current file's name and a filter
    // chosen from that name.
    const std::optional<ChosenFile> chosen = chooser_->ChooseOpen(this, dir, FromCore(name), OpenFilterFor(name));
    if (!chosen) return false;
    const fs::path path = ToCore(chosen->path);
    return Load(FileTarget(path, path.filename().string()));
}

void ReportWindow::ShowLoaded(LoadedReport loaded, const QString& title) {
    const ReportText text = DecodeReportText(loaded.bytes);
    path_ = loaded.path;
    rtf_ = loaded.rtf;
    // The line ending read from the file is remembered so that EditorBytes writes the same kind
    // back.
    lineEnd_ = text.lineEnd;
    stamp_ = loaded.stamp;
    editor_->setPlainText(FromCore(text.text));
    // Newly loaded text counts as unmodified, so ConfirmLeaving will not ask about it.
    editor_->document()->setModified(false);
    const int renderedTab = tabs_->indexOf(rendered_);
    // The rendered tab is added in front for RTF and removed for plain text, each only when its
    // presence has to change.
    if (rtf_ && renderedTab < 0) tabs_->insertTab(0, rendered_, QStringLiteral("Report"));
    if (!rtf_ && renderedTab >= 0) tabs_->removeTab(renderedTab);
    tabs_->setTabText(tabs_->indexOf(editor_), rtf_ ? QStringLiteral("RTF source") : QStringLiteral("Text"));
    // RenderRtf reads the file at path_, so it must come after path_ is assigned above.
    if (rtf_) RenderRtf();
    tabs_->setCurrentWidget(rtf_ ? static_cast<QWidget*>(rendered_) : editor_);
    setWindowTitle(title);
    show();
    raise();
    activateWindow();
}

void ReportWindow::RenderRtf() {
    // RTF is shown through unrtf's HTML; Qt has no RTF reader of its own.
    QProcess unrtf;
    unrtf.start(QStringLiteral("unrtf"), {QStringLiteral("--html"), FromCore(path_.string())});
    // Waits up to 15 seconds. A timeout, a failed start, a crash or a non-zero exit code all lead
    // to the message below.
    const bool done = unrtf.waitForFinished(15000) && unrtf.exitStatus() == QProcess::NormalExit &&
                      unrtf.exitCode() == 0;
    if (done) {
        rendered_->setHtml(QString::fromUtf8(unrtf.readAllStandardOutput()));
        return;
    }
    // Stops the process if it is still running after the timeout.
    unrtf.kill();
    rendered_->setPlainText(QStringLiteral("The RTF report could not be shown (unrtf: %1); "
                                           "its source is under \"RTF source\".")
                                .arg(unrtf.errorString()));
}

std::string ReportWindow::EditorText() const { return RawText(editor_->document()); }
std::string ReportWindow::RenderedText() const { return RawText(rendered_->document()); }

// The editor text is encoded again with the line ending read from the file.
std::string ReportWindow::EditorBytes() const { return EncodeReportText(EditorText(), lineEnd_); }

bool ReportWindow::Save() {
    // A window with no file saves through Save As.
    if (path_.empty()) return SaveAs();
    // The stamp recorded at load or at the last write is given to ConfirmSaveOverChanges, which
    // can stop the save.
    if (!ConfirmSaveOverChanges(ws_.prompt, path_, stamp_)) return false;
    return WriteAndAdopt(path_, EditorBytes(), rtf_, windowTitle());
}

bool ReportWindow::SaveAs() {
    // The dialogue starts in the current file's folder, or in the working directory when no file
    // is shown.
    const QString dir = FromCore((path_.empty() ? ws_.workingDir : path_.parent_path()).string());
    const std::string name = path_.filename().string();
    // Loops until a file is written or the chooser is cancelled. Declining an overwrite, or
    // choosing the RTF's own path for its plain text, asks again.
    for (;;) {
        const std::optional<ChosenFile> chosen =
            chooser_->ChooseSave(this, dir, FromCore(name), SaveFilterFor(name, rtf_));
        if (!chosen) return false;
        const fs::path path = NameWithFilterExtension(ToCore(chosen->path), chosen->filter);
        if (!ConfirmOverwrite(ws_.prompt, path)) continue;
        // There are three cases. Text to RTF converts the editor text, RTF to text writes the
        // rendered text with CRLF endings, and any other save writes the editor bytes unchanged.
        const bool rtf = RtfAfterSaveFilter(chosen->filter, rtf_);
        std::string bytes;
        if (rtf && !rtf_) {
            bytes = PlainTextToRtf(EditorText());
        } else if (!rtf && rtf_) {
            // The rendered text becomes a plain file of its own; the RTF it
            // came from is never replaced by it.
            std::error_code same;
            // The error_code form of equivalent does not throw; on an error, such as the new file
            // not existing yet, it returns false and the save goes on.
            if (fs::equivalent(path, path_, same)) {
                ws_.prompt.Tell("The RTF file " + path.filename().string() +
                                " cannot be replaced by its plain text: choose another name");
                continue;
            }
            bytes = EncodeReportText(RenderedText(), LineEnd::CrLf);
        } else {
            bytes = EditorBytes();
        }
        return WriteAndAdopt(path, bytes, rtf,
                             QStringLiteral("Report Editing Window:- ") + Name(path));
    }
}

bool ReportWindow::WriteAndAdopt(const fs::path& path, const std::string& bytes, bool rtf,
                                 const QString& title) {
    if (!WriteReportFile(ws_.prompt, path, bytes)) return false;
    // converted is computed before rtf_ changes. When the format changes, the written bytes are
    // reloaded so the tabs and the text match the new format.
    const bool converted = rtf != rtf_;
    path_ = path;
    rtf_ = rtf;
    // stamp_ is taken from the file just written, so later Save checks compare against this write.
    stamp_ = StampOf(path);
    if (converted) {
        // When the stamp cannot be read, a default FileStamp is passed, and ShowLoaded then stores
        // it in stamp_.
        LoadedReport written{path, bytes, rtf, stamp_.value_or(FileStamp{})};
        ShowLoaded(std::move(written), title);
    } else {
        editor_->document()->setModified(false);
        // The rendered view is refreshed from the RTF just saved.
        if (rtf_) RenderRtf();
        setWindowTitle(title);
    }
    return true;
}

void ReportWindow::closeEvent(QCloseEvent* event) {
    if (!ConfirmLeaving()) {
        event->ignore();
        return;
    }
    // The find dialogue is a window of its own, so it is hidden when this window closes.
    if (find_) find_->hide();
    event->accept();
}

bool ReportWindow::FindNext(const QString& what, const SearchOptions& options) {
    if (what.isEmpty()) return false;
    QTextCursor cursor = editor_->textCursor();
    const std::string text = EditorText();
    // A forward search starts at the selection's end and a backward one at its start, so repeated
    // Find Next steps past the current match. For example, with a match selected at 10–12, the
    // next forward search starts at 12.
    const std::size_t from = static_cast<std::size_t>(options.backwards ? cursor.selectionStart()
                                                                        : cursor.selectionEnd());
    const std::optional<std::size_t> at = FindInText(text, ToCore(what), from, options);
    if (!at) {
        ws_.prompt.Tell(NotFoundMessage(ToCore(what)), "Find");
        return false;
    }
    // Matches are found in the editor text, so the source tab is brought forward to show the
    // selection.
    if (tabs_->currentWidget() != editor_) tabs_->setCurrentWidget(editor_);
    cursor.setPosition(static_cast<int>(*at));
    cursor.setPosition(static_cast<int>(*at + static_cast<std::size_t>(what.size())), QTextCursor::KeepAnchor);
    editor_->setTextCursor(cursor);
    return true;
}

bool ReportWindow::ReplaceSelection(const QString& what, const QString& with, const SearchOptions& options) {
    QTextCursor cursor = editor_->textCursor();
    const std::string selected = ToCore(cursor.selectedText());
    // The selection is replaced only when it is exactly one match of what under the options: a
    // match at 0 that covers the full length. Either way, the next match is then selected.
    if (!what.isEmpty() && FindInText(selected, ToCore(what), 0, options) == std::size_t{0} &&
        selected.size() == static_cast<std::size_t>(what.size()))
        cursor.insertText(with);
    return FindNext(what, options);
}

long ReportWindow::ReplaceAll(const QString& what, const QString& with, const SearchOptions& options) {
    if (what.isEmpty()) return 0;
    std::string text = EditorText();
    // The matches are replaced in a copy of the text. The editor changes only when at least one
    // was replaced, but the count message is shown even for zero.
    const long count = ReplaceAllInText(text, ToCore(what), ToCore(with), options);
    if (count > 0) {
        // One edit, so one Undo takes the whole replacement back.
        QTextCursor cursor(editor_->document());
        cursor.beginEditBlock();
        cursor.select(QTextCursor::Document);
        cursor.insertText(FromCore(text));
        cursor.endEditBlock();
    }
    ws_.prompt.Tell(ReplacedMessage(count), "Replace");
    return count;
}

}  // namespace corvalites::ui
