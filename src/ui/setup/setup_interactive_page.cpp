// The Interactive page: display preferences, applied as they are clicked.

#include <QComboBox>
#include <QDoubleSpinBox>

#include "ui/setup/setup_page.h"
#include "workspace/workspace.h"

namespace corvalites::ui {
namespace {

// Every control here writes the record as soon as it is used, and none calls MarkChanged. The page
// registers no storers, so Store always succeeds and changed() stays false.
class InteractivePage : public SetupPageWidget {
  public:
    explicit InteractivePage(Workspace& ws) : SetupPageWidget(ws, SetupPage::Interactive) {
        auto* form = new QFormLayout(this);
        ClickedSwitch(form, "DisplaySpectrum", QStringLiteral("Display Spectral Data"),
                      &P::DisplaySpectrum, [this](bool on) {
                          ws_.params.DisplaySpectrum = on ? 1 : 0;
                          ws_.displayFlag = on;
                          return on;
                      });
        ClickedSwitch(form, "AlwaysShowFit", QStringLiteral("Always Display the Peak Fitting"),
                      &P::AlwaysShowFit);
        ClickedSwitch(form, "PromptAddPeak", QStringLiteral("Prompt before adding new Peaks"),
                      &P::PromptAddPeak);
        ClickedSwitch(form, "PromptRemovePeak", QStringLiteral("Prompt before removing Peaks"),
                      &P::PromptRemovePeak);
        ClickedSwitch(form, "PauseAfterFit", QStringLiteral("Pause after fitting each Region"),
                      &P::PauseAfterFit);
        ClickedSwitch(form, "StatusBar", QStringLiteral("Display the Status Bar"), &P::StatusBar);
        ClickedSwitch(form, "MoveMouse", QStringLiteral("Move the Mouse onto the default Button"),
                      &P::MoveMouse);
        ClickedSwitch(form, "Toolbar", QStringLiteral("Display the Toolbar"), &P::Toolbar);
        ClickedSwitch(form, "LargePoints", QStringLiteral("Large Data Points"), &P::LargePoints);

        delay_ = new QDoubleSpinBox(this);
        delay_->setObjectName(QStringLiteral("FitDelay"));
        delay_->setRange(0.0, 60.0);
        delay_->setDecimals(1);
        delay_->setSingleStep(0.1);
        delay_->setSuffix(QStringLiteral(" s"));
        form->addRow(QStringLiteral("Fitting Delay"), delay_);
        // valueChanged also fires when LoadExtra sets the value; the loading() guard keeps that
        // from writing back.
        connect(delay_, &QDoubleSpinBox::valueChanged, this, [this](double seconds) {
            // Seconds become whole milliseconds, rounded half up since the range is never
            // negative, e.g. 2.5 s stores 2500.
            if (!loading()) ws_.params.FitDelay = static_cast<std::int32_t>(seconds * 1000.0 + 0.5);
        });

        plotType_ = new QComboBox(this);
        plotType_->setObjectName(QStringLiteral("PlotType"));
        plotType_->addItems(
            {QStringLiteral("Points"), QStringLiteral("Histogram"), QStringLiteral("Bars")});
        form->addRow(QStringLiteral("Plot Type"), plotType_);
        connect(plotType_, &QComboBox::currentIndexChanged, this, [this](int index) {
            // An index of -1 means the box has no current item and is not written.
            if (!loading() && index >= 0) ws_.params.PlotType = index;
        });
    }

  protected:
    void LoadExtra() override {
        // Milliseconds become seconds, e.g. 1500 shows 1.5 s. A stored value above 60000 shows as
        // 60 s, but the record keeps it until the box is changed, because this runs while loading.
        delay_->setValue(ws_.params.FitDelay / 1000.0);
        // A stored type outside 0..2 shows at its nearest end, e.g. 5 shows Bars.
        plotType_->setCurrentIndex(std::clamp(ws_.params.PlotType, 0, 2));
    }

  private:
    QDoubleSpinBox* delay_;
    QComboBox* plotType_;
};

}  // namespace

SetupPageWidget* NewInteractivePage(Workspace& ws) {
    return new InteractivePage(ws);
}

}  // namespace corvalites::ui
