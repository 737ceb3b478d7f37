// The set-up dialogue: leaving a changed page validates it (warnings asked,
// hard errors keep it), OK saves only with the privilege, other closes
// discard, the top part's new application name and detector choice.

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QtTest>

#include "screenshot.h"
#include "setup_fixture.h"
#include "ui/setup/setup_dialog.h"
#include "ui/setup/setup_page.h"

using namespace corvalites;
using testing::SetupFixture;
using testing::Type;

namespace {

// findChild gives null when no child has this name and type; Type's QVERIFY then fails the test.
template <class W = QLineEdit>
W* Field(ui::SetupDialog& dialog, const char* name) {
    return dialog.findChild<W*>(QString::fromLatin1(name));
}

}  // namespace

class SetupDialogTest : public QObject {
    Q_OBJECT

  private slots:
    // The dialogue's second argument is called by the OpenColours button, counted here in opened.
    void EveryPageShowsTheRecord() {
        SetupFixture f;
        int opened = 0;
        ui::SetupDialog dialog(f.ws, [&] { ++opened; });
        dialog.resize(900, 640);
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Normal Set-Up (Press F1 for Help)"));
        // The page must show SearchSmooth with one decimal and WidthFactor with two, e.g. 1.5 and
        // 1.50.
        QCOMPARE(Field(dialog, "SearchSmooth")->text(),
                 QString::asprintf("%3.1f", double(f.ws.params.SearchSmooth)).trimmed());
        QCOMPARE(Field(dialog, "WidthFactor")->text(),
                 QString::asprintf("%3.2f", double(f.ws.params.WidthFactor)));
        const std::pair<SetupPage, const char*> pages[] = {
            {SetupPage::General, "setup-general"},
            {SetupPage::Interactive, "setup-interactive"},
            {SetupPage::PeakSearch, "setup-peak-search"},
            {SetupPage::PeakFitting, "setup-peak-fitting"},
            {SetupPage::Quantitative, "setup-quantitative"},
            {SetupPage::Colours, "setup-colours"},
            {SetupPage::Directories, "setup-directories"}};
        // SelectPage returns true once the page has changed. Each page is shown before its
        // screenshot is taken.
        for (const auto& [page, shot] : pages) {
            QVERIFY(dialog.SelectPage(page));
            QVERIFY(testing::SaveScreenshot(&dialog, shot));
        }
        QTest::mouseClick(Field<QPushButton>(dialog, "OpenColours"), Qt::LeftButton);
        QCOMPARE(opened, 1);
        QVERIFY(f.prompt.prompts().empty());  // unchanged pages ask nothing
    }

    // 2.5 is below the usual 3.0, so leaving the page asks. No keeps the page and rejects the
    // selection.
    void AWarningIsAskedAndNoKeepsThePage() {
        SetupFixture f;
        ui::SetupDialog dialog(f.ws, {});
        QVERIFY(dialog.SelectPage(SetupPage::PeakSearch));
        Type(Field(dialog, "SearchDiscrim"), "2.5");

        f.prompt.Queue(kAnswerNo);
        QVERIFY(!dialog.SelectPage(SetupPage::PeakFitting));
        QCOMPARE(dialog.currentPage(), SetupPage::PeakSearch);
        QCOMPARE(f.prompt.prompts().back().text,
                 std::string("Are you sure you want to use this value ?"));
        QCOMPARE(f.prompt.prompts().back().caption,
                 std::string("The Search Discriminator is usually greater than 3.0"));

        // Yes lets the page change and writes the value into ws.params.
        f.prompt.Queue(kAnswerYes);
        QVERIFY(dialog.SelectPage(SetupPage::PeakFitting));
        QCOMPARE(f.ws.params.SearchDiscrim, 2.5f);
        // Accepted once: coming back and leaving again asks nothing.
        f.prompt.Clear();
        QVERIFY(dialog.SelectPage(SetupPage::PeakSearch));
        QVERIFY(dialog.SelectPage(SetupPage::General));
        QVERIFY(f.prompt.prompts().empty());
    }

    // A start of 900 above a stop of 100 is a hard error. Each attempt shows an OK-only error box
    // with no question, so nothing is queued.
    void AHardErrorKeepsThePageUntilMended() {
        SetupFixture f;
        ui::SetupDialog dialog(f.ws, {});
        QVERIFY(dialog.SelectPage(SetupPage::PeakSearch));
        Type(Field(dialog, "SearchStart"), "900");
        Type(Field(dialog, "SearchStop"), "100");
        for (int attempt = 0; attempt < 2; ++attempt) {
            QVERIFY(!dialog.SelectPage(SetupPage::Quantitative));
            QCOMPARE(f.prompt.prompts().back().style, kOk | kIconError);
        }
        // A non-number still keeps the page even after the stop is mended.
        Type(Field(dialog, "SearchSmooth"), "x");  // not a number: also kept
        Type(Field(dialog, "SearchStop"), "4000");
        f.prompt.Clear();
        QVERIFY(!dialog.SelectPage(SetupPage::Quantitative));
        QVERIFY(f.prompt.Saw("is not a number"));
        Type(Field(dialog, "SearchSmooth"), "1.8");
        QVERIFY(dialog.SelectPage(SetupPage::Quantitative));
        QCOMPARE(f.ws.params.SearchStop, 4000.0f);

        // OK validates the shown page too: the dialogue stays, nothing saved.
        const auto before = f.DetectorFile();
        // An energy tolerance of 0 is refused on OK, so nothing is saved and the detector file
        // stays byte for byte the same.
        Type(Field(dialog, "EnergyTol"), "0");
        dialog.accept();
        QVERIFY(!dialog.saved());
        QCOMPARE(f.DetectorFile(), before);
    }

    // The fixture starts without privilege, so OK and the application name start disabled. Edits
    // still apply to ws.params while the dialogue is open, and reject restores them.
    void WithoutPrivilegeNothingIsSavedAndClosingDiscards() {
        SetupFixture f(false);
        const AnalysisParameters original = f.ws.params;
        const auto fileBefore = f.DetectorFile();
        ui::SetupDialog dialog(f.ws, {});
        QVERIFY(!dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled());
        QVERIFY(!Field(dialog, "NewApplicationName")->isEnabled());

        QVERIFY(dialog.SelectPage(SetupPage::PeakSearch));
        Type(Field(dialog, "SearchSmooth"), "2.2");
        QVERIFY(dialog.SelectPage(SetupPage::Interactive));
        QCOMPARE(f.ws.params.SearchSmooth, 2.2f);  // in use until the dialogue closes
        auto* plotType = Field<QComboBox>(dialog, "PlotType");
        // Adding one modulo three picks a different one of three plot types whatever the original,
        // e.g. 2 becomes 0.
        plotType->setCurrentIndex((original.PlotType + 1) % 3);  // applied as clicked
        QCOMPARE(f.ws.params.PlotType, (original.PlotType + 1) % 3);

        // accept is called directly although its button is disabled, and it still refuses.
        dialog.accept();  // refused
        QVERIFY(!dialog.saved());
        dialog.reject();
        QCOMPARE(f.ws.params.SearchSmooth, original.SearchSmooth);
        QCOMPARE(f.ws.params.PlotType, original.PlotType);
        QCOMPARE(f.DetectorFile(), fileBefore);
    }

    // A name with a space is refused. A 15-character name is accepted and becomes both AppName and
    // NumberedPrefix. The defaults are written to that name's detector 1 file, whose first
    // kParametersSize bytes decode back to the edit.
    void OkSavesAndRefusesABadApplicationName() {
        SetupFixture f;
        ui::SetupDialog dialog(f.ws, {});
        QVERIFY(dialog.SelectPage(SetupPage::Quantitative));
        Type(Field(dialog, "MinConfidence"), "0.35");
        Type(Field(dialog, "NewApplicationName"), "My Lab");
        dialog.accept();
        QVERIFY(!dialog.saved());
        QCOMPARE(f.prompt.prompts().back().text,
                 std::string("The Application name should not contain spaces"));

        Type(Field(dialog, "NewApplicationName"), "Fifteen_Chars15");
        dialog.accept();
        QVERIFY(dialog.saved());
        QCOMPARE(f.ws.params.AppName.str(), std::string("Fifteen_Chars15"));
        QCOMPARE(f.ws.params.NumberedPrefix.str(), std::string("Fifteen_Chars15"));
        const auto saved = f.DetectorFile("Fifteen_Chars15", 1);
        QVERIFY(saved.size() >= kParametersSize);
        const AnalysisParameters read = DecodeParameters(
            std::span<const std::uint8_t, kParametersSize>(saved.data(), kParametersSize));
        QCOMPARE(read.MinConfidence, 0.35f);
    }

    // A detector 2 file holding SearchSmooth 2.4 is saved first, then ws is put back to detector
    // 1, so the detector list counts two files.
    void ChoosingADetectorSavesTheEditsFirst() {
        SetupFixture f;
        f.ws.params.DetectorNumber = 2;
        f.ws.params.SearchSmooth = 2.4f;
        QVERIFY(SaveDefaults(f.ws) == 1);
        f.ws.params.DetectorNumber = 1;
        f.ws.params.SearchSmooth = ShippedDefaults().SearchSmooth;

        ui::SetupDialog dialog(f.ws, {});
        QCOMPARE(Field<QComboBox>(dialog, "Detector")->count(), 2);
        QVERIFY(dialog.SelectPage(SetupPage::PeakSearch));
        Type(Field(dialog, "SearchSmooth"), "1.3");
        // Choosing detector 2 must first write the pending 1.3 into detector 1's file, then load
        // and show detector 2's 2.4.
        QVERIFY(dialog.ChooseDetector(2));
        QCOMPARE(f.ws.params.DetectorNumber, std::int16_t(2));
        QCOMPARE(Field(dialog, "SearchSmooth")->text(), QStringLiteral("2.4"));
        const auto one = f.DetectorFile("Normal", 1);
        QCOMPARE(DecodeParameters(
                     std::span<const std::uint8_t, kParametersSize>(one.data(), kParametersSize))
                     .SearchSmooth,
                 1.3f);
        // The choice of detector survives reject because nothing was edited after it.
        dialog.reject();  // nothing edited since: detector 2 stays
        QCOMPARE(f.ws.params.DetectorNumber, std::int16_t(2));
    }

    // LODForFound starts at 1 so that its clearing can be seen.
    void ClickedItemsActAtOnce() {
        SetupFixture f;
        f.ws.params.LODForFound = 1;
        ui::SetupDialog dialog(f.ws, {});
        QVERIFY(dialog.SelectPage(SetupPage::Quantitative));
        auto* density = Field<QCheckBox>(dialog, "DensityCorr");
        // Without a density calibration, clicking leaves the box unchecked and explains why.
        QTest::mouseClick(density, Qt::LeftButton);
        QVERIFY(!density->isChecked());  // no density calibration
        QVERIFY(f.prompt.Saw("Density Calibration has not been performed"));

        auto* lodType = Field<QComboBox>(dialog, "LODType");
        // setCurrentIndex alone does not emit activated, so the signal is emitted by hand. The
        // combo index is one less than the LOD type, e.g. index kUpperLimit-1 gives kUpperLimit.
        lodType->setCurrentIndex(kUpperLimit - 1);
        emit lodType->activated(kUpperLimit - 1);
        // The upper-limit type clears LODForFound and disables its box.
        QCOMPARE(f.ws.params.LODType, std::int16_t(kUpperLimit));
        QCOMPARE(f.ws.params.LODForFound, 0);
        QVERIFY(!Field<QCheckBox>(dialog, "LODForFound")->isEnabled());

        QVERIFY(dialog.SelectPage(SetupPage::PeakFitting));
        // Choosing find-best clears both other continuum choices.
        QTest::mouseClick(Field<QWidget>(dialog, "ContFindBest"), Qt::LeftButton);
        QCOMPARE(f.ws.params.ContFindBest, 1);
        QCOMPARE(f.ws.params.ContLinear + f.ws.params.ContNonLinear, 0);
    }
};

// Returns the number of failed tests, as the password run does.
int RunSetupDialogTests(int argc, char** argv) {
    SetupDialogTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "setup_dialog_tests.moc"
