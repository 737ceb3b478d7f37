// The Peak Search page: the search range, discriminator, smoothing and the
// library of the library-driven search.

#include <QComboBox>

#include "ui/setup/setup_files.h"
#include "ui/setup/setup_page.h"
#include "workspace/library_files.h"
#include "workspace/workspace.h"

namespace corvalites::ui {
namespace {

// Builds the Peak Search page as one form: a switch and four numeric fields bound to
// AnalysisParameters members through the base-class helpers, each with its own object name, label
// and printf-style display format, plus a combo box for the peak search library.
class PeakSearchPage : public SetupPageWidget {
  public:
    explicit PeakSearchPage(Workspace& ws) : SetupPageWidget(ws, SetupPage::PeakSearch) {
        auto* form = new QFormLayout(this);
        Switch(form, "UseLibSearch", QStringLiteral("Use the Library Peak Search"),
               &P::UseLibSearch);
        Number(form, "SearchStart", QStringLiteral("Start Channel"), &P::SearchStart, "%.0f");
        Number(form, "SearchStop", QStringLiteral("Last Channel"), &P::SearchStop, "%.0f");
        Number(form, "SearchDiscrim", QStringLiteral("Search Discriminator"), &P::SearchDiscrim,
               "%3.1f");
        Number(form, "SearchSmooth", QStringLiteral("Search Smooth"), &P::SearchSmooth, "%3.1f");
        // The chooser is filled in LoadExtra and read back by the storer below, not by the helpers
        // above.
        library_ = NewFileChooser(this, "PeakSearchLib");
        form->addRow(QStringLiteral("Peak Search Library"), library_);
        // The warning's result is dropped: a large library is still accepted.
        connect(library_, &QComboBox::textActivated, this, [this](const QString& name) {
            MarkChanged();
            (void)WarnIfLibraryLarge(ws_, name.toStdString(), ShortLibrary::PeakSearch);
        });
        // Typed text counts as a change too, so a hand-typed library name reaches the storer.
        connect(library_, &QComboBox::editTextChanged, this, [this] { MarkChanged(); });
        AddStorer([this] {
            // The combo's current text, trimmed, is what ends in the parameters, whether it was
            // picked from the list or typed.
            ws_.params.PeakSearchLib.set(library_->currentText().trimmed().toStdString());
            return true;
        });
    }

  protected:
    // Lists the "lib" files of the libraries directory and selects the stored PeakSearchLib name.
    void LoadExtra() override {
        FillFileChooser(library_, ws_.librariesDir(), "lib", ws_.params.PeakSearchLib.str());
    }

  private:
    QComboBox* library_;
};

}  // namespace

SetupPageWidget* NewPeakSearchPage(Workspace& ws) {
    return new PeakSearchPage(ws);
}

}  // namespace corvalites::ui
