#pragma once
// The sample information dialogue ("EditSpec"): the boxes of the spectrum's
// header, its calibration stamps, the counting geometry, the detector and
// application the spectrum belongs to. The rules are the core's
// (spectrum/sample_editing.h, calibration/geometry_choice.h,
// analysis/parameters/sample_defaults_choice.h); this only moves
// texts between the boxes and those calls.

#include <QDialog>
#include <vector>

#include "calibration/density_correction.h"
#include "spectrum/sample_editing.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace corvalites {
struct Workspace;
}

namespace corvalites::ui {

class SampleInformationDialog : public QDialog {
    Q_OBJECT

  public:
    SampleInformationDialog(Workspace& ws, QWidget* parent = nullptr);

    // The boxes as they stand.
    SampleForm Form() const;
    // Fills every box from the record.
    void ShowRecord();

    // The box of a field, for the window and tests (object names as the
    // fields of SampleForm: "title", "sampleDate", ...).
    QLineEdit* Box(const char* name) const;
    QComboBox* geometryBox() const { return geometry_; }
    QString StampText(int row) const;  // 0 energy, 1 shape, 2 efficiency

    // The commands of the dialogue's controls.
    void ChooseGeometryAt(int index);
    void OpenDetectorFile();
    void ChooseDetectorAt(int index);
    void ChooseApplicationAt(int index);

    void accept() override;

  private:
    QLineEdit* AddBox(const char* name, int maxLength = 0);
    void SampleDateLeft();
    void QuantityBoxLeft(const char* name);
    void RecomputeDensityIfChanged(const DensityInputs& before);
    void ShowQuantities();
    void ShowCalibration();
    void ShowDefaultsLists();

    Workspace& ws_;
    std::vector<QLineEdit*> boxes_;
    QComboBox* geometry_;
    QComboBox* detector_;
    QComboBox* application_;
    QLineEdit* prefix_;
    QLabel* stamps_[3][2];
    bool showing_ = false;  // boxes are being filled from the record
};

// The EditSpec dialogue on the current spectrum. Returns 1 when OK applied
// the boxes, 0 when cancelled.
int EditSampleInformation(Workspace& ws, QWidget* parent);

}  // namespace corvalites::ui
