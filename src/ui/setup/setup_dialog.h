#pragma once
// The set-up dialogue: the detector and application at the top, the seven
// pages of the analysis parameters below. Pages are validated when a changed
// one is left and on OK; OK (with the privilege) saves the defaults, any
// other close discards the edits by reading the defaults again.

#include <QDialog>
#include <array>
#include <functional>

#include "analysis/parameters/setup_session.h"
#include "workspace/analysis_parameters.h"

class QComboBox;
class QDialogButtonBox;
class QLineEdit;
class QTabWidget;

namespace corvalites {
struct Workspace;
}

namespace corvalites::ui {

class SetupPageWidget;

class SetupDialog : public QDialog {
    Q_OBJECT

  public:
    SetupDialog(Workspace& ws, std::function<void()> openColours, QWidget* parent = nullptr);

    // Shows a page; false when the page being left was refused and stays.
    bool SelectPage(SetupPage page);
    SetupPage currentPage() const;
    SetupPageWidget* page(SetupPage page) const;
    // The defaults were saved by OK.
    bool saved() const { return saved_; }

    // The commands of the top part, for the window and tests.
    bool ChooseDetector(int detector);
    bool ChooseApplication(const QString& appName);
    void LoadReferenceValues();
    void SaveAsReference();

    void accept() override;
    void reject() override;

  private:
    QWidget* TopPart();
    bool ValidateShownPage();
    bool SaveShownPage();
    bool SwitchDefaults(int detector, const std::string& appName);
    bool ApplyNewNumberAndName();
    void ShowRecord();
    void FillChoosers();

    Workspace& ws_;
    AnalysisParameters baseline_;  // what discarding goes back to
    bool saved_ = false;
    bool switching_ = false;
    int shown_ = 0;

    QComboBox* detectors_ = nullptr;
    QComboBox* applications_ = nullptr;
    QLineEdit* newNumber_ = nullptr;
    QLineEdit* newName_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
    std::array<SetupPageWidget*, 7> pages_{};
};

// Runs the set-up dialogue modally. Returns 1 when the parameters were saved,
// 0 otherwise. `openColours` opens the Colours dialogue (none: the button is
// disabled).
int RunSetupDialog(Workspace& ws, QWidget* parent, std::function<void()> openColours);

}  // namespace corvalites::ui
