#pragma once
// Opening a detector calibration file, and the "Edit Detector file"
// dialogue over the rules of calibration/detector_file_edit.h.

#include <QDialog>

#include "calibration/detector_file_edit.h"

class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace corvalites {
struct Workspace;
}

namespace corvalites::ui {

class DetectorFileDialog : public QDialog {
    Q_OBJECT

  public:
    DetectorFileDialog(Workspace& ws, DetectorFileEdit edit, QWidget* parent = nullptr);

    const DetectorFileEdit& edit() const { return edit_; }
    QTreeWidget* rows() const { return rows_; }
    // The edit field of a row field ("description", "backgroundFile",
    // "sampleSize", "units", "geometry").
    QLineEdit* Field(const char* name) const;
    // True once the file was written or a geometry deleted.
    bool fileChanged() const { return fileChanged_; }

    // The commands of the dialogue's buttons.
    void SelectRow(int row);
    void Enter();
    void Delete();
    void Update();

    void reject() override;

  private:
    void ShowRows();
    DetectorRowFields Fields() const;
    void TakeFields();

    Workspace& ws_;
    DetectorFileEdit edit_;
    bool fileChanged_ = false;
    QTreeWidget* rows_;
    QLineEdit* fields_[5];
    QPushButton* enter_;
    QPushButton* delete_;
    QPushButton* update_;
};

// The Open Detector File command: the chosen Det_nn.cal loaded for the
// parameters' DefaultGeometry. Returns 1 when loaded.
int OpenDetectorFile(Workspace& ws, QWidget* parent);

// The Edit Detector file command. Returns 1 when the file was changed.
int EditDetectorFile(Workspace& ws, QWidget* parent);

}  // namespace corvalites::ui
