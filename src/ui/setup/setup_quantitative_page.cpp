// The Quantitative page: identification and activity settings; the
// libraries, corrections and limit of detection choices act as clicked.

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>

#include "analysis/parameters/parameter_setup.h"
#include "nuclides/library_load.h"
#include "spectrum/spectrum_file.h"
#include "ui/setup/setup_files.h"
#include "ui/setup/setup_page.h"
#include "workspace/library_files.h"
#include "workspace/workspace.h"

namespace corvalites::ui {
namespace {

// Builds the Quantitative page: a column of switches beside a column of values, then a box of
// libraries and corrections. The fields are bound to AnalysisParameters members; the box's
// controls write to ws_.params as soon as they are used, while the other edits wait for the
// storers.
class QuantitativePage : public SetupPageWidget {
  public:
    explicit QuantitativePage(Workspace& ws) : SetupPageWidget(ws, SetupPage::Quantitative) {
        auto* switches = new QFormLayout;
        Switch(switches, "ConsistencyCheck", QStringLiteral("Activity Consistency Check"),
               &P::ConsistencyCheck);
        Switch(switches, "NuclideDescriptions",
               QStringLiteral("Nuclide Descriptions on the Report"), &P::NuclideDescriptions);
        Switch(switches, "RoundActivities", QStringLiteral("Round Reported Activities"),
               &P::RoundActivities);
        Switch(switches, "PrincipalPeakOnly", QStringLiteral("Use only the Principal Peak"),
               &P::PrincipalPeakOnly);
        Switch(switches, "IncludeCalUncert", QStringLiteral("Include the Calibration Uncertainty"),
               &P::IncludeCalUncert);
        Switch(switches, "InterpolatedEff", QStringLiteral("Use Interpolated Efficiencies"),
               &P::InterpolatedEff);
        // Kept so the limit-of-detection type can enable and disable it.
        lodForFound_ =
            Switch(switches, "LODForFound", QStringLiteral("Calculate the LOD for Found Nuclides"),
                   &P::LODForFound);

        auto* values = new QFormLayout;
        Number(values, "EnergyTol", QStringLiteral("Energy Tolerance (keV)"), &P::EnergyTol,
               "%3.2f");
        Number(values, "MinConfidence", QStringLiteral("Minimum Confidence"), &P::MinConfidence,
               "%4.2f");
        Number(values, "MaxActUncert", QStringLiteral("Maximum Activity Uncertainty %"),
               &P::MaxActUncert, "%.0f");
        Number(values, "ActSigma", QStringLiteral("Activity Sigma"), &P::ActSigma, "%3.1f");
        Number(values, "LODSigma", QStringLiteral("Limit of Detection Sigma"), &P::LODSigma,
               "%3.1f");
        // Plain line edit limited to 4 characters, the width of the ActUnits field of the record.
        units_ = new QLineEdit(this);
        units_->setObjectName(QStringLiteral("ActUnits"));
        units_->setMaxLength(4);
        units_->setMaximumWidth(120);
        values->addRow(QStringLiteral("Activity Units"), units_);
        connect(units_, &QLineEdit::textEdited, this, [this] { MarkChanged(); });
        AddLoader([this] { units_->setText(QString::fromStdString(ws_.params.ActUnits.str())); });
        AddStorer([this] {
            // Goes through SetActivityUnits rather than setting ActUnits directly.
            SetActivityUnits(ws_.params, units_->text().toStdString());
            return true;
        });
        Number(values, "ActFactor", QStringLiteral("Activity Conversion Factor"), &P::ActFactor,
               "%5.2e");
        // LODCheckThreshold is an int16 field, hence the integer format.
        Number(values, "LODCheckThreshold", QStringLiteral("LOD Check Threshold %"),
               &P::LODCheckThreshold, "%d");

        // The switches form and the values form sit side by side, above the libraries box.
        auto* columns = new QHBoxLayout;
        columns->addLayout(switches);
        columns->addLayout(values);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(columns);
        layout->addWidget(LibrariesBox());
        layout->addStretch();

        // Reading the page puts the efficiency points in use again, as the
        // interpolation switch may have changed.
        AddStorer([this] {
            PutEfficiencyPointsInUse(ws_);
            return true;
        });
    }

  protected:
    // The library choosers are filled from the "lib" files of the libraries directory, each
    // selecting its stored name.
    void LoadExtra() override {
        const P& p = ws_.params;
        FillFileChooser(analysisLib_, ws_.librariesDir(), "lib", p.AnalysisLib.str());
        FillFileChooser(lodLib_, ws_.librariesDir(), "lib", p.LODLib.str());
        // LODType is held to 1..5 and shifted to a 0-based index: 0, the default of a fresh
        // record, shows item 0, and 7 shows item 4.
        lodType_->setCurrentIndex(std::clamp<int>(p.LODType, 1, 5) - 1);
        // The found-nuclide LOD switch is disabled while the type is Upper Limit (3).
        lodForFound_->setEnabled(p.LODType != kUpperLimit);
    }

  private:
    // Creates the combo boxes and the switch that LoadExtra and the handlers use, so it must run
    // from the constructor before any load.
    QGroupBox* LibrariesBox() {
        auto* box = new QGroupBox(QStringLiteral("Libraries and Corrections"), this);
        auto* form = new QFormLayout(box);
        analysisLib_ = NewFileChooser(box, "AnalysisLib");
        form->addRow(QStringLiteral("Analysis Library"), analysisLib_);
        connect(analysisLib_, &QComboBox::textActivated, this, [this](const QString& name) {
            // On failure the combo is set back to the stored name, so the box and AnalysisLib keep
            // showing the same library.
            if (LoadAnalysisLibrary(ws_, name.toStdString()))  // a failure is told there
                ws_.params.AnalysisLib.set(name.toStdString());
            else
                analysisLib_->setCurrentText(QString::fromStdString(ws_.params.AnalysisLib.str()));
        });
        ClickedSwitch(form, "UseSumLibrary", QStringLiteral("Use the Cascade Summing Library"),
                      &P::UseSumLibrary, [this](bool on) { return SwitchSumLibrary(ws_, on); });
        ClickedSwitch(form, "GeomCorr", QStringLiteral("Counting Geometry Correction"),
                      &P::GeomCorr);
        auto* geomFile = Text(form, "GeomCorrFile", QStringLiteral("Geometry Correction File"),
                              &P::GeomCorrFile);
        AddStorer([this, geomFile] {
            // Reads the edit itself rather than GeomCorrFile, so its result does not depend on
            // whether this storer runs before or after the text field's own. An empty name leaves
            // geomCorrMarker unchanged.
            if (!geomFile->text().trimmed().isEmpty()) ws_.params.geomCorrMarker = -1;
            return true;
        });
        ClickedSwitch(form, "DensityCorr", QStringLiteral("Density Correction"), &P::DensityCorr,
                      [this](bool on) { return SwitchDensityCorrection(ws_, on); });
        ClickedSwitch(form, "CalcLOD", QStringLiteral("Calculate Limits of Detection"),
                      &P::CalcLOD);
        lodLib_ = NewFileChooser(box, "LODLib");
        form->addRow(QStringLiteral("Limit of Detection Library"), lodLib_);
        connect(lodLib_, &QComboBox::textActivated, this, [this](const QString& name) {
            // The name is stored at once without loading the library, and a large library is only
            // warned about.
            ws_.params.LODLib.set(name.toStdString());
            (void)WarnIfLibraryLarge(ws_, name.toStdString(), ShortLibrary::DetectionLimit);
        });
        lodType_ = new QComboBox(box);
        lodType_->setObjectName(QStringLiteral("LODType"));
        // Item order follows the LodType values 1 to 5, so index + 1 is the type.
        lodType_->addItems({QStringLiteral("Critical Limit or LLD"),
                            QStringLiteral("Minimum Detectable Activity"),
                            QStringLiteral("Upper Limit"), QStringLiteral("Limit of Determination"),
                            QStringLiteral("LOD - maximum sample activity")});
        form->addRow(QStringLiteral("Limit of Detection Type"), lodType_);
        connect(lodType_, &QComboBox::activated, this, [this](int index) {
            // The switch below is refreshed from the parameters after SetLodType, which is given
            // the whole record.
            SetLodType(ws_.params, static_cast<std::int16_t>(index + 1));
            lodForFound_->setChecked(ws_.params.LODForFound != 0);
            // Choosing Upper Limit disables the found-nuclide LOD switch; any other type enables
            // it.
            lodForFound_->setEnabled(ws_.params.LODType != kUpperLimit);
        });
        return box;
    }

    // Null until the constructor and LibrariesBox create the widgets.
    QCheckBox* lodForFound_ = nullptr;
    QLineEdit* units_ = nullptr;
    QComboBox* analysisLib_ = nullptr;
    QComboBox* lodLib_ = nullptr;
    QComboBox* lodType_ = nullptr;
};

}  // namespace

SetupPageWidget* NewQuantitativePage(Workspace& ws) {
    return new QuantitativePage(ws);
}

}  // namespace corvalites::ui
