// The Colours page: the plot's colours as they stand in the default colour
// file, and the button that opens the Colours dialogue.

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "display/colour_table.h"
#include "ui/setup/setup_page.h"
#include "workspace/workspace.h"

namespace corvalites::ui {
namespace {

// Shows each plot colour as a filled swatch beside its name, laid out in columns of seven rows.
class ColoursPage : public SetupPageWidget {
  public:
    ColoursPage(Workspace& ws, std::function<void()> openColours)
        : SetupPageWidget(ws, SetupPage::Colours), openColours_(std::move(openColours)) {
        auto* layout = new QVBoxLayout(this);
        auto* grid = new QGridLayout;
        for (int i = 0; i < kPlotColourCount; ++i) {
            swatches_[i] = new QLabel(this);
            swatches_[i]->setFixedSize(40, 18);
            swatches_[i]->setFrameShape(QFrame::Box);
            swatches_[i]->setAutoFillBackground(true);
            const auto name = PlotColourName(i);
            // Colour i goes to row i % 7, with its swatch in column (i / 7) * 2 and its name in
            // the next column. For example, colour 9 is at row 2, with the swatch in column 2 and
            // the name in column 3.
            grid->addWidget(swatches_[i], i % 7, (i / 7) * 2);
            grid->addWidget(
                new QLabel(QString::fromLatin1(name.data(), static_cast<int>(name.size())), this),
                i % 7, (i / 7) * 2 + 1);
        }
        layout->addLayout(grid);
        auto* open = new QPushButton(QStringLiteral("Colours..."), this);
        open->setObjectName(QStringLiteral("OpenColours"));
        // Without a callback the button is disabled, so the click handler never calls an empty
        // std::function.
        open->setEnabled(static_cast<bool>(openColours_));
        connect(open, &QPushButton::clicked, this, [this] {
            openColours_();
            Load();  // the dialogue may have saved the default colours
        });
        auto* row = new QHBoxLayout;
        row->addWidget(open);
        row->addStretch();
        layout->addLayout(row);
        layout->addStretch();
    }

  protected:
    // Starts from the shipped colours, then overlays the default colour file if ReadColourFile can
    // read it. Its result is ignored, so a missing file leaves the shipped colours showing. Each
    // swatch gets its colour in the Window role, which autoFillBackground paints.
    void LoadExtra() override {
        ColourTable table = ShippedColours();
        (void)ReadColourFile(ws_.workingDir / kDefaultColourFile,
                             &table);  // none: the shipped ones
        for (int i = 0; i < kPlotColourCount; ++i) {
            const std::uint32_t rgb = table.rgb[i];
            QPalette palette = swatches_[i]->palette();
            palette.setColor(QPalette::Window, QColor(RedOf(rgb), GreenOf(rgb), BlueOf(rgb)));
            swatches_[i]->setPalette(palette);
        }
    }

  private:
    std::function<void()> openColours_;
    // The array starts as nulls, and the constructor then sets every entry.
    std::array<QLabel*, kPlotColourCount> swatches_{};
};

}  // namespace

SetupPageWidget* NewColoursPage(Workspace& ws, std::function<void()> openColours) {
    return new ColoursPage(ws, std::move(openColours));
}

}  // namespace corvalites::ui
