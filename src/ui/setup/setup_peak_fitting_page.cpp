// The Peak Fitting page: the fit's switches and limits, the continuum choice
// and background subtraction (both applied as they are clicked).

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>

#include "peaks/background_file.h"
#include "platform/stored_paths.h"
#include "ui/setup/setup_files.h"
#include "ui/setup/setup_page.h"
#include "workspace/workspace.h"

namespace corvalites::ui {
namespace {

// The switches and numbers are bound typed fields, read when the page is validated. The continuum
// buttons, the background switches and the background file chooser change the record as soon as
// they are used.
class PeakFittingPage : public SetupPageWidget {
  public:
    explicit PeakFittingPage(Workspace& ws) : SetupPageWidget(ws, SetupPage::PeakFitting) {
        auto* switches = new QFormLayout;
        Switch(switches, "UnconditionalLibPeaks",
               QStringLiteral("Unconditional Reporting of Library Peaks"),
               &P::UnconditionalLibPeaks);
        Switch(switches, "IterPosSingle",
               QStringLiteral("Iterative Position Fitting, Single Peaks"), &P::IterPosSingle);
        Switch(switches, "IterPosMulti", QStringLiteral("Iterative Position Fitting, Multiplets"),
               &P::IterPosMulti);
        Switch(switches, "IterWidth", QStringLiteral("Iterative Width Fitting"), &P::IterWidth);
        Switch(switches, "IterTailing", QStringLiteral("Iterative Tailing Fitting"),
               &P::IterTailing);
        Switch(switches, "TryStepCont", QStringLiteral("Try the Step Continuum"), &P::TryStepCont);
        Switch(switches, "AreaBySum", QStringLiteral("Peak Area by Summation"), &P::AreaBySum);
        Switch(switches, "NewPeaks", QStringLiteral("Look for New Peaks in the Residuals"),
               &P::NewPeaks);
        Switch(switches, "Double511", QStringLiteral("Try Double Width at 511 keV"), &P::Double511);
        Switch(switches, "PulserCorr", QStringLiteral("Pulser Correction"), &P::PulserCorr);
        Switch(switches, "DetailedFitReport", QStringLiteral("Detailed Peak Fitting Report"),
               &P::DetailedFitReport);
        Switch(switches, "UseAuxPeaks", QStringLiteral("Use the Auxiliary Peaks File"),
               &P::UseAuxPeaks);

        auto* values = new QFormLayout;
        Number(values, "RegionEndChannels", QStringLiteral("Region End Channels"),
               &P::RegionEndChannels, "%d");
        Number(values, "AreaSigma", QStringLiteral("Peak Area Sigma"), &P::AreaSigma, "%3.1f");
        Number(values, "MaxAreaUncert", QStringLiteral("Maximum Peak Area Uncertainty %"),
               &P::MaxAreaUncert, "%d");
        Number(values, "NewPeakDiscrim", QStringLiteral("New Peak Discriminator"),
               &P::NewPeakDiscrim, "%3.1f");
        Number(values, "PeakSepFactor", QStringLiteral("Peak Separation Factor"), &P::PeakSepFactor,
               "%d");
        Number(values, "WidthFactor", QStringLiteral("Peak Width*FWHM Factor"), &P::WidthFactor,
               "%3.2f");
        Number(values, "MaxWidthChange", QStringLiteral("Maximum Width Change"), &P::MaxWidthChange,
               "%3.2f");
        // The bound editor allows N-1 characters; here the length is narrowed further to 15.
        Text(values, "AuxPeaksFile", QStringLiteral("Auxiliary Peaks File"), &P::AuxPeaksFile)
            ->setMaxLength(15);

        auto* columns = new QHBoxLayout;
        columns->addLayout(switches);
        columns->addLayout(values);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(columns);
        layout->addWidget(ContinuumBox());
        layout->addWidget(BackgroundBox());
        layout->addStretch();
    }

  protected:
    void LoadExtra() override {
        const P& p = ws_.params;
        // The three flags become one button id, with ContFindBest taking precedence over
        // ContNonLinear and Linear as the fallback, e.g. both flags set checks id 2. setChecked
        // emits no idClicked, so loading does not rewrite the flags.
        continuum_->button(p.ContFindBest ? 2 : p.ContNonLinear ? 1 : 0)->setChecked(true);
        // The stored background directory is resolved against the working directory; when that
        // gives no path, the working directory's .bkg files are listed instead.
        const auto dir = StoredDirectoryToPath(p.BackgroundDir.str(), ws_.workingDir);
        FillFileChooser(bkgFile_, dir.value_or(ws_.workingDir), "bkg", p.DefaultBkgFile.str());
    }

  private:
    QGroupBox* ContinuumBox() {
        auto* box = new QGroupBox(QStringLiteral("Continuum"), this);
        auto* row = new QHBoxLayout(box);
        continuum_ = new QButtonGroup(box);
        const QString names[] = {QStringLiteral("Linear"), QStringLiteral("Non-Linear"),
                                 QStringLiteral("Find the Best")};
        const char* objects[] = {"ContLinear", "ContNonLinear", "ContFindBest"};
        for (int i = 0; i < 3; ++i) {
            auto* button = new QRadioButton(names[i], box);
            button->setObjectName(QString::fromLatin1(objects[i]));
            // The ids 0..2 are the same numbers that LoadExtra selects and the click handler
            // decodes.
            continuum_->addButton(button, i);
            row->addWidget(button);
        }
        // Each click leaves exactly one of the three flags set, e.g. id 1 gives ContLinear false,
        // ContNonLinear true and ContFindBest false.
        connect(continuum_, &QButtonGroup::idClicked, this, [this](int id) {
            ws_.params.ContLinear = id == 0;
            ws_.params.ContNonLinear = id == 1;
            ws_.params.ContFindBest = id == 2;
        });
        return box;
    }

    QGroupBox* BackgroundBox() {
        auto* box = new QGroupBox(QStringLiteral("Background Subtraction"), this);
        auto* form = new QFormLayout(box);
        // Kept so that the file chooser's handler can refresh this switch after a file is
        // accepted.
        bkgSwitch_ = ClickedSwitch(
            form, "BkgSubtract", QStringLiteral("Perform Background Subtraction"), &P::BkgSubtract);
        bkgFile_ = NewFileChooser(box, "DefaultBkgFile");
        form->addRow(QStringLiteral("Background File"), bkgFile_);
        ClickedSwitch(form, "UseSpecBkg",
                      QStringLiteral("Use the Background stored in the Spectrum"), &P::UseSpecBkg,
                      [this](bool on) {
                          // Besides the record, this sets the current spectrum's
                          // backgroundFromSpectrum; the switch keeps the clicked state.
                          ws_.params.UseSpecBkg = on ? 1 : 0;
                          ws_.spectrum.backgroundFromSpectrum = on;
                          return on;
                      });
        // Choosing a file loads it and switches subtraction on.
        connect(bkgFile_, &QComboBox::textActivated, this, [this](const QString& name) {
            // The switch is re-read from BkgSubtract, so it shows whatever the acceptance left in
            // the record; setChecked emits no clicked signal, so the switch's own handler does not
            // run.
            if (AcceptBackgroundSelection(ws_, name.toStdString(), ws_.params.BackgroundDir.str(),
                                          false))
                bkgSwitch_->setChecked(ws_.params.BkgSubtract != 0);
        });
        return box;
    }

    // Button ids 0, 1 and 2 stand for Linear, Non-Linear and Find the Best.
    QButtonGroup* continuum_ = nullptr;
    QComboBox* bkgFile_ = nullptr;
    QCheckBox* bkgSwitch_ = nullptr;
};

}  // namespace

// The page is created without a parent, so whoever receives it must parent it or delete it.
SetupPageWidget* NewPeakFittingPage(Workspace& ws) {
    return new PeakFittingPage(ws);
}

}  // namespace corvalites::ui
