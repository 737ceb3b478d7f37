/*
 * Turns the core's file-chooser requests into Qt's standard open and save dialogues. QtFilter
 * rewrites the core's filter text into Qt's ";;"-separated form, and both choosers start the
 * dialogue at the start directory joined with the given name, centred on the owner window when one
 * is set. Qt gives an empty string for a cancelled dialogue, which both choosers report as
 * nullopt.
 */
#include "ui/app/qt_file_dialogs.h"

#include <QFileDialog>
#include <QRegularExpression>
#include <QStringList>

namespace corvalites::ui {
namespace fs = std::filesystem;

QString QtFilter(const std::string& filter) {
    QStringList entries;
    // Splitting on both "|" and "+" means "Libraries (*.lib)|*.lib" gives two parts, and only the
    // first is kept because the second has no "(".
    for (const QString& part : QString::fromStdString(filter).split(QRegularExpression("[|+]"))) {
        // Pattern-only entries ("*.dat") follow their named entry in the
        // Windows form; Qt names carry the pattern already.
        if (part.trimmed().isEmpty() || !part.contains('(')) continue;
        entries << part.trimmed();
    }
    // Added whatever survived above, so even a filter with no named entries still offers a choice.
    entries << QStringLiteral("All files (*)");
    return entries.join(QStringLiteral(";;"));
}

std::optional<fs::path> QtFileDialogs::ChooseSaveFile(const std::string& title,
                                                      const std::string& filter,
                                                      const fs::path& startDir,
                                                      const std::string& suggestedName) {
    // The suggested name is joined to the directory so the dialogue opens there with the name
    // already filled in.
    const QString start = QString::fromStdString((startDir / suggestedName).string());
    const QString chosen = QFileDialog::getSaveFileName(owner_, QString::fromStdString(title),
                                                        start, QtFilter(filter));
    if (chosen.isEmpty()) return std::nullopt;
    return fs::path(chosen.toStdString());
}

std::optional<fs::path> QtFileDialogs::ChooseOpenFile(const std::string& title,
                                                      const std::string& filter,
                                                      const fs::path& startDir,
                                                      const std::string& initialName) {
    const QString start = QString::fromStdString((startDir / initialName).string());
    const QString chosen = QFileDialog::getOpenFileName(owner_, QString::fromStdString(title),
                                                        start, QtFilter(filter));
    if (chosen.isEmpty()) return std::nullopt;
    return fs::path(chosen.toStdString());
}

}  // namespace corvalites::ui
