/*
 * Fills a fixed-pitch list with the lines that PossibleNuclideLines returns for a cursor channel.
 * ShowAt clears the list and refills it on each call, and lines reads the current rows back as
 * plain strings.
 */
#include "ui/plot/possible_nuclides_panel.h"

#include <QFontDatabase>
#include <QListWidget>
#include <QVBoxLayout>

#include "display/plot_texts.h"
#include "ui/plot/plot_painter.h"

namespace corvalites::ui {

PossibleNuclidesPanel::PossibleNuclidesPanel(const Workspace& ws, QWidget* parent)
    : QWidget(parent), ws_(ws), list_(new QListWidget(this)) {
    // The lines are laid out in columns of fixed width.
    list_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The rows only inform, so clicking them selects nothing.
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    auto* layout = new QVBoxLayout(this);
    // Zero margins let the list fill its dock from edge to edge.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list_);
}

void PossibleNuclidesPanel::ShowAt(int cursorChannel) {
    list_->clear();
    for (const std::string& line : PossibleNuclideLines(ws_, cursorChannel)) list_->addItem(FromCore(line));
}

QStringList PossibleNuclidesPanel::lines() const {
    QStringList out;
    for (int i = 0; i < list_->count(); ++i) out << list_->item(i)->text();
    return out;
}

}  // namespace corvalites::ui
