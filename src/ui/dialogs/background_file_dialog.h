#pragma once
// The "Background Subtraction Data File Listing": the background files of the
// background directory with their titles, a name box and a browse button. The
// rules are peaks/background_file.h.

#include <QDialog>
#include <string>

class QLineEdit;
class QTreeWidget;

namespace corvalites {
struct Workspace;
}

namespace corvalites::ui {

class BackgroundFileDialog : public QDialog {
    Q_OBJECT

  public:
    // saveMode: the name of a background file about to be written (Analyse
    // and Save as Bkg); otherwise an existing file to load.
    BackgroundFileDialog(Workspace& ws, bool saveMode, QWidget* parent = nullptr);

    QTreeWidget* listing() const { return listing_; }
    QLineEdit* nameBox() const { return name_; }
    // The stored directory text the listing shows.
    const std::string& directory() const { return directory_; }

    void Browse();
    void accept() override;

  private:
    void FillListing();

    Workspace& ws_;
    bool saveMode_;
    std::string directory_;
    QTreeWidget* listing_;
    QLineEdit* name_;
};

// The background file listing; the chosen file is loaded (or, in save mode,
// named) and subtraction is switched on. Returns 1 when a file was chosen.
int ChooseBackgroundFile(Workspace& ws, QWidget* parent, bool saveMode = false);

}  // namespace corvalites::ui
