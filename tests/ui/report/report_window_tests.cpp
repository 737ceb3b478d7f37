// The report window driven as an analyst drives it, on a copy of the example
// working directory: a report and a template opened, edited, saved and
// opened again; find and replace; RTF reports from our own report writer;
// the modified question; printing; the spreadsheet command.

#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QtTest>
#include <deque>
#include <filesystem>
#include <fstream>

#include "analysis/full_analysis.h"
#include "analysis/parameters/defaults_load.h"
#include "analysis/spectrum_open.h"
#include "platform/file_io.h"
#include "reports/main_report.h"
#include "reports/report_window/report_naming.h"
#include "screenshot.h"
#include "support/shell_fixture.h"
#include "ui/core_text.h"
#include "ui/report/find_replace_dialog.h"
#include "ui/report/report_file_chooser.h"
#include "ui/report/report_window.h"
#include "workspace/workspace.h"

using namespace corvalites;
namespace fs = std::filesystem;

namespace {

// The example working directory with its defaults and the soil spectrum open.
struct SoilDirectory : testing::ShellFixture {
    SoilDirectory() {
        fs::copy(fs::path(CORVALITES_SOURCE_DIR) / "examples", dir.path(),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        ws.programDir = dir.path();
        if (LoadDefaults(ws, 0) != 1) return;
        ws.currentSpectraDir = dir.path();
        ws.spectrum.format = kFormatNative;
        ws.spectrum.fileName = "SOIL0001.dat";
        opened = OpenSpectrum(ws, false) == 1;
        prompt.Clear();
    }
    fs::path Path(const std::string& name) const { return dir.path() / name; }
    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }
    std::string Read(const std::string& name) const { return testing::ReadText(Path(name)); }
    bool opened = false;
};

// Save As answered from a queue, as the user picks names and filters.
struct ScriptedChooser : ui::ReportFileChooser {
    std::deque<ui::ChosenFile> answers;
    std::vector<int> offeredFilters;
    std::optional<ui::ChosenFile> Next(int filter) {
        offeredFilters.push_back(filter);
        if (answers.empty()) return std::nullopt;
        ui::ChosenFile next = answers.front();
        answers.pop_front();
        return next;
    }
    std::optional<ui::ChosenFile> ChooseOpen(QWidget*, const QString&, const QString&, int filter) override {
        return Next(filter);
    }
    std::optional<ui::ChosenFile> ChooseSave(QWidget*, const QString&, const QString&, int filter) override {
        return Next(filter);
    }
};

void TypeAtEnd(QPlainTextEdit* editor, const QString& text) {
    QTextCursor cursor = editor->textCursor();
    cursor.movePosition(QTextCursor::End);
    editor->setTextCursor(cursor);
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0) QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClicks(editor, lines[i]);
    }
}

QString Q(const fs::path& path) { return QString::fromStdString(path.string()); }

}  // namespace

class ReportWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void OpensEditsSavesAndReopensTheMainReport() {
        SoilDirectory d;
        QVERIFY(d.opened);
        QCOMPARE(FullAnalysis(d.ws), 1);
        const std::string written = d.Read("Main Report.txt");
        QVERIFY(written.find("\r\n") != std::string::npos);

        ui::ReportWindow window(d.ws);
        QVERIFY(window.OpenCommand(ReportCommand::MainReport));
        QCOMPARE(window.windowTitle(), QStringLiteral("Main Report"));
        QVERIFY(!window.isRtf());
        QVERIFY(window.editor()->toPlainText().contains(QStringLiteral("SOIL0001.dat")));
        // Shown unchanged, it saves back byte for byte.
        QCOMPARE(window.EditorBytes(), written);
        QVERIFY(testing::SaveScreenshot(&window, QStringLiteral("report-window-main-report")));

        TypeAtEnd(window.editor(), QStringLiteral("Checked by J. Smith\xa0(QA)"));
        QVERIFY(window.editor()->document()->isModified());
        QVERIFY(window.Save());
        QVERIFY(!window.editor()->document()->isModified());
        // The line end and the no-break space (Latin-1 0xA0) are kept.
        QCOMPARE(d.Read("Main Report.txt"), written + "Checked by J. Smith\xa0(QA)");

        // Another report, then the main report again: the edit is there.
        QVERIFY(window.OpenCommand(ReportCommand::PeakFitReport));
        QCOMPARE(window.windowTitle(), QStringLiteral("Peak fitting Report"));
        QVERIFY(window.OpenCommand(ReportCommand::MainReport));
        QVERIFY(window.EditorBytes().ends_with("Checked by J. Smith\xa0(QA)"));
        QVERIFY(d.prompt.prompts().empty());
    }

    void EditsATemplateAndSavesItUnderANewName() {
        SoilDirectory d;
        QVERIFY(d.opened);
        ScriptedChooser chooser;
        ui::ReportWindow window(d.ws);
        window.SetFileChooser(&chooser);
        QVERIFY(window.OpenCommand(ReportCommand::MainReportTemplate));
        QCOMPARE(window.windowTitle(), QStringLiteral("Report template file:- report.tpl"));
        const std::string original = d.Read("report.tpl");

        TypeAtEnd(window.editor(), QStringLiteral("\nReviewed   : ?DNOW"));
        // A bare name takes the chosen filter's extension; the existing
        // copy asks first, and No returns to the chooser.
        d.Write("lab.tpl", "old");
        chooser.answers = {{Q(d.Path("lab")), kSaveDatabaseTemplate}, {Q(d.Path("lab2")), kSaveDatabaseTemplate}};
        d.prompt.Queue(kAnswerNo);
        QVERIFY(window.SaveAs());
        QCOMPARE(chooser.offeredFilters.front(), int(kSaveDatabaseTemplate));  // from ".tpl"
        QVERIFY(d.prompt.Saw("Overwrite file " + d.Path("lab.tpl").string() + " ?"));
        QCOMPARE(d.Read("lab.tpl"), std::string("old"));
        QCOMPARE(window.windowTitle(), QStringLiteral("Report Editing Window:- lab2.tpl"));
        QCOMPARE(window.currentPath(), d.Path("lab2.tpl"));
        // Typed after the final line end: a new line, the file's line ends.
        QVERIFY(original.ends_with("\r\n"));
        QCOMPARE(d.Read("lab2.tpl"), original + "\r\nReviewed   : ?DNOW");
        QCOMPARE(d.Read("report.tpl"), original);

        // The saved template makes the report.
        d.ws.params.ReportTemplate.set("lab2.tpl");
        QCOMPARE(WriteMainReport(d.ws), 1);
        QVERIFY(d.Read("Main Report.txt").find("Reviewed   : ") != std::string::npos);
    }

    void FindsAndReplaces() {
        SoilDirectory d;
        d.Write("Activity Report.txt", "Cs-137  12.5\r\nCo-60m  1.0\r\nco-60   2.0\r\nK-40   310\r\n");
        ui::ReportWindow window(d.ws);
        window.show();
        QVERIFY(window.OpenCommand(ReportCommand::ActivityReport));

        ui::FindReplaceDialog* dialog = window.findDialog();
        dialog->ShowFor(true);
        dialog->findField()->setText(QStringLiteral("co-60"));
        dialog->replaceField()->setText(QStringLiteral("Co-57"));
        QVERIFY(window.FindNext(QStringLiteral("co-60"), {}));
        QCOMPARE(window.editor()->textCursor().selectedText(), QStringLiteral("Co-60"));
        // A composed picture of the window and its dialogue, as the user sees them.
        QImage shot = window.grab().toImage();
        {
            QPainter painter(&shot);
            const QImage box = dialog->grab().toImage();
            painter.drawImage(shot.width() - box.width() - 20, 60, box);
        }
        QVERIFY(shot.save(QStringLiteral(CORVALITES_SCREENSHOTS "/report-window-find.png")));

        QVERIFY(!window.FindNext(QStringLiteral("Am-241"), {}));
        QVERIFY(d.prompt.Saw("'Am-241' was not found"));

        QCOMPARE(window.ReplaceAll(QStringLiteral("co-60"), QStringLiteral("Co-57"), {.wholeWord = true}), 1L);
        QVERIFY(d.prompt.Saw("Replaced 1 occurances"));
        QCOMPARE(window.EditorBytes(), std::string("Cs-137  12.5\r\nCo-60m  1.0\r\nCo-57   2.0\r\nK-40   310\r\n"));
        // A replacement holding the searched text ends.
        QCOMPARE(window.ReplaceAll(QStringLiteral("0"), QStringLiteral("00"), {}), 5L);
        window.editor()->undo();
        QCOMPARE(window.EditorBytes(), std::string("Cs-137  12.5\r\nCo-60m  1.0\r\nCo-57   2.0\r\nK-40   310\r\n"));
        QCOMPARE(window.ReplaceAll(QString(), QStringLiteral("x"), {}), 0L);
    }

    void ShowsAnRtfReportFromOurWriterAndConvertsOnSaveAs() {
        SoilDirectory d;
        QVERIFY(d.opened);
        // An RTF template: the report writer expands its keywords into RTF
        // (?SPCF fills 32 columns, left blank before the next control word).
        d.Write("rtf.rtp", "{\\rtf1\\ansi{\\fonttbl{\\f0\\fmodern Courier New;}}\\f0\\fs20\r\n"
                           "\\b Spectrum ?SPCF" + std::string(32, ' ') + "\\b0\\par\r\n"
                           "Detector ?DETN \\par\r\n}\r\n");
        d.ws.params.ReportTemplate.set("rtf.rtp");
        QCOMPARE(WriteMainReport(d.ws), 1);
        const std::string rtf = d.Read("Main Report.txt");
        QVERIFY(IsRtfText(rtf));

        ScriptedChooser chooser;
        ui::ReportWindow window(d.ws);
        window.SetFileChooser(&chooser);
        QVERIFY(window.OpenCommand(ReportCommand::MainReport));
        QVERIFY(window.isRtf());
        // Rendered (through unrtf), with the source kept apart for editing.
        QVERIFY(window.rendered()->toPlainText().contains(
            QRegularExpression(QStringLiteral("Spectrum SOIL0001.dat\\s*\\n\\s*Detector +1"))));
        QVERIFY(window.rendered()->isReadOnly());
        QVERIFY(window.editor()->toPlainText().startsWith(QStringLiteral("{\\rtf1")));
        QCOMPARE(window.EditorBytes(), rtf);
        QVERIFY(testing::SaveScreenshot(&window, QStringLiteral("report-window-rtf-report")));

        // The text template filter over the RTF file itself is refused...
        chooser.answers = {{Q(d.Path("Main Report.txt")), kSaveTemplateText},
                           {Q(d.Path("plain")), kSaveTemplateText}};
        d.prompt.Queue(kAnswerYes);  // overwrite: yes, but the conversion still may not
        QVERIFY(window.SaveAs());
        QCOMPARE(d.Read("Main Report.txt"), rtf);
        // ...and writes the rendered text to a file of its own.
        const std::string plain = d.Read("plain.rtp");
        QVERIFY(!IsRtfText(plain));
        QVERIFY(plain.find("Spectrum SOIL0001.dat") != std::string::npos);
        QVERIFY(!window.isRtf());

        // A plain document saved with the RTF template filter is RTF that
        // unrtf reads back to the same lines.
        chooser.answers = {{Q(d.Path("back")), kSaveTemplateRtf}};
        QVERIFY(window.SaveAs());
        QVERIFY(window.isRtf());
        const std::string back = d.Read("back.rtp");
        QVERIFY(IsRtfText(back));
        QProcess unrtf;
        unrtf.start(QStringLiteral("unrtf"), {QStringLiteral("--text"), Q(d.Path("back.rtp"))});
        QVERIFY(unrtf.waitForFinished(15000));
        QCOMPARE(unrtf.exitCode(), 0);
        QVERIFY(unrtf.readAllStandardOutput().contains("Spectrum SOIL0001.dat"));
    }

    void AsksAboutChangesBeforeClosingOrReplacing() {
        SoilDirectory d;
        d.Write("Diagnostic Report.txt", "line 1\r\n");
        ui::ReportWindow window(d.ws);
        QVERIFY(window.OpenCommand(ReportCommand::DiagnosticReport));
        TypeAtEnd(window.editor(), QStringLiteral("edited"));

        d.prompt.Queue(kAnswerCancel);
        QVERIFY(!window.close());
        QVERIFY(window.isVisible());
        QVERIFY(d.prompt.Saw("Update the file:-Diagnostic Report.txt ?"));
        QCOMPARE(d.prompt.prompts().back().caption, std::string("This file has been modified."));

        // Cancel before another file keeps this one.
        d.prompt.Queue(kAnswerCancel);
        QVERIFY(!window.OpenCommand(ReportCommand::MainReport));
        QCOMPARE(window.windowTitle(), QStringLiteral("Diagnostic Report"));

        // Changed on disk meanwhile (an analysis rewrote it): Yes to the
        // modified question, then No to saving over the new file.
        d.Write("Diagnostic Report.txt", "rewritten by the analysis\r\n");
        d.prompt.Queue(kAnswerYes);
        d.prompt.Queue(kAnswerNo);
        QVERIFY(!window.close());
        QCOMPARE(d.Read("Diagnostic Report.txt"), std::string("rewritten by the analysis\r\n"));

        // No discards the edit, asked once, and the next file is shown.
        d.Write("Header Report.txt", "header\r\n");
        const std::size_t asked = d.prompt.prompts().size();
        d.prompt.Queue(kAnswerNo);
        QVERIFY(window.OpenCommand(ReportCommand::HeaderReport));
        QCOMPARE(d.prompt.prompts().size(), asked + 1);
        QCOMPARE(window.windowTitle(), QStringLiteral("Header Report"));
        QCOMPARE(d.Read("Diagnostic Report.txt"), std::string("rewritten by the analysis\r\n"));
        QVERIFY(window.close());
        QCOMPARE(d.prompt.prompts().size(), asked + 1);
    }

    void PrintsPagesWithTheMarginsAndNewPageMarkers() {
        SoilDirectory d;
        d.Write("Header Report.txt", "Header line\r\nnew_page\r\nSecond page\r\n");
        d.ws.params.printMargins = {25, 10};
        ui::ReportWindow window(d.ws);
        QVERIFY(window.OpenCommand(ReportCommand::HeaderReport));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(Q(d.Path("header.pdf")));
        window.PrintTo(&printer);
        const QMarginsF margins = printer.pageLayout().margins(QPageLayout::Millimeter);
        QCOMPARE(qRound(margins.left()), 25);
        QCOMPARE(qRound(margins.top()), 10);
        const QString pdf = QString::fromLatin1(QByteArray::fromStdString(d.Read("header.pdf")));
        QCOMPARE(pdf.count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))), 2);
        QVERIFY(d.prompt.prompts().empty());
    }

    void HandsTheDatabaseToTheSpreadsheetSetting() {
        SoilDirectory d;
        d.ws.params.DatabaseName.set("lab results");
        d.Write("lab results.CSV", "Date,Cs-137\r\n");
        // A stand-in spreadsheet that records its arguments, one a line.
        d.Write("sheet.sh", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n");
        fs::permissions(d.Path("sheet.sh"), fs::perms::owner_all);
        ui::ReportWindow window(d.ws);
        window.SetHelperPrograms({.spreadsheet = "'" + d.Path("sheet.sh").string() + "' --calc"});
        window.SpreadsheetCommand();
        QTRY_VERIFY(fs::exists(d.Path("sheet.sh.args")));
        QTRY_COMPARE(d.Read("sheet.sh.args"), "--calc\n" + d.Path("lab results.CSV").string() + "\n");

        window.SetHelperPrograms({.spreadsheet = "/nonexistent/calc"});
        window.SpreadsheetCommand();
        QVERIFY(d.prompt.Saw("Could not run:-/nonexistent/calc"));

        d.ws.params.AccessDatabase = 1;
        d.prompt.Clear();
        window.SpreadsheetCommand();
        QVERIFY(d.prompt.Saw("Cannot edit an Access database file"));
    }

  private:
    static bool IsRtfText(const std::string& bytes) { return bytes.rfind("{\\rtf", 0) == 0; }
};

QTEST_MAIN(ReportWindowTest)
#include "report_window_tests.moc"
