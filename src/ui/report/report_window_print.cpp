// Printing and the print preview of the report window.

#include <QFontMetrics>
#include <QInputDialog>
#include <QPageLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTextBrowser>
#include <QTextDocument>

#include "reports/report_window/report_pages.h"
#include "ui/core_text.h"
#include "ui/report/report_window.h"
#include "workspace/workspace.h"

namespace corvalites::ui {

// The millimetre margins from the parameters are set before the RTF branch, so both kinds of file
// print inside them.
void ReportWindow::PrintTo(QPrinter* printer) {
    const PrintMargins margins = MarginsFromParameters(ws_.params);
    printer->setPageMargins(QMarginsF(margins.side, margins.topBottom, margins.side, margins.topBottom),
                            QPageLayout::Millimeter);
    printer->setDocName(windowTitle());
    if (rtf_) {
        // RTF prints as it is shown, laid out by Qt on the page.
        std::unique_ptr<QTextDocument> copy(rendered_->document()->clone());
        copy->print(printer);
        return;
    }
    QPainter painter;
    if (!painter.begin(printer)) {
        ws_.prompt.Tell("StartDoc failed, error:- 0\r\n");
        return;
    }
    QFont font = editor_->font();
    painter.setFont(font);
    // The font is in points: on the printer's resolution a line is its
    // line spacing in device pixels.
    const QFontMetrics metrics(painter.font(), printer);
    const QRect page = printer->pageLayout().paintRectPixels(printer->resolution());
    const int lineHeight = std::max(1, metrics.lineSpacing());
    // The page's paint height divided by the line spacing gives the lines per page, with at least
    // 2. For example, a 6000-pixel paint rect with 100-pixel lines gives 60 lines, which
    // PaginateReport uses together with the title. lineHeight is floored at 1, so the division
    // cannot be by zero.
    const int linesPerPage = std::max(2, page.height() / lineHeight);
    const std::vector<ReportPage> pages = PaginateReport(EditorText(), linesPerPage, ToCore(windowTitle()));
    for (std::size_t p = 0; p < pages.size(); ++p) {
        // The first page is already open once the painter begins, so newPage is only called
        // between pages. A failure there stops the remaining pages, but the painter is still
        // ended.
        if (p > 0 && !printer->newPage()) {
            ws_.prompt.Tell("StartPage failed");
            break;
        }
        // drawText places text on its baseline, so the first line sits one ascent below the top of
        // the paint rect.
        int y = metrics.ascent();
        for (const std::string& line : pages[p]) {
            painter.drawText(0, y, FromCore(line));
            y += lineHeight;
        }
    }
    if (!painter.end()) ws_.prompt.Tell("Could not finish printing");
}

// Nothing prints unless the dialogue is accepted.
void ReportWindow::PrintCommand() {
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted) PrintTo(&printer);
}

void ReportWindow::PrintPreviewCommand() {
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle(QStringLiteral("Print Preview"));
    // The preview calls PrintTo whenever it needs the pages drawn again, with its own printer.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, &ReportWindow::PrintTo);
    // The preview widget inside the dialogue is found by type. When it is found, the title follows
    // the current page each time the preview changes.
    if (auto* pages = preview.findChild<QPrintPreviewWidget*>()) {
        connect(pages, &QPrintPreviewWidget::previewChanged, &preview, [&preview, pages] {
            preview.setWindowTitle(QStringLiteral("Print Preview - Page %1").arg(pages->currentPage()));
        });
    }
    preview.resize(900, 1000);
    preview.exec();
}

// Both values must be given, each from 1 to 100 mm. Cancelling either dialogue leaves the
// parameters unchanged, because StoreMargins runs only after both.
void ReportWindow::MarginsCommand() {
    PrintMargins margins = MarginsFromParameters(ws_.params);
    bool ok = false;
    const int side = QInputDialog::getInt(this, QStringLiteral("Page Margins"),
                                          QStringLiteral("Side margins (mm):"), margins.side, 1, 100, 1, &ok);
    if (!ok) return;
    const int topBottom = QInputDialog::getInt(this, QStringLiteral("Page Margins"),
                                               QStringLiteral("Top and bottom margins (mm):"),
                                               margins.topBottom, 1, 100, 1, &ok);
    if (!ok) return;
    margins.side = side;
    margins.topBottom = topBottom;
    StoreMargins(ws_.params, margins);
}

}  // namespace corvalites::ui
