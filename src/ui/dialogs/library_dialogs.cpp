/*
 * Connects the main window's library commands to the core's library calls. The selection dialogue
 * shows the three current library names in read-only boxes. Each box has a Select button that
 * replaces its name through the core chooser, and OK hands all three names to ApplyLibraryChoice.
 * If that call refuses the choice, the dialogue stays open. The other two commands only forward to
 * the core and ignore the parent widget.
 */
#include "ui/dialogs/library_dialogs.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "nuclides/library_save.h"
#include "ui/core_text.h"
#include "workspace/workspace.h"

namespace corvalites::ui {
namespace {

// The order here is the index of names_ and the order of the names in Choice: analysis, peak
// search, limit of detection.
constexpr const char* kRoles[] = {"Current Analysis Library", "Current Peak Search Library",
                                  "Current Limit of Detection Library"};

}  // namespace

LibrarySelectionDialog::LibrarySelectionDialog(Workspace& ws, QWidget* parent)
    : QDialog(parent), ws_(ws) {
    setWindowTitle(QStringLiteral("Libraries"));
    const LibraryChoice current = CurrentLibraries(ws);
    // Pointers into current, used only while the boxes are built.
    const std::string* shown[] = {&current.analysis, &current.peakSearch, &current.detectionLimit};

    auto* grid = new QGridLayout;
    for (int role = 0; role < 3; ++role) {
        names_[role] = new QLineEdit(FromCore(*shown[role]), this);
        // Names come from the chooser, so they always name a file in LIBRARIES.
        names_[role]->setReadOnly(true);
        // Wide enough for about 34 average characters.
        names_[role]->setMinimumWidth(names_[role]->fontMetrics().averageCharWidth() * 34);
        auto* browse = new QPushButton(QStringLiteral("Select..."), this);
        grid->addWidget(new QLabel(QString::fromLatin1(kRoles[role])), role, 0);
        grid->addWidget(names_[role], role, 1);
        grid->addWidget(browse, role, 2);
        // role is captured by value, so each button serves its own row.
        connect(browse, &QPushButton::clicked, this, [this, role] { Browse(role); });
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

LibraryChoice LibrarySelectionDialog::Choice() const {
    return {ToCore(names_[0]->text()), ToCore(names_[1]->text()), ToCore(names_[2]->text())};
}

// When the chooser returns no name, the box keeps its text.
void LibrarySelectionDialog::Browse(int role) {
    if (const auto name = SelectLibrary(ws_, ToCore(names_[role]->text())))
        names_[role]->setText(FromCore(*name));
}

// Nothing is closed unless the core puts all three names in force; on refusal the dialogue stays
// open with the boxes as they are.
void LibrarySelectionDialog::accept() {
    if (!ApplyLibraryChoice(ws_, Choice())) return;
    QDialog::accept();
}

int OpenAnalysisLibrary(Workspace& ws, QWidget* /*parent*/) {
    // The chooser is the workspace's, owned by the main window.
    return OpenAnalysisLibraryFile(ws);
}

int SelectLibraries(Workspace& ws, QWidget* parent) {
    LibrarySelectionDialog dialog(ws, parent);
    // Accepted is reached only through accept, so 1 means ApplyLibraryChoice succeeded.
    return dialog.exec() == QDialog::Accepted ? 1 : 0;
}

int SaveAnalysisLibraryAs(Workspace& ws, QWidget* /*parent*/) {
    return SaveLibraryAs(ws);
}

}  // namespace corvalites::ui
