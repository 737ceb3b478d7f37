#pragma once
// The core's file choosers as Qt file dialogues.

#include <QPointer>
#include <QWidget>

#include "platform/file_dialogs.h"

namespace corvalites::ui {

class QtFileDialogs : public FileDialogs {
  public:
    void SetOwner(QWidget* owner) { owner_ = owner; }
    std::optional<std::filesystem::path> ChooseSaveFile(const std::string& title,
                                                        const std::string& filter,
                                                        const std::filesystem::path& startDir,
                                                        const std::string& suggestedName) override;
    std::optional<std::filesystem::path> ChooseOpenFile(const std::string& title,
                                                        const std::string& filter,
                                                        const std::filesystem::path& startDir,
                                                        const std::string& initialName) override;

  private:
    QPointer<QWidget> owner_;
};

// A filter as the core words it ("Libraries (*.lib)", several joined by
// "|" or "+") in Qt's form, with "All files (*)" last.
QString QtFilter(const std::string& filter);

}  // namespace corvalites::ui
