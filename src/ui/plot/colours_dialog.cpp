/*
 * Edits a copy of the plot colour table. edited_ starts as the display state's colours; the list
 * selects an entry, the three spin boxes set its packed RGB value, and the swatch shows the
 * result. Apply, Reset and Open copy a table into both edited_ and state_.colours through
 * ApplyTable and emit coloursApplied. Until then, edits stay only in edited_. modified_ marks
 * colours in force that are not yet in the default colour file, and done asks to write them there
 * on close.
 */
#include "ui/plot/colours_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "display/display_state.h"
#include "workspace/workspace.h"

namespace corvalites::ui {
namespace {

// Used by both the open and the save chooser.
constexpr const char* kColourFilter = "Colour Files (Colour.*)";

// 0 to 255, the range of one colour component.
QSpinBox* ComponentBox(QWidget* parent) {
    auto* box = new QSpinBox(parent);
    box->setRange(0, 255);
    return box;
}

}  // namespace

ColoursDialog::ColoursDialog(Workspace& ws, DisplayState& state, QWidget* parent)
    : QDialog(parent), ws_(ws), state_(state), edited_(state.colours) {
    setWindowTitle(QStringLiteral("Colours"));

    entries_ = new QListWidget(this);
    // Built from data and size, so the name needs no terminating null.
    for (int i = 0; i < kPlotColourCount; ++i)
        entries_->addItem(QString::fromLatin1(PlotColourName(i).data(), PlotColourName(i).size()));
    red_ = ComponentBox(this);
    green_ = ComponentBox(this);
    blue_ = ComponentBox(this);
    swatch_ = new QLabel(this);
    swatch_->setMinimumSize(64, 32);
    swatch_->setAutoFillBackground(true);
    swatch_->setFrameShape(QFrame::Box);

    auto* components = new QFormLayout;
    components->addRow(QStringLiteral("Red"), red_);
    components->addRow(QStringLiteral("Green"), green_);
    components->addRow(QStringLiteral("Blue"), blue_);
    components->addRow(QString(), swatch_);

    auto* buttons = new QDialogButtonBox(
        QDialogButtonBox::Apply | QDialogButtonBox::Reset | QDialogButtonBox::Close, this);
    QPushButton* open = buttons->addButton(QStringLiteral("Open..."), QDialogButtonBox::ActionRole);
    QPushButton* save = buttons->addButton(QStringLiteral("Save..."), QDialogButtonBox::ActionRole);

    auto* top = new QHBoxLayout;
    top->addWidget(entries_, 1);
    top->addLayout(components);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);

    connect(entries_, &QListWidget::currentRowChanged, this, [this] { ShowEntry(); });
    // valueChanged also fires when a value is set in code, which is why TakeComponents checks
    // showing_.
    for (QSpinBox* box : {red_, green_, blue_})
        connect(box, &QSpinBox::valueChanged, this, [this] { TakeComponents(); });
    connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this, [this] { Apply(); });
    connect(buttons->button(QDialogButtonBox::Reset), &QPushButton::clicked, this, [this] { Reset(); });
    // Close goes through reject to done, where the save question is asked.
    connect(buttons->button(QDialogButtonBox::Close), &QPushButton::clicked, this, &QDialog::reject);
    connect(open, &QPushButton::clicked, this, [this] { OpenFile(); });
    connect(save, &QPushButton::clicked, this, [this] { SaveFile(); });

    // Setting row 0 fires currentRowChanged, so the boxes and swatch show the first entry.
    entries_->setCurrentRow(0);
}

// No current row (-1) counts as entry 0.
int ColoursDialog::selectedEntry() const { return std::max(entries_->currentRow(), 0); }

void ColoursDialog::SelectEntry(int index) { entries_->setCurrentRow(index); }

void ColoursDialog::SetComponents(int red, int green, int blue) {
    // One change of the entry, not three.
    showing_ = true;
    red_->setValue(red);
    green_->setValue(green);
    blue_->setValue(blue);
    showing_ = false;
    // Packs the three new values into the selected entry and repaints the swatch.
    TakeComponents();
}

void ColoursDialog::ShowEntry() {
    // Shows the edited value, which may differ from the colours in force until Apply.
    const std::uint32_t rgb = edited_.rgb[static_cast<std::size_t>(selectedEntry())];
    showing_ = true;
    red_->setValue(RedOf(rgb));
    green_->setValue(GreenOf(rgb));
    blue_->setValue(BlueOf(rgb));
    showing_ = false;
    QPalette palette = swatch_->palette();
    palette.setColor(QPalette::Window, QColor(RedOf(rgb), GreenOf(rgb), BlueOf(rgb)));
    swatch_->setPalette(palette);
}

void ColoursDialog::TakeComponents() {
    if (showing_) return;
    // For example, 255, 128 and 0 are packed into one value for the selected entry of edited_.
    edited_.rgb[static_cast<std::size_t>(selectedEntry())] =
        PackRgb(red_->value(), green_->value(), blue_->value());
    // Repaints the swatch. The spin boxes are set to the same values again under showing_.
    ShowEntry();
}

void ColoursDialog::ApplyTable(const ColourTable& table, bool modified) {
    edited_ = table;
    state_.colours = table;
    // Assigned, not combined, so Reset can clear the mark.
    modified_ = modified;
    ShowEntry();
    emit coloursApplied();
}

void ColoursDialog::Apply() {
    // Only a table that differs from the one in force sets the mark. An unchanged Apply keeps the
    // mark as it was.
    if (edited_.rgb != state_.colours.rgb) modified_ = true;
    ApplyTable(edited_, modified_);
}

void ColoursDialog::Reset() {
    // Any answer but Yes, including the default No, leaves everything as it is.
    if (ws_.prompt.Ask("Reset to original colours ?", "", kYesNo, kAnswerNo) != kAnswerYes) return;
    ColourTable table = ShippedColours();
    // The read's result is not checked: whatever table it leaves is applied, with modified_
    // cleared.
    ReadColourFile(ws_.workingDir / kDefaultColourFile, &table);
    ApplyTable(table, false);
}

void ColoursDialog::OpenFile() {
    // Without the workspace's choosers nothing happens.
    if (!ws_.dialogs) return;
    const auto path =
        ws_.dialogs->ChooseOpenFile("Read Colour data File", kColourFilter, ws_.workingDir, "Colour.*");
    if (!path) return;
    ColourTable table = edited_;
    // On a failed read only the message is shown; nothing is applied.
    if (!ReadColourFile(*path, &table)) {
        ws_.prompt.Tell("Could not read " + path->filename().string());
        return;
    }
    ApplyTable(table, true);
}

void ColoursDialog::SaveFile() {
    if (!ws_.dialogs) return;
    const auto path = ws_.dialogs->ChooseSaveFile("Save Colour data File", kColourFilter,
                                                  ws_.workingDir, kDefaultColourFile);
    if (!path) return;
    if (!WriteColourFile(*path, edited_)) {
        ws_.prompt.Tell("Could not write " + path->filename().string());
        return;
    }
    // The mark is cleared only by a save to the default file in the working directory. Saving to
    // another Colour file leaves it set. This writes edited_, not the colours in force.
    if (path->filename() == kDefaultColourFile && path->parent_path() == ws_.workingDir)
        modified_ = false;
}

// The question is asked at most once. A failed write is reported, but the dialogue still closes.
// Clearing modified_ stops a second close from asking again.
void ColoursDialog::done(int result) {
    if (modified_ && ws_.prompt.Ask("Save changes made in the default colours file ?",
                                    "Modifications have been made", kYesNo,
                                    kAnswerYes) == kAnswerYes) {
        if (!WriteColourFile(ws_.workingDir / kDefaultColourFile, state_.colours))
            ws_.prompt.Tell(std::string("Could not write ") + kDefaultColourFile);
    }
    modified_ = false;
    QDialog::done(result);
}

}  // namespace corvalites::ui
