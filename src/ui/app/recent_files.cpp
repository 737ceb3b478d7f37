/*
 * Keeps the recently opened spectra as a string list under one settings key, read fresh and
 * rewritten whole on each Add.
 */
#include "ui/app/recent_files.h"

#include <QSettings>

namespace corvalites::ui {
namespace {
const QString kKey = QStringLiteral("recentSpectra");
}

QStringList RecentFiles::Load() const { return QSettings().value(kKey).toStringList(); }

void RecentFiles::Add(const QString& path) {
    QStringList list = Load();
    list.removeAll(path);
    list.prepend(path);
    while (list.size() > kKept) list.removeLast();
    QSettings().setValue(kKey, list);
}

}  // namespace corvalites::ui
