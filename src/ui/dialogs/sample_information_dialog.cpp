/*
 * Moves the text of the spectrum's header between line edits and the core's sample-editing calls.
 * AddBox creates each box, gives it an object name and records it in boxes_, so Box can find it by
 * name. ShowRecord then fills the boxes from LoadSampleForm. The quantity boxes and the geometry,
 * detector and application lists are applied to the workspace as soon as they are left or chosen,
 * and are then redrawn. The other boxes are applied only by OK, through ApplySampleForm. Each path
 * that can change the density inputs takes a snapshot first and passes it to
 * RecomputeDensityIfChanged afterwards.
 */
#include "ui/dialogs/sample_information_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstring>

#include "analysis/parameters/defaults_listing.h"
#include "analysis/parameters/sample_defaults_choice.h"
#include "calibration/geometry_choice.h"
#include "ui/core_text.h"
#include "workspace/workspace.h"

namespace corvalites::ui {
namespace {

// The boxes and the fields of SampleForm they hold.
struct BoxField {
    // Must equal the object name that AddBox gave the box, because Box looks it up by that text.
    const char* name;
    std::string SampleForm::*field;
};
// Form and ShowRecord walk this table. The numbered-files prefix is not in it and is handled on
// its own.
constexpr BoxField kBoxFields[] = {
    {"title", &SampleForm::title},
    {"description", &SampleForm::description},
    {"user", &SampleForm::user},
    {"sampleNumber", &SampleForm::sampleNumber},
    {"samplingUncertainty", &SampleForm::samplingUncertainty},
    {"irradDate", &SampleForm::irradDate},
    {"irradTime", &SampleForm::irradTime},
    {"sampleDate", &SampleForm::sampleDate},
    {"sampleTime", &SampleForm::sampleTime},
    {"collectDate", &SampleForm::collectDate},
    {"collectTime", &SampleForm::collectTime},
    {"saveDate", &SampleForm::saveDate},
    {"saveTime", &SampleForm::saveTime},
    {"liveTime", &SampleForm::liveTime},
    {"sampleSize", &SampleForm::sampleSize},
    {"sizeUnits", &SampleForm::sizeUnits},
    {"dryWeight", &SampleForm::dryWeight},
    {"weightUnits", &SampleForm::weightUnits},
    {"dryWetRatio", &SampleForm::dryWetRatio},
};
// These boxes are applied to the workspace when editing of them finishes, not at OK.
constexpr const char* kQuantityBoxes[] = {"sampleSize", "sizeUnits", "dryWeight", "weightUnits",
                                          "dryWetRatio"};


// The message is shown with only an OK button.
void TellWarning(Workspace& ws, const std::string& message) {
    ws.prompt.Tell(message, {}, kOk | kIconWarning);
}

}  // namespace

SampleInformationDialog::SampleInformationDialog(Workspace& ws, QWidget* parent)
    : QDialog(parent), ws_(ws) {
    setWindowTitle(FromCore(EditSpecCaption(ws)));

    // Sample.
    auto* sample = new QGroupBox(QStringLiteral("Sample"), this);
    auto* sampleForm = new QFormLayout(sample);
    // The numbers are the most characters each box accepts.
    sampleForm->addRow(QStringLiteral("Title"), AddBox("title", 47));
    sampleForm->addRow(QStringLiteral("Description"), AddBox("description", 23));
    sampleForm->addRow(QString(),
                       new QLabel(QStringLiteral("( if used, Title has only 23 characters )")));
    sampleForm->addRow(QStringLiteral("User identification"), AddBox("user", 23));
    sampleForm->addRow(QStringLiteral("Sample number"), AddBox("sampleNumber"));
    sampleForm->addRow(QStringLiteral("Overall sampling uncertainty (%)"),
                       AddBox("samplingUncertainty"));

    // Dates and times.
    auto* dates = new QGroupBox(QStringLiteral("Dates and times"), this);
    auto* dateGrid = new QGridLayout(dates);
    dateGrid->addWidget(new QLabel(QStringLiteral("Date (dd-mmm-yy)")), 0, 1);
    dateGrid->addWidget(new QLabel(QStringLiteral("Time (hh:mm)")), 0, 2);
    // Each row holds a label, the name of the date box (11 characters) and the name of the time
    // box (5 characters, hh:mm).
    const char* dateRows[][3] = {
        {"Start of irradiation (or reference date)", "irradDate", "irradTime"},
        {"Sample taken", "sampleDate", "sampleTime"},
        {"Spectrum collected on MCA", "collectDate", "collectTime"},
        {"Spectral data file saved", "saveDate", "saveTime"},
    };
    int row = 1;
    for (const auto& r : dateRows) {
        dateGrid->addWidget(new QLabel(QString::fromLatin1(r[0])), row, 0);
        dateGrid->addWidget(AddBox(r[1], 11), row, 1);
        dateGrid->addWidget(AddBox(r[2], 5), row, 2);
        ++row;
    }
    // The save date and time are shown but cannot be typed, though Form still reads them.
    Box("saveDate")->setReadOnly(true);
    Box("saveTime")->setReadOnly(true);
    dateGrid->addWidget(new QLabel(QStringLiteral("Live time (seconds)")), row, 0);
    dateGrid->addWidget(AddBox("liveTime"), row, 1);

    // Quantity.
    auto* quantity = new QGroupBox(QStringLiteral("Sample quantity"), this);
    auto* quantityGrid = new QGridLayout(quantity);
    quantityGrid->addWidget(new QLabel(QStringLiteral("Sample size")), 0, 0);
    quantityGrid->addWidget(AddBox("sampleSize"), 0, 1);
    quantityGrid->addWidget(AddBox("sizeUnits", 4), 0, 2);
    quantityGrid->addWidget(new QLabel(QStringLiteral("Dry weight")), 1, 0);
    quantityGrid->addWidget(AddBox("dryWeight"), 1, 1);
    quantityGrid->addWidget(AddBox("weightUnits", 4), 1, 2);
    quantityGrid->addWidget(new QLabel(QStringLiteral("Dry/wet ratio")), 2, 0);
    quantityGrid->addWidget(AddBox("dryWetRatio"), 2, 1);

    // Calibration.
    auto* calibration = new QGroupBox(QStringLiteral("Calibration"), this);
    auto* calGrid = new QGridLayout(calibration);
    geometry_ = new QComboBox(calibration);
    geometry_->setObjectName(QStringLiteral("geometry"));
    geometry_->setMinimumContentsLength(30);
    calGrid->addWidget(new QLabel(QStringLiteral("Counting geometry")), 0, 0);
    calGrid->addWidget(geometry_, 0, 1, 1, 2);
    // Rows of stamps_ follow this order; column 0 holds the date and column 1 the time, which
    // StampText relies on.
    const char* stampNames[] = {"Energy", "Shape", "Efficiency"};
    for (int i = 0; i < 3; ++i) {
        calGrid->addWidget(new QLabel(QString::fromLatin1(stampNames[i])), i + 1, 0);
        for (int j = 0; j < 2; ++j) {
            stamps_[i][j] = new QLabel(calibration);
            calGrid->addWidget(stamps_[i][j], i + 1, j + 1);
        }
    }
    auto* openDetector = new QPushButton(QStringLiteral("Open Detector file..."), calibration);
    calGrid->addWidget(openDetector, 4, 1, 1, 2);

    // Defaults.
    auto* defaults = new QGroupBox(QStringLiteral("Defaults"), this);
    auto* defaultsForm = new QFormLayout(defaults);
    detector_ = new QComboBox(defaults);
    application_ = new QComboBox(defaults);
    defaultsForm->addRow(QStringLiteral("Spectrum from"), detector_);
    defaultsForm->addRow(QStringLiteral("Current Application"), application_);
    prefix_ = new QLineEdit(defaults);
    prefix_->setObjectName(QStringLiteral("numberedPrefix"));
    prefix_->setMaxLength(15);
    // Recorded in boxes_ so Box("numberedPrefix") finds it. It is outside kBoxFields, so Form does
    // not read it and accept applies it separately.
    boxes_.push_back(prefix_);
    defaultsForm->addRow(QStringLiteral("Numbered files prefix"), prefix_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto* left = new QVBoxLayout;
    left->addWidget(sample);
    left->addWidget(dates);
    auto* right = new QVBoxLayout;
    right->addWidget(quantity);
    right->addWidget(calibration);
    right->addWidget(defaults);
    right->addStretch(1);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(buttons);

    // Leaving the sample date may fill in the sample time.
    connect(Box("sampleDate"), &QLineEdit::editingFinished, this, [this] { SampleDateLeft(); });
    // Each box passes its own name, so one handler serves all five quantity boxes.
    for (const char* name : kQuantityBoxes)
        connect(Box(name), &QLineEdit::editingFinished, this,
                [this, name] { QuantityBoxLeft(name); });
    // activated is emitted only for a user's choice, not for the setCurrentIndex calls made while
    // the lists are refilled, so redrawing does not re-enter these handlers.
    connect(geometry_, &QComboBox::activated, this, [this](int index) { ChooseGeometryAt(index); });
    connect(openDetector, &QPushButton::clicked, this, [this] { OpenDetectorFile(); });
    connect(detector_, &QComboBox::activated, this, [this](int index) { ChooseDetectorAt(index); });
    connect(application_, &QComboBox::activated, this,
            [this](int index) { ChooseApplicationAt(index); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    ShowRecord();
}

// A maxLength of 0 means no limit. Every box made here is recorded for Box.
QLineEdit* SampleInformationDialog::AddBox(const char* name, int maxLength) {
    auto* box = new QLineEdit(this);
    box->setObjectName(QString::fromLatin1(name));
    if (maxLength > 0) box->setMaxLength(maxLength);
    boxes_.push_back(box);
    return box;
}

// Linear search by object name; an unknown name gives nullptr.
QLineEdit* SampleInformationDialog::Box(const char* name) const {
    for (QLineEdit* box : boxes_)
        if (box->objectName() == QLatin1String(name)) return box;
    return nullptr;
}

// weightBoxesEnabled comes from the parameters' DensityCorr, not from any box.
SampleForm SampleInformationDialog::Form() const {
    SampleForm form;
    for (const BoxField& b : kBoxFields) form.*(b.field) = ToCore(Box(b.name)->text());
    form.weightBoxesEnabled = ws_.params.DensityCorr != 0;
    return form;
}

// Boxes come first, then ShowQuantities loads the record again and sets which weight boxes are
// enabled. After that come the geometry and stamps, then the detector and application lists, then
// the prefix.
void SampleInformationDialog::ShowRecord() {
    const SampleForm form = LoadSampleForm(ws_);
    showing_ = true;
    for (const BoxField& b : kBoxFields) Box(b.name)->setText(FromCore(form.*(b.field)));
    showing_ = false;
    ShowQuantities();
    ShowCalibration();
    ShowDefaultsLists();
    prefix_->setText(FromCore(ws_.params.NumberedPrefix.str()));
    prefix_->setEnabled(NumberedPrefixEnabled(ws_));
}

// Rewrites only the five quantity boxes from the workspace, so text typed in the other boxes is
// kept. The dry weight, weight units and ratio boxes are enabled only when weightBoxesEnabled is
// set.
void SampleInformationDialog::ShowQuantities() {
    const SampleForm form = LoadSampleForm(ws_);
    showing_ = true;
    for (const BoxField& b : kBoxFields)
        for (const char* name : kQuantityBoxes)
            if (std::strcmp(b.name, name) == 0) Box(b.name)->setText(FromCore(form.*(b.field)));
    showing_ = false;
    for (const char* name : {"dryWeight", "weightUnits", "dryWetRatio"})
        Box(name)->setEnabled(form.weightBoxesEnabled);
}

// When the geometry cannot be chosen, the box is disabled with one item, box.shown. Otherwise each
// choice carries its number as item data, and the spectrum's GeomNum is selected.
void SampleInformationDialog::ShowCalibration() {
    const GeometryBox box = LoadGeometryBox(ws_);
    geometry_->clear();
    geometry_->setEnabled(box.enabled);
    if (!box.enabled) {
        geometry_->addItem(FromCore(box.shown));
    } else {
        for (const GeometryChoice& choice : box.choices) {
            geometry_->addItem(FromCore(choice.text), choice.number);
            if (choice.number == ws_.spectrum.info.GeomNum)
                geometry_->setCurrentIndex(geometry_->count() - 1);
        }
        // If GeomNum is not among the choices (say 7 with choices 1, 2 and 3), the box shows no
        // selection.
        if (geometry_->findData(int(ws_.spectrum.info.GeomNum)) < 0) geometry_->setCurrentIndex(-1);
    }
    const CalibrationStamps stamps = CalibrationStampTexts(ws_.spectrum);
    const CalibrationStamp* each[] = {&stamps.energy, &stamps.shape, &stamps.efficiency};
    for (int i = 0; i < 3; ++i) {
        stamps_[i][0]->setText(FromCore(each[i]->date));
        stamps_[i][1]->setText(FromCore(each[i]->time));
    }
}

// The detector list depends on the current AppName and the application list on DetectorNumber.
// Both are read from the parameters before the lists are cleared, and the entry in force is
// selected when it is listed.
void SampleInformationDialog::ShowDefaultsLists() {
    const int detector = ws_.params.DetectorNumber;
    detector_->clear();
    for (int d : DetectorsWithDefaults(ws_, ws_.params.AppName.str())) {
        detector_->addItem(QStringLiteral("Detector %1").arg(d), d);
        if (d == detector) detector_->setCurrentIndex(detector_->count() - 1);
    }
    application_->clear();
    for (const std::string& app : ApplicationsWithDefaults(ws_, detector)) {
        application_->addItem(FromCore(app));
        if (app == ws_.params.AppName.str())
            application_->setCurrentIndex(application_->count() - 1);
    }
}

// For example, "01-Jan-24" and "10:30" give "01-Jan-24 10:30".
QString SampleInformationDialog::StampText(int row) const {
    return stamps_[row][0]->text() + " " + stamps_[row][1]->text();
}

// The whole form goes to the core; the time box changes only when a time comes back.
void SampleInformationDialog::SampleDateLeft() {
    if (const auto time = SampleTimeAfterDateFocusLost(Form()))
        Box("sampleTime")->setText(FromCore(*time));
}

// While showing_ is set this does nothing. Otherwise one box's text goes to its own apply call,
// and only weight units can return a message. Density is then decided again if its inputs moved,
// and the five boxes show what the workspace now holds.
void SampleInformationDialog::QuantityBoxLeft(const char* name) {
    if (showing_) return;
    const DensityInputs before = DensityInputsOf(ws_);
    const std::string text = ToCore(Box(name)->text());
    if (std::strcmp(name, "sampleSize") == 0) {
        ApplySampleSize(ws_, text);
    } else if (std::strcmp(name, "sizeUnits") == 0) {
        ApplySizeUnits(ws_, text);
    } else if (std::strcmp(name, "dryWeight") == 0) {
        ApplyDryWeight(ws_, text);
    } else if (std::strcmp(name, "weightUnits") == 0) {
        if (const std::string message = ApplyWeightUnits(ws_, text); !message.empty())
            TellWarning(ws_, message);
    } else if (std::strcmp(name, "dryWetRatio") == 0) {
        ApplyDryWetRatio(ws_, text);
    }
    RecomputeDensityIfChanged(before);
    ShowQuantities();
}

void SampleInformationDialog::ChooseGeometryAt(int index) {
    const DensityInputs before = DensityInputsOf(ws_);
    // The item data is the geometry number stored by ShowCalibration.
    const int number = geometry_->itemData(index).toInt();
    if (const std::string message = ChooseGeometry(ws_, Form(), number); !message.empty()) {
        TellWarning(ws_, message);  // the boxes stay as typed, the geometry as it was
        ShowCalibration();
        return;
    }
    RecomputeDensityIfChanged(before);
    // After a successful choice every box is refilled from the record.
    ShowRecord();
}

void SampleInformationDialog::OpenDetectorFile() {
    // Nothing is redrawn when no file was opened.
    if (OpenDetectorFileForSample(ws_)) {
        ShowQuantities();  // the geometry may bring its sample size
        ShowCalibration();
    }
}

// The lists are redrawn even when the choice is refused, so the selection goes back to the
// detector in force.
void SampleInformationDialog::ChooseDetectorAt(int index) {
    if (ChooseSpectrumDetector(ws_, detector_->itemData(index).toInt())) ShowQuantities();
    ShowDefaultsLists();
}

void SampleInformationDialog::ChooseApplicationAt(int index) {
    if (ChooseApplication(ws_, ToCore(application_->itemText(index)))) ShowQuantities();
    ShowDefaultsLists();
}

// The density correction follows the sample's weight and geometry: decided
// again (telling the user why not) when one of them changed here.
void SampleInformationDialog::RecomputeDensityIfChanged(const DensityInputs& before) {
    // The result is discarded; inputs that compare equal skip the call.
    if (!(DensityInputsOf(ws_) == before)) (void)RecomputeDensityCorrection(ws_);
}

// The boxes are applied before the prefix, and a message from either keeps the dialogue open.
void SampleInformationDialog::accept() {
    const DensityInputs before = DensityInputsOf(ws_);
    if (const std::string message = ApplySampleForm(ws_, Form()); !message.empty()) {
        TellWarning(ws_, message);
        return;
    }
    // Applied boxes are unchanged boxes now, so an OK after this message
    // applies nothing twice.
    if (const std::string message = ApplyNumberedPrefix(ws_, ToCore(prefix_->text()));
        !message.empty()) {
        TellWarning(ws_, message);
        return;
    }
    // Compared with the snapshot taken before ApplySampleForm.
    RecomputeDensityIfChanged(before);
    QDialog::accept();
}

// 1 only when OK got past both apply calls. Changes already applied from the quantity boxes or the
// lists stay in the workspace after Cancel.
int EditSampleInformation(Workspace& ws, QWidget* parent) {
    SampleInformationDialog dialog(ws, parent);
    return dialog.exec() == QDialog::Accepted ? 1 : 0;
}

}  // namespace corvalites::ui
