#pragma once
// One page of the set-up dialogue. Typed fields are read into the record when
// the page is validated (on leaving it or on OK); clicked items act at once.
// Every field widget is named after its parameter, so tests can find it.

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QWidget>
#include <functional>
#include <vector>

#include "analysis/parameters/setup_session.h"
#include "workspace/analysis_parameters.h"

namespace corvalites {
struct Workspace;
}

namespace corvalites::ui {

class SetupPageWidget : public QWidget {
    Q_OBJECT

  public:
    SetupPageWidget(Workspace& ws, SetupPage kind, QWidget* parent = nullptr);

    SetupPage kind() const { return kind_; }
    // Shows the record in the page's widgets.
    void Load();
    // Reads the typed fields into the record; false (the user told) when one
    // is not a number.
    bool Store();
    // A typed field was edited since the page was last validated.
    bool changed() const { return changed_; }
    void ClearChanged() { changed_ = false; }

  signals:
    void edited();

  protected:
    using P = AnalysisParameters;

    // A switch read with the other typed fields.
    template <class T>
    QCheckBox* Switch(QFormLayout* form, const char* name, const QString& label, T P::*member);
    // A switch applied as it is clicked; `apply` (when given) decides what
    // the click does and returns the state the switch then shows.
    template <class T>
    QCheckBox* ClickedSwitch(QFormLayout* form, const char* name, const QString& label,
                             T P::*member, std::function<bool(bool)> apply = {});
    // A number shown with a printf format ("%3.1f", "%d").
    template <class T>
    QLineEdit* Number(QFormLayout* form, const char* name, const QString& label, T P::*member,
                      const char* format);
    template <std::size_t N>
    QLineEdit* Text(QFormLayout* form, const char* name, const QString& label,
                    FixedText<N> P::*member);

    // Page-specific showing beyond the bound fields.
    virtual void LoadExtra() {}
    void AddLoader(std::function<void()> load) { loaders_.push_back(std::move(load)); }
    void AddStorer(std::function<bool()> store) { storers_.push_back(std::move(store)); }
    void MarkChanged();
    bool loading() const { return loading_; }

    Workspace& ws_;

  private:
    QLineEdit* NumberEdit(QFormLayout* form, const char* name, const QString& label);
    bool TellNotANumber(const QString& label);

    SetupPage kind_;
    std::vector<std::function<void()>> loaders_;
    std::vector<std::function<bool()>> storers_;
    bool changed_ = false;
    bool loading_ = false;
};

// The seven pages, each in a file of its own.
SetupPageWidget* NewGeneralPage(Workspace& ws);
SetupPageWidget* NewInteractivePage(Workspace& ws);
SetupPageWidget* NewPeakSearchPage(Workspace& ws);
SetupPageWidget* NewPeakFittingPage(Workspace& ws);
SetupPageWidget* NewQuantitativePage(Workspace& ws);
SetupPageWidget* NewColoursPage(Workspace& ws, std::function<void()> openColours);
SetupPageWidget* NewDirectoriesPage(Workspace& ws);

}  // namespace corvalites::ui

#include "ui/setup/setup_page_fields.h"
