#pragma once
// The report window's Find and Find and Replace dialogue: modeless, it asks
// the window to find, replace or replace all with the options ticked.

#include <QDialog>

#include "reports/report_window/report_search.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace corvalites::ui {

class FindReplaceDialog : public QDialog {
    Q_OBJECT

  public:
    explicit FindReplaceDialog(QWidget* parent);
    // Find only, or with the replace field and buttons.
    void ShowFor(bool replace);
    SearchOptions Options() const;
    QLineEdit* findField() const { return find_; }
    QLineEdit* replaceField() const { return replace_; }

  signals:
    void findRequested(const QString& what, const corvalites::SearchOptions& options);
    void replaceRequested(const QString& what, const QString& with,
                          const corvalites::SearchOptions& options);
    void replaceAllRequested(const QString& what, const QString& with,
                             const corvalites::SearchOptions& options);

  private:
    QLineEdit* find_;
    QLineEdit* replace_;
    QLabel* replaceLabel_;
    QCheckBox* matchCase_;
    QCheckBox* wholeWord_;
    QCheckBox* up_;
    QPushButton* replaceButton_;
    QPushButton* replaceAllButton_;
};

}  // namespace corvalites::ui
