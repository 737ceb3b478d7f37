#pragma once
// The library commands of the main window: Open Analysis Library, the
// choice of the three libraries of an analysis, and Save Analysis Library
// As. The rules are nuclides/library_choice.h and nuclides/library_save.h.

#include <QDialog>

#include "nuclides/library_choice.h"

class QLineEdit;

namespace corvalites {
struct Workspace;
}

namespace corvalites::ui {

class LibrarySelectionDialog : public QDialog {
    Q_OBJECT

  public:
    LibrarySelectionDialog(Workspace& ws, QWidget* parent = nullptr);

    LibraryChoice Choice() const;
    // 0 analysis, 1 peak search, 2 limit of detection.
    QLineEdit* NameBox(int role) const { return names_[role]; }

    // "Select Library" for one of the boxes.
    void Browse(int role);
    void accept() override;

  private:
    Workspace& ws_;
    QLineEdit* names_[3];
};

// "Select Library", then the chosen analysis library loaded. Returns 1 when
// another library is in force.
int OpenAnalysisLibrary(Workspace& ws, QWidget* parent);

// The analysis, peak search and limit-of-detection libraries. Returns 1 when
// OK put the choice in force.
int SelectLibraries(Workspace& ws, QWidget* parent);

// "Save current Library" for the analysis library in memory. Returns 1 when
// saved.
int SaveAnalysisLibraryAs(Workspace& ws, QWidget* parent);

}  // namespace corvalites::ui
