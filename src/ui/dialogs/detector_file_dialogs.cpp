/*
 * Shows the rows of a detector file in a list and the selected row's fields in edit boxes, and
 * hands every change to the core's edit calls on the held DetectorFileEdit. Choosing a row in the
 * list only refills the boxes from that row. Enter, Update and closing first copy the boxes back
 * into the selected row through TakeFields. Delete, Update and closing may write the file, and
 * they set fileChanged_, which EditDetectorFile returns. The column and field tables drive both
 * the layout and the copying, and fields_ is indexed in kFields order.
 */
#include "ui/dialogs/detector_file_dialogs.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstring>

#include "calibration/calibration_file.h"
#include "ui/core_text.h"
#include "workspace/workspace.h"

namespace corvalites::ui {
namespace {

struct Column {
    const char* title;
    // Dialogue units, turned into pixels in the constructor, where the font's average character
    // width counts as 4 units.
    int dialogUnits;  // the width the list was designed with
};
constexpr Column kColumns[] = {{"Geom.", 50},       {"Description", 240}, {"Default Bkg file", 100},
                               {"Sample Size", 80}, {"Calib Date", 90},   {"Time", 40}};
// Index of "Sample Size" in kColumns, right-aligned in the header and in every row; it must move
// if that column moves.
constexpr int kSampleSizeColumn = 3;

// Ties an edit box's object name, its label and its length limit to a member of DetectorRowFields,
// so one loop can fill the boxes and another can read them back.
struct FieldSpec {
    const char* name;
    const char* label;
    int maxLength;
    std::string DetectorRowFields::*field;
};
// The order here is the index into fields_. A maxLength of 0 means no limit. Geometry must stay
// first because index 0 is always read-only.
constexpr FieldSpec kFields[] = {
    {"geometry", "Geometry", 0, &DetectorRowFields::geometry},
    {"description", "Description", 39, &DetectorRowFields::description},
    {"backgroundFile", "Default Bkg file", 12, &DetectorRowFields::backgroundFile},
    {"sampleSize", "Sample Size", 0, &DetectorRowFields::sampleSize},
    {"units", "Units", 4, &DetectorRowFields::units},
};

}  // namespace

DetectorFileDialog::DetectorFileDialog(Workspace& ws, DetectorFileEdit edit, QWidget* parent)
    : QDialog(parent), ws_(ws), edit_(std::move(edit)) {
    setWindowTitle(QStringLiteral("Edit Detector file - ") + FromCore(edit_.path.filename().string()));

    rows_ = new QTreeWidget(this);
    rows_->setRootIsDecorated(false);
    rows_->setUniformRowHeights(true);
    rows_->setAllColumnsShowFocus(true);
    QStringList titles;
    for (const Column& c : kColumns) titles << QString::fromLatin1(c.title);
    rows_->setHeaderLabels(titles);
    // For example, with an average width of 8 pixels the 240-unit Description column becomes 240 *
    // 8 / 4 = 480 pixels.
    const int unit = QFontMetrics(font()).averageCharWidth();  // 4 dialogue units
    for (int i = 0; i < int(std::size(kColumns)); ++i)
        rows_->setColumnWidth(i, kColumns[i].dialogUnits * unit / 4);
    rows_->headerItem()->setTextAlignment(kSampleSizeColumn, Qt::AlignRight);
    // 600 is the sum of the column units (50+240+100+80+90+40), and 24 pixels leave room for the
    // frame.
    rows_->setMinimumWidth(600 * unit / 4 + 24);  // the columns and the frame

    auto* form = new QFormLayout;
    for (int i = 0; i < int(std::size(kFields)); ++i) {
        fields_[i] = new QLineEdit(this);
        fields_[i]->setObjectName(QString::fromLatin1(kFields[i].name));
        if (kFields[i].maxLength > 0) fields_[i]->setMaxLength(kFields[i].maxLength);
        // Every box is read-only without edit privilege, and the geometry box is read-only even
        // with it.
        fields_[i]->setReadOnly(!edit_.editable || i == 0);
        form->addRow(QString::fromLatin1(kFields[i].label), fields_[i]);
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    enter_ = buttons->addButton(QStringLiteral("Enter"), QDialogButtonBox::ActionRole);
    delete_ = buttons->addButton(QStringLiteral("Delete"), QDialogButtonBox::ActionRole);
    update_ = buttons->addButton(QStringLiteral("Update file"), QDialogButtonBox::ActionRole);
    enter_->setDefault(true);
    // Without privilege only Cancel stays usable, so closing through reject is the only way out.
    for (QPushButton* b : {enter_, delete_, update_}) b->setEnabled(edit_.editable);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(rows_, 1);
    layout->addLayout(form);
    if (!edit_.editable)
        layout->addWidget(
            new QLabel(QStringLiteral("Editing detector files needs the user privilege.")));
    layout->addWidget(buttons);

    // A current item of none (row -1, as after clear) leaves the boxes as they are.
    connect(rows_, &QTreeWidget::currentItemChanged, this, [this] {
        const int row = rows_->indexOfTopLevelItem(rows_->currentItem());
        if (row >= 0) {
            const DetectorRowFields f = DetectorRowFieldsOf(edit_.rows[std::size_t(row)]);
            for (int i = 0; i < int(std::size(kFields)); ++i)
                fields_[i]->setText(FromCore(f.*(kFields[i].field)));
        }
    });
    connect(enter_, &QPushButton::clicked, this, [this] { Enter(); });
    connect(delete_, &QPushButton::clicked, this, [this] { Delete(); });
    connect(update_, &QPushButton::clicked, this, [this] { Update(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    ShowRows();
    SelectRow(0);
}

// Linear search by the kFields name; an unknown name gives nullptr.
QLineEdit* DetectorFileDialog::Field(const char* name) const {
    for (int i = 0; i < int(std::size(kFields)); ++i)
        if (std::strcmp(kFields[i].name, name) == 0) return fields_[i];
    return nullptr;
}

void DetectorFileDialog::ShowRows() {
    // A missing selection (-1) counts as row 0. After the rebuild the same index is chosen again,
    // clamped to the new count. For example, index 4 with 4 rows left becomes 3, and an empty list
    // gives -1, which clears the boxes.
    const int current = std::max(rows_->indexOfTopLevelItem(rows_->currentItem()), 0);
    rows_->clear();
    for (const DetectorFileRow& row : edit_.rows) {
        const auto columns = DetectorRowColumns(row);
        QStringList texts;
        for (const std::string& c : columns) texts << FromCore(c);
        auto* item = new QTreeWidgetItem(texts);
        item->setTextAlignment(kSampleSizeColumn, Qt::AlignRight | Qt::AlignVCenter);
        rows_->addTopLevelItem(item);
    }
    SelectRow(std::min(current, rows_->topLevelItemCount() - 1));
}

// A valid row becomes current, and currentItemChanged then fills the boxes. Any out-of-range row,
// including -1, empties them instead.
void DetectorFileDialog::SelectRow(int row) {
    if (row < 0 || row >= rows_->topLevelItemCount()) {
        for (QLineEdit* f : fields_) f->clear();
        return;
    }
    rows_->setCurrentItem(rows_->topLevelItem(row));
}

// Reads all five boxes, geometry included, through the member pointers.
DetectorRowFields DetectorFileDialog::Fields() const {
    DetectorRowFields f;
    for (int i = 0; i < int(std::size(kFields)); ++i)
        f.*(kFields[i].field) = ToCore(fields_[i]->text());
    return f;
}

// The list is redrawn only when ApplyDetectorRowFields accepts the boxes. With no current row
// nothing is taken.
void DetectorFileDialog::TakeFields() {
    const int row = rows_->indexOfTopLevelItem(rows_->currentItem());
    if (row >= 0 && ApplyDetectorRowFields(edit_, std::size_t(row), Fields())) ShowRows();
}

void DetectorFileDialog::Enter() {
    TakeFields();
}

void DetectorFileDialog::Delete() {
    const int row = rows_->indexOfTopLevelItem(rows_->currentItem());
    // fileChanged_ is set only when the core reports the geometry deleted.
    if (row < 0 || !DeleteDetectorGeometry(ws_, edit_, std::size_t(row))) return;
    fileChanged_ = true;
    ShowRows();
}

void DetectorFileDialog::Update() {
    TakeFields();
    // The dialogue stays open if the write fails; the boxes have already been taken into edit_.
    if (!WriteDetectorFileRows(ws_, edit_)) return;
    fileChanged_ = true;
    QDialog::accept();
}

// Cancel, Escape and closing the window all come here, so the boxes are taken before the core
// decides whether to write, discard or keep the dialogue open.
void DetectorFileDialog::reject() {
    TakeFields();
    const DetectorFileClose close = CloseDetectorFileEdit(ws_, edit_);
    if (close == DetectorFileClose::StayOpen) return;
    if (close == DetectorFileClose::ClosedWritten) fileChanged_ = true;
    QDialog::reject();
}

// The parent is not used.
int OpenDetectorFile(Workspace& ws, QWidget* /*parent*/) {
    // The chooser is the workspace's, owned by the main window.
    return corvalites::OpenDetectorFile(ws, ws.params.DefaultGeometry);
}

// With no edit returned, no dialogue is shown and 0 is returned. The result comes from
// fileChanged, not from exec, so a Cancel after a Delete still returns 1.
int EditDetectorFile(Workspace& ws, QWidget* parent) {
    auto edit = OpenDetectorFileForEdit(ws);
    if (!edit) return 0;
    DetectorFileDialog dialog(ws, std::move(*edit), parent);
    dialog.exec();
    return dialog.fileChanged() ? 1 : 0;
}

}  // namespace corvalites::ui
