#pragma once
// The Open and Save As choosers of the report window: a file and the filter
// picked with it (the filter decides a bare name's extension and RTF or text).
// The window uses the Qt dialogues; tests put a script in their place.

#include <QString>
#include <QWidget>
#include <optional>

namespace corvalites::ui {

struct ChosenFile {
    QString path;
    int filter = 0;  // index into kOpenFilters or kSaveFilters
};

class ReportFileChooser {
  public:
    virtual ~ReportFileChooser() = default;
    // "Open Text File" and "Save Text File", starting in `dir` with `name`
    // and the filter `filter` selected; nullopt when cancelled.
    virtual std::optional<ChosenFile> ChooseOpen(QWidget* owner, const QString& dir,
                                                 const QString& name, int filter) = 0;
    virtual std::optional<ChosenFile> ChooseSave(QWidget* owner, const QString& dir,
                                                 const QString& name, int filter) = 0;
};

// The Qt file dialogues. Save As asks its own overwrite question, so the
// dialogue's is off.
class QtReportFileChooser : public ReportFileChooser {
  public:
    std::optional<ChosenFile> ChooseOpen(QWidget* owner, const QString& dir, const QString& name,
                                         int filter) override;
    std::optional<ChosenFile> ChooseSave(QWidget* owner, const QString& dir, const QString& name,
                                         int filter) override;
};

}  // namespace corvalites::ui
