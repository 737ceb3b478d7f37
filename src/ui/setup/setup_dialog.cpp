/*
 * Builds the set-up dialogue: a top part that chooses the analysis defaults file by detector and
 * application, and seven tabbed parameter pages over ws.params. baseline_ holds the parameters as
 * last saved or switched to. Cancel discards edits back to it, and OK applies correction changes
 * measured against it. A page's edits are stored and validated before another tab is shown, before
 * switching defaults files, and before saving. Saving, switching files and reference values all
 * need ws.privileged; without it the dialogue can only be viewed and cancelled.
 */
#include "ui/setup/setup_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "analysis/parameters/defaults_listing.h"
#include "analysis/parameters/defaults_load.h"
#include "analysis/parameters/parameter_setup.h"
#include "ui/setup/setup_page.h"
#include "workspace/defaults_file.h"
#include "workspace/workspace.h"

namespace corvalites::ui {

SetupDialog::SetupDialog(Workspace& ws, std::function<void()> openColours, QWidget* parent)
    : QDialog(parent), ws_(ws), baseline_(ws.params) {
    setWindowTitle(QString::fromStdString(ws.params.AppName.str()) +
                   QStringLiteral(" Set-Up (Press F1 for Help)"));

    tabs_ = new QTabWidget(this);
    // The order of pages_ must match titles and the SetupPage enum, because page and SelectPage
    // index pages_ by the enum's value.
    pages_ = {NewGeneralPage(ws),      NewInteractivePage(ws),
              NewPeakSearchPage(ws),   NewPeakFittingPage(ws),
              NewQuantitativePage(ws), NewColoursPage(ws, std::move(openColours)),
              NewDirectoriesPage(ws)};
    const QString titles[] = {QStringLiteral("General"),      QStringLiteral("Interactive"),
                              QStringLiteral("Peak Search"),  QStringLiteral("Peak Fitting"),
                              QStringLiteral("Quantitative"), QStringLiteral("Colours"),
                              QStringLiteral("Directories")};
    // Seven is the length of both pages_ and titles.
    for (int i = 0; i < 7; ++i) tabs_->addTab(pages_[i], titles[i]);

    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // OK is disabled without privilege, and accept checks the privilege again.
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(ws.privileged);
    connect(buttons_, &QDialogButtonBox::accepted, this, &SetupDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &SetupDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(TopPart());
    layout->addWidget(tabs_, 1);
    if (!ws.privileged) {
        auto* note = new QLabel(
            QStringLiteral("Without privilege the parameters can be viewed but not saved."), this);
        note->setObjectName(QStringLiteral("NoPrivilege"));
        layout->addWidget(note);
    }
    layout->addWidget(buttons_);

    // A changed page is validated before another is shown.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        // switching_ stops the currentChanged that the revert below triggers from being validated
        // a second time. shown_ keeps the last accepted tab, since the signal gives only the new
        // index.
        if (switching_) return;
        if (!ValidateShownPage()) {
            switching_ = true;
            tabs_->setCurrentIndex(shown_);
            switching_ = false;
            return;
        }
        // The newly shown page is reloaded from ws.params, so values changed on other pages or by
        // a file switch appear.
        shown_ = index;
        pages_[index]->Load();
    });
    // ShowRecord fills the choosers and loads every page before the dialogue first shows.
    ShowRecord();
}

QWidget* SetupDialog::TopPart() {
    auto* box = new QGroupBox(QStringLiteral("Analysis Defaults File"), this);
    auto* form = new QFormLayout;
    detectors_ = new QComboBox(box);
    detectors_->setObjectName(QStringLiteral("Detector"));
    applications_ = new QComboBox(box);
    applications_->setObjectName(QStringLiteral("Application"));
    auto* choose = new QHBoxLayout;
    choose->addWidget(detectors_);
    choose->addWidget(applications_);
    form->addRow(QStringLiteral("Detector and Application"), choose);
    newNumber_ = new QLineEdit(box);
    newNumber_->setObjectName(QStringLiteral("NewFileNumber"));
    newNumber_->setMaximumWidth(60);
    newName_ = new QLineEdit(box);
    newName_->setObjectName(QStringLiteral("NewApplicationName"));
    newName_->setPlaceholderText(QStringLiteral("empty: no change"));
    auto* newRow = new QHBoxLayout;
    newRow->addWidget(new QLabel(QStringLiteral("New File Number"), box));
    newRow->addWidget(newNumber_);
    newRow->addWidget(new QLabel(QStringLiteral("Name for a New Application"), box));
    newRow->addWidget(newName_, 1);
    form->addRow(newRow);

    auto* loadRef = new QPushButton(QStringLiteral("Load Reference Values"), box);
    auto* saveRef = new QPushButton(QStringLiteral("Save as Reference"), box);
    auto* refRow = new QHBoxLayout;
    refRow->addWidget(loadRef);
    refRow->addWidget(saveRef);
    refRow->addStretch();
    form->addRow(refRow);
    box->setLayout(form);

    // Changing defaults files saves, which needs the privilege.
    for (QWidget* w : std::initializer_list<QWidget*>{detectors_, applications_, newNumber_,
                                                      newName_, loadRef, saveRef})
        w->setEnabled(ws_.privileged);
    // activated fires only on a user's choice, and the item's data carries the detector number.
    // Results are ignored because SwitchDefaults redraws the dialogue either way.
    connect(detectors_, &QComboBox::activated, this,
            [this](int index) { (void)ChooseDetector(detectors_->itemData(index).toInt()); });
    connect(applications_, &QComboBox::textActivated, this,
            [this](const QString& app) { (void)ChooseApplication(app); });
    connect(loadRef, &QPushButton::clicked, this, [this] { LoadReferenceValues(); });
    connect(saveRef, &QPushButton::clicked, this, [this] { SaveAsReference(); });
    return box;
}

// Signals are blocked while the lists are refilled, so clearing and adding items cannot trigger a
// switch. A positive current detector with no defaults file is appended so it can stay selected.
// For example, with defaults for detectors 1 and 3 and current detector 2, the list reads 1, 3, 2.
// The current application is kept the same way. When the detector is not positive and not listed,
// findData gives -1 and nothing is selected.
void SetupDialog::FillChoosers() {
    const QSignalBlocker blockDetectors(detectors_);
    const QSignalBlocker blockApplications(applications_);
    const std::string app = ws_.params.AppName.str();
    detectors_->clear();
    for (int d : DetectorsWithDefaults(ws_, app))
        detectors_->addItem(QStringLiteral("Detector %1").arg(d), d);
    const int at = detectors_->findData(static_cast<int>(ws_.params.DetectorNumber));
    if (at < 0 && ws_.params.DetectorNumber > 0)
        detectors_->addItem(QStringLiteral("Detector %1").arg(ws_.params.DetectorNumber),
                            static_cast<int>(ws_.params.DetectorNumber));
    detectors_->setCurrentIndex(detectors_->findData(static_cast<int>(ws_.params.DetectorNumber)));
    applications_->clear();
    for (const auto& name : ApplicationsWithDefaults(ws_, ws_.params.DetectorNumber))
        applications_->addItem(QString::fromStdString(name));
    if (applications_->findText(QString::fromStdString(app)) < 0)
        applications_->addItem(QString::fromStdString(app));
    applications_->setCurrentText(QString::fromStdString(app));
}

void SetupDialog::ShowRecord() {
    setWindowTitle(QString::fromStdString(ws_.params.AppName.str()) +
                   QStringLiteral(" Set-Up (Press F1 for Help)"));
    FillChoosers();
    for (SetupPageWidget* p : pages_) p->Load();
}

SetupPage SetupDialog::currentPage() const {
    return pages_[tabs_->currentIndex()]->kind();
}

SetupPageWidget* SetupDialog::page(SetupPage kind) const {
    return pages_[static_cast<int>(kind)];
}

// Returns false when validation refused the change and the revert left another page current.
bool SetupDialog::SelectPage(SetupPage kind) {
    tabs_->setCurrentIndex(static_cast<int>(kind));
    return currentPage() == kind;
}

bool SetupDialog::ValidateShownPage() {
    SetupPageWidget* shown = pages_[shown_];
    if (!shown->changed()) return true;
    if (!shown->Store() || !ValidateSetupPage(ws_, shown->kind())) return false;
    shown->ClearChanged();
    return true;
}

// baseline_ moves forward only after a successful save, so a later Cancel does not undo what was
// saved.
bool SetupDialog::SaveShownPage() {
    if (!ValidateShownPage()) return false;
    if (!SaveDefaults(ws_)) return false;  // told there
    baseline_ = ws_.params;
    return true;
}

// The shown page is saved before the switch so its edits are not lost. ChooseSetupDefaults must
// return exactly 1 for the switch to count. ShowRecord runs even on failure, so the choosers and
// pages reflect ws.params whatever happened.
bool SetupDialog::SwitchDefaults(int detector, const std::string& appName) {
    if (!ws_.privileged) return false;
    const bool switched = SaveShownPage() && ChooseSetupDefaults(ws_, detector, appName) == 1;
    if (switched) baseline_ = ws_.params;
    ShowRecord();
    return switched;
}

bool SetupDialog::ChooseDetector(int detector) {
    return SwitchDefaults(detector, ws_.params.AppName.str());
}

bool SetupDialog::ChooseApplication(const QString& appName) {
    return SwitchDefaults(ws_.params.DetectorNumber, appName.toStdString());
}

// baseline_ is left alone here, so a later Cancel hands DiscardSetupEdits the values from before
// the load.
void SetupDialog::LoadReferenceValues() {
    if (!ws_.privileged) return;
    if (LoadReference(ws_)) ShowRecord();
}

// The shown page's edits are validated first, so the saved reference includes them.
void SetupDialog::SaveAsReference() {
    if (!ws_.privileged || !ValidateShownPage()) return;
    (void)SaveReference(ws_);  // told there
}

// Empty fields mean no change. A number that does not parse is passed on as -1. Each field is
// cleared only after its setter accepts it, so a refused entry stays for correction.
bool SetupDialog::ApplyNewNumberAndName() {
    const QString number = newNumber_->text().trimmed();
    if (!number.isEmpty()) {
        bool ok = false;
        const int n = number.toInt(&ok);
        if (!SetParameterFileNumber(ws_, ok ? n : -1)) return false;
        newNumber_->clear();
    }
    const std::string name = newName_->text().trimmed().toStdString();
    if (!name.empty()) {
        if (!SetApplicationName(ws_, name)) return false;
        newName_->clear();
    }
    return true;
}

// Each step must succeed before the next, and any failure keeps the dialogue open.
// ApplyCorrectionChanges runs before baseline_ is updated, so it still compares against the
// parameters from before this session's edits.
void SetupDialog::accept() {
    if (!ws_.privileged) return;  // nothing may be saved: only Cancel closes
    if (!ValidateShownPage() || !ApplyNewNumberAndName()) return;
    if (!SaveDefaults(ws_)) return;  // told there; the dialogue stays
    saved_ = true;
    ApplyCorrectionChanges(ws_, baseline_);
    baseline_ = ws_.params;
    QDialog::accept();
}

// Cancel, Escape and closing the window all come here and restore ws.params from baseline_.
void SetupDialog::reject() {
    DiscardSetupEdits(ws_, baseline_);
    QDialog::reject();
}

// The result comes from saved_, not from exec's return code.
int RunSetupDialog(Workspace& ws, QWidget* parent, std::function<void()> openColours) {
    SetupDialog dialog(ws, std::move(openColours), parent);
    dialog.exec();
    return dialog.saved() ? 1 : 0;
}

}  // namespace corvalites::ui
