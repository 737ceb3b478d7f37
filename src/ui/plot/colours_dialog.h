#pragma once
// The Colours dialogue: picks an entry of the plot's colour table, sets its
// red, green and blue, applies the table to the plot, resets it from the
// default colour file, and reads or saves colour files. Closing after
// changes offers to save them as the default colours.

#include <QDialog>

#include "display/colour_table.h"

class QLabel;
class QListWidget;
class QSpinBox;

namespace corvalites {
struct Workspace;
struct DisplayState;
}  // namespace corvalites

namespace corvalites::ui {

class ColoursDialog : public QDialog {
    Q_OBJECT

  public:
    ColoursDialog(Workspace& ws, DisplayState& state, QWidget* parent = nullptr);

    // The commands of the dialogue's buttons, for the window and tests.
    void SelectEntry(int index);
    void SetComponents(int red, int green, int blue);
    void Apply();
    void Reset();
    void OpenFile();
    void SaveFile();

    int selectedEntry() const;
    const ColourTable& edited() const { return edited_; }
    bool modified() const { return modified_; }

    void done(int result) override;

  signals:
    // The plot's colours changed: redraw it.
    void coloursApplied();

  private:
    void ShowEntry();
    void TakeComponents();
    void ApplyTable(const ColourTable& table, bool modified);

    Workspace& ws_;
    DisplayState& state_;
    ColourTable edited_;
    bool modified_ = false;
    bool showing_ = false;  // the spin boxes are being set from the table

    QListWidget* entries_;
    QSpinBox* red_;
    QSpinBox* green_;
    QSpinBox* blue_;
    QLabel* swatch_;
};

}  // namespace corvalites::ui
