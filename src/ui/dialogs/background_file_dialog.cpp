/*
 * Lists the background files of a directory and lets the user pick or type one to open or, in save
 * mode, to save. The directory starts as the stored BackgroundDir and follows any Browse, and each
 * change refills the listing while keeping the typed name and selecting its row. Accept passes the
 * trimmed name, the directory and the mode to AcceptBackgroundSelection, which may refuse and keep
 * the dialogue open. The status line shows a hint while the dialogue is up and is cleared whether
 * it is accepted or cancelled.
 */
#include "ui/dialogs/background_file_dialog.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "peaks/background_file.h"
#include "platform/stored_paths.h"
#include "ui/core_text.h"
#include "workspace/workspace.h"

namespace corvalites::ui {
BackgroundFileDialog::BackgroundFileDialog(Workspace& ws, bool saveMode, QWidget* parent)
    : QDialog(parent), ws_(ws), saveMode_(saveMode), directory_(ws.params.BackgroundDir.str()) {
    setWindowTitle(QStringLiteral("Background Subtraction Data File Listing"));

    listing_ = new QTreeWidget(this);
    listing_->setRootIsDecorated(false);
    listing_->setUniformRowHeights(true);
    listing_->setHeaderLabels({QStringLiteral("Filename"), QStringLiteral("Description")});
    // Widths are in quarter-character units; for example, 100 units gives a filename column 25
    // average characters wide.
    const int unit = QFontMetrics(font()).averageCharWidth();  // 4 dialogue units
    listing_->setColumnWidth(0, 100 * unit / 4);
    listing_->setMinimumWidth(420 * unit / 4);

    name_ = new QLineEdit(this);
    name_->setMaxLength(31);
    name_->setText(FromCore(InitialBackgroundName(ws)));
    auto* browse = new QPushButton(QStringLiteral("Browse..."), this);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("File name")));
    nameRow->addWidget(name_, 1);
    nameRow->addWidget(browse);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Cancel, this);
    // Save mode keeps the Open role and only renames it, so the same accepted signal and accept()
    // serve both modes.
    if (saveMode) buttons->button(QDialogButtonBox::Open)->setText(QStringLiteral("Save"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(listing_, 1);
    layout->addLayout(nameRow);
    layout->addWidget(buttons);

    connect(listing_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // Picking a row copies its file name into the field, which is the value accept later
        // reads.
        if (item) name_->setText(item->text(0));
    });
    connect(listing_, &QTreeWidget::itemDoubleClicked, this, [this] { accept(); });
    connect(browse, &QPushButton::clicked, this, [this] { Browse(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    FillListing();
    // The hint depends on whether a starting name was found.
    ws.status.Show(BackgroundSelectionStatus(!name_->text().isEmpty()));
}

void BackgroundFileDialog::FillListing() {
    const QString current = name_->text();
    listing_->clear();
    const auto dir = StoredDirectoryToPath(directory_, ws_.workingDir);
    // If the stored directory cannot be resolved, the listing is left empty.
    if (!dir) return;
    for (const BackgroundFileRow& row : ListBackgroundFiles(*dir)) {
        auto* item = new QTreeWidgetItem({FromCore(row.fileName), FromCore(row.description)});
        // Invalid files stay in the list, with the description replaced by a note.
        if (!row.valid) item->setText(1, QStringLiteral("(not a background file)"));
        listing_->addTopLevelItem(item);
        // The match is case-insensitive, so a typed "BKG1.BKG" selects the row "bkg1.bkg".
        if (FromCore(row.fileName).compare(current, Qt::CaseInsensitive) == 0)
            listing_->setCurrentItem(item);
    }
    // Selecting a row whose name differs only in case would overwrite the field, so restoring it
    // keeps the user's spelling.
    name_->setText(current);  // selecting the current row must not change the name
}

void BackgroundFileDialog::Browse() {
    // Without the core's file dialogs, Browse does nothing.
    if (!ws_.dialogs) return;
    const auto dir = StoredDirectoryToPath(directory_, ws_.workingDir);
    const auto chosen = ws_.dialogs->ChooseOpenFile(
        "Select the required Drive and/or Directory, then select 'Open'",
        "Background Files (*.bkg)", dir ? *dir : ws_.workingDir, ToCore(name_->text()));
    if (!chosen) return;
    directory_ = chosen->parent_path().string();
    const std::string name = chosen->filename().string();
    const QString lower = FromCore(name).toLower();
    // Only a real .bkg name replaces the field; a pattern such as "*.bkg", or another type of
    // file, changes only the directory.
    if (lower.contains(QStringLiteral(".bkg")) && !lower.contains(QLatin1Char('*')))
        name_->setText(FromCore(name));
    FillListing();
}

void BackgroundFileDialog::accept() {
    if (!AcceptBackgroundSelection(ws_, ToCore(name_->text().trimmed()), directory_, saveMode_))
        return;
    // The status is cleared only when the selection is accepted; a refusal leaves the hint and the
    // dialogue in place.
    ws_.status.Show({});
    QDialog::accept();
}

int ChooseBackgroundFile(Workspace& ws, QWidget* parent, bool saveMode) {
    BackgroundFileDialog dialog(ws, saveMode, parent);
    const int chosen = dialog.exec() == QDialog::Accepted ? 1 : 0;
    // Cancelling clears the hint here, as accept does on success.
    if (!chosen) ws.status.Show({});
    return chosen;
}

}  // namespace corvalites::ui
