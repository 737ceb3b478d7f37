// The Directories page: where spectra, calibration and background files are
// found; each is tested when the page is left.

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "ui/setup/setup_page.h"
#include "workspace/workspace.h"

namespace corvalites::ui {
namespace {

class DirectoriesPage : public SetupPageWidget {
  public:
    explicit DirectoriesPage(Workspace& ws) : SetupPageWidget(ws, SetupPage::Directories) {
        auto* form = new QFormLayout(this);
        auto* working = new QLabel(QString::fromStdString(ws.workingDir.string()), this);
        working->setObjectName(QStringLiteral("WorkingDir"));
        working->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(QStringLiteral("Working Directory"), working);
        Directory(form, "SpectraDir", QStringLiteral("Spectra Directory"), &P::SpectraDir);
        Directory(form, "OtherSpectraDir", QStringLiteral("Other Spectra Directory"),
                  &P::OtherSpectraDir);
        Directory(form, "CalibrationDir", QStringLiteral("Calibration Directory"),
                  &P::CalibrationDir);
        Directory(form, "BackgroundDir", QStringLiteral("Background Directory"), &P::BackgroundDir);
    }

  private:
    void Directory(QFormLayout* form, const char* name, const QString& label,
                   FixedText<224> P::*member) {
        // Bound as a text field, then moved into a row with its Browse button.
        QLineEdit* edit = Text(form, name, label, member);
        const int row = form->rowCount() - 1;
        const QFormLayout::TakeRowResult taken = form->takeRow(row);
        if (taken.labelItem) delete taken.labelItem->widget();
        delete taken.labelItem;
        delete taken.fieldItem;  // the item only: the field goes into the row below
        auto* browse = new QPushButton(QStringLiteral("Browse..."), this);
        auto* line = new QHBoxLayout;
        line->addWidget(edit, 1);
        line->addWidget(browse);
        form->addRow(label, line);
        connect(browse, &QPushButton::clicked, this, [this, edit, label] {
            const QString dir = QFileDialog::getExistingDirectory(this, label, edit->text());
            if (dir.isEmpty()) return;
            edit->setText(QDir::toNativeSeparators(dir));
            MarkChanged();
        });
    }
};

}  // namespace

SetupPageWidget* NewDirectoriesPage(Workspace& ws) {
    return new DirectoriesPage(ws);
}

}  // namespace corvalites::ui
