// The General page: file numbering, foreign spectrum handling, reports and
// the results database.

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>

#include "analysis/parameters/parameter_setup.h"
#include "spectrum/spectrum_readers.h"
#include "ui/setup/setup_files.h"
#include "ui/setup/setup_page.h"
#include "workspace/workspace.h"

namespace corvalites::ui {
namespace {

// Highest format number: the chooser holds formats 0 through 16, 17 items, with each item's index
// equal to its format number.
constexpr int kLastFormat = 16;

// The format chooser, report template and database name are built by hand rather than bound; they
// add their own loaders or storers, and LoadExtra fills the template and database after the bound
// loaders have run.
class GeneralPage : public SetupPageWidget {
  public:
    explicit GeneralPage(Workspace& ws) : SetupPageWidget(ws, SetupPage::General) {
        auto* files = new QFormLayout;
        Text(files, "NumberedPrefix", QStringLiteral("Numbered File Prefix"), &P::NumberedPrefix);
        Number(files, "SpectrumNumber", QStringLiteral("Next Spectrum Number"), &P::SpectrumNumber,
               "%d");
        Number(files, "TextHeaderLines", QStringLiteral("Text Spectrum Header Lines"),
               &P::TextHeaderLines, "%d");
        Number(files, "TextChannelsPerLine", QStringLiteral("Text Spectrum Channels per Line"),
               &P::TextChannelsPerLine, "%d");
        Number(files, "DefaultDetFile", QStringLiteral("Default Detector File (0 = Spectrum's)"),
               &P::DefaultDetFile, "%d");
        Number(files, "DefaultGeometry", QStringLiteral("Default Geometry"), &P::DefaultGeometry,
               "%d");
        Number(files, "MaxDeadTime", QStringLiteral("Dead Time Warning Level % (0 = off)"),
               &P::MaxDeadTime, "%d");
        format_ = new QComboBox(this);
        format_->setObjectName(QStringLiteral("DefaultFormat"));
        for (int f = 0; f <= kLastFormat; ++f) format_->addItem(QString::fromLatin1(FormatName(f)));
        files->addRow(QStringLiteral("Default Spectrum File Type"), format_);
        // activated fires only on a user's choice, so the loader's setCurrentIndex does not mark
        // the page changed.
        connect(format_, &QComboBox::activated, this, [this] { MarkChanged(); });
        AddLoader([this] {
            // A stored format outside the list is shown at its nearest end, e.g. 20 shows as 16
            // and -1 as 0.
            format_->setCurrentIndex(std::clamp<int>(ws_.params.DefaultFormat, 0, kLastFormat));
        });
        AddStorer([this] {
            // currentIndex is -1 only for an empty box; max turns that into format 0.
            ws_.params.DefaultFormat =
                static_cast<std::int16_t>(std::max(format_->currentIndex(), 0));
            return true;
        });

        // Storers run in the order they were registered: the typed fields above, then the format,
        // these switches, and finally the Reports box in its own order.
        auto* switches = new QFormLayout;
        Switch(switches, "SetDefaultsFromDetector",
               QStringLiteral("Set Defaults from the Spectrum's Detector"),
               &P::SetDefaultsFromDetector);
        Switch(switches, "UseSpecEnergyCal",
               QStringLiteral("Use the Spectrum File's Energy Calibration"), &P::UseSpecEnergyCal);
        Switch(switches, "IgnoreHeader", QStringLiteral("Ignore Foreign File Header Data"),
               &P::IgnoreHeader);
        Switch(switches, "SetLibsFromSample",
               QStringLiteral("Set Libraries from the Sample Information"), &P::SetLibsFromSample);
        Switch(switches, "NamedReports", QStringLiteral("Named Analysis Report Files"),
               &P::NamedReports);
        Switch(switches, "NumberedReports", QStringLiteral("Numbered Analysis Report Files"),
               &P::NumberedReports);
        Switch(switches, "AutoSaveAnalysePrint",
               QStringLiteral("Automatic Save, Analysis and Print"), &P::AutoSaveAnalysePrint);

        auto* columns = new QHBoxLayout;
        columns->addLayout(files);
        columns->addLayout(switches);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(columns);
        layout->addWidget(ReportsBox());
        layout->addStretch();
    }

  protected:
    void LoadExtra() override {
        // Lists the working directory's .rtp files, with the stored template name as the current
        // text.
        FillFileChooser(template_, ws_.workingDir, "rtp", ws_.params.ReportTemplate.str());
        // MatchFixedString compares without letter case. Report.tpl is put first whenever the
        // listing lacks it, so it is always offered.
        if (template_->findText(QStringLiteral("Report.tpl"), Qt::MatchFixedString) < 0)
            template_->insertItem(0, QStringLiteral("Report.tpl"));
        // With no .rtp files the box was empty, and the insert made Report.tpl current; this puts
        // the stored name back.
        template_->setCurrentText(QString::fromStdString(ws_.params.ReportTemplate.str()));
        database_->setText(QString::fromStdString(ws_.params.DatabaseName.str()));
    }

  private:
    QGroupBox* ReportsBox() {
        auto* box = new QGroupBox(QStringLiteral("Reports and Database"), this);
        auto* form = new QFormLayout(box);
        template_ = NewFileChooser(box, "ReportTemplate");
        form->addRow(QStringLiteral("Report Template"), template_);
        // editTextChanged also fires on the text changes made in LoadExtra, but those happen while
        // loading and so do not mark the page changed.
        connect(template_, &QComboBox::editTextChanged, this, [this] { MarkChanged(); });
        AddStorer([this] {
            // reportTemplateMarker is reset to -1 on every store, even when the name did not
            // change.
            ws_.params.ReportTemplate.set(template_->currentText().trimmed().toStdString());
            ws_.params.reportTemplateMarker = -1;
            return true;
        });
        Switch(form, "UpdateDatabase", QStringLiteral("Update the Activity Database"),
               &P::UpdateDatabase);
        Switch(form, "NumberedDbase", QStringLiteral("Numbered Database Files"), &P::NumberedDbase);
        Switch(form, "AccessDatabase", QStringLiteral("MS Access Database"), &P::AccessDatabase);
        database_ = new QLineEdit(box);
        database_->setObjectName(QStringLiteral("DatabaseName"));
        form->addRow(QStringLiteral("Database File"), database_);
        // textEdited, unlike textChanged, ignores the setText in LoadExtra.
        connect(database_, &QLineEdit::textEdited, this, [this] { MarkChanged(); });
        // Read after the switches: the name is taken only for an updated,
        // unnumbered database.
        AddStorer([this] {
            const std::string name = database_->text().trimmed().toStdString();
            // An empty field leaves the record's database name untouched; any other name refuses
            // the page unless SetDatabaseFileName returns 1.
            return name.empty() || SetDatabaseFileName(ws_, name) == 1;
        });
        return box;
    }

    QComboBox* format_ = nullptr;
    QComboBox* template_ = nullptr;
    QLineEdit* database_ = nullptr;
};

}  // namespace

// The page is created without a parent, so whoever receives it must parent it or delete it.
SetupPageWidget* NewGeneralPage(Workspace& ws) {
    return new GeneralPage(ws);
}

}  // namespace corvalites::ui
