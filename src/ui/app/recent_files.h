#pragma once
// The spectra opened last, newest first, kept in the user's settings.

#include <QStringList>

namespace corvalites::ui {

class RecentFiles {
  public:
    static constexpr int kKept = 8;
    QStringList Load() const;
    // Puts `path` first (once) and keeps the newest kKept.
    void Add(const QString& path);
};

}  // namespace corvalites::ui
