/*
 * Implements the report window's choosers with QFileDialog. Each call builds a dialogue, installs
 * the open or save filter list, preselects a filter by index and returns the chosen file with the
 * index of the filter the user left selected.
 */
#include "ui/report/report_file_chooser.h"

#include <QDir>
#include <QFileDialog>

#include "reports/report_window/report_naming.h"

namespace corvalites::ui {
namespace {

template <std::size_t N>
QStringList Filters(const std::array<const char*, N>& filters) {
    QStringList list;
    for (const char* filter : filters) list << QString::fromLatin1(filter);
    return list;
}

std::optional<ChosenFile> Run(QFileDialog& dialog, const QStringList& filters, int filter) {
    dialog.setNameFilters(filters);
    // value() gives an empty string for an index out of range, so a bad index selects no filter
    // instead of failing.
    dialog.selectNameFilter(filters.value(filter));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return ChosenFile{dialog.selectedFiles().first(),
                      static_cast<int>(filters.indexOf(dialog.selectedNameFilter()))};
}

}  // namespace

std::optional<ChosenFile> QtReportFileChooser::ChooseOpen(QWidget* owner, const QString& dir,
                                                          const QString& name, int filter) {
    QFileDialog dialog(owner, QStringLiteral("Open Text File"), dir);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.selectFile(name);
    return Run(dialog, Filters(kOpenFilters), filter);
}

std::optional<ChosenFile> QtReportFileChooser::ChooseSave(QWidget* owner, const QString& dir,
                                                          const QString& name, int filter) {
    QFileDialog dialog(owner, QStringLiteral("Save Text File"), dir);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.selectFile(name);
    return Run(dialog, Filters(kSaveFilters), filter);
}

}  // namespace corvalites::ui
