// The sample information, detector file, background, library and text export
// dialogues driven as an analyst drives them, on a copy of the example working
// directory with the soil spectrum opened.

#include <QComboBox>
#include <QLineEdit>
#include <QTreeWidget>
#include <QtTest>
#include <deque>
#include <filesystem>

#include "analysis/parameters/defaults_load.h"
#include "analysis/spectrum_open.h"
#include "calibration/calibration_file.h"
#include "calibration/current_calibration.h"
#include "calibration/density_correction.h"
#include "nuclides/library_load.h"
#include "platform/file_io.h"
#include "screenshot.h"
#include "support/queued_file_dialogs.h"
#include "support/shell_fixture.h"
#include "ui/dialogs/background_file_dialog.h"
#include "ui/dialogs/detector_file_dialogs.h"
#include "ui/dialogs/library_dialogs.h"
#include "ui/dialogs/sample_information_dialog.h"
#include "ui/dialogs/text_export.h"
#include "workspace/background_record.h"

using namespace corvalites;
namespace fs = std::filesystem;

namespace {

// The example working directory with its defaults and SOIL0001.dat opened.
struct SoilDirectory : testing::ShellFixture {
    // Copies the examples over the temporary directory, points the workspace at it, and routes
    // file dialogues to the queued fake. It then loads the defaults and opens SOIL0001.dat in the
    // native format. If the defaults fail to load it returns early with opened still false, which
    // tests check first.
    SoilDirectory() {
        fs::copy(fs::path(CORVALITES_SOURCE_DIR) / "examples", dir.path(),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        ws.programDir = dir.path();
        // With nothing queued, the fake's file dialogue counts as cancelled, as the third Browse
        // and the first export call below rely on.
        ws.dialogs = &files;
        if (LoadDefaults(ws, 0) != 1) return;
        ws.currentSpectraDir = dir.path();
        ws.spectrum.format = kFormatNative;
        ws.spectrum.fileName = "SOIL0001.dat";
        opened = OpenSpectrum(ws, false) == 1;
        // Prompts raised while opening are dropped, so tests that count prompts see only their
        // own.
        prompt.Clear();
    }
    fs::path Path(const std::string& name) const { return dir.path() / name; }

    testing::QueuedFileDialogs files;
    bool opened = false;
};

// The dialogue's text is converted to Latin-1 bytes so it can be compared with the workspace's
// std::string names.
std::string Latin1(const QString& text) {
    return text.toLatin1().toStdString();
}

}  // namespace

class DialogTest : public QObject {
    Q_OBJECT

  private slots:
    void SampleFormRoundTrip() {
        SoilDirectory d;
        QVERIFY(d.opened);
        // This snapshot is compared after each step to show which steps left the header alone.
        const SampleInfo before = d.ws.spectrum.info;
        {
            // OK on an unchanged form changes nothing, not even by rounding.
            ui::SampleInformationDialog dialog(d.ws);
            QCOMPARE(dialog.windowTitle(),
                     QStringLiteral("Header data for spectrum file:- SOIL0001.dat"));
            dialog.show();
            dialog.accept();
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QVERIFY(d.ws.spectrum.info == before);
            QVERIFY(!d.ws.spectrum.modified);
            QVERIFY(d.prompt.prompts().empty());
        }
        {
            // Cancel drops what was typed.
            ui::SampleInformationDialog dialog(d.ws);
            dialog.Box("title")->setText(QStringLiteral("Not applied"));
            dialog.reject();
            QVERIFY(d.ws.spectrum.info == before);
        }
        ui::SampleInformationDialog dialog(d.ws);
        // Sizing the dialogue to its hint makes the screenshot show the whole form.
        dialog.resize(dialog.sizeHint());
        dialog.show();
        QVERIFY(testing::SaveScreenshot(&dialog, "sample-dialog"));
        // The stamps of the example detector's calibration are dated.
        QVERIFY(!dialog.StampText(0).startsWith(QStringLiteral("No Energy")));
        // The spectrum carries its own calibration: the geometry is shown only.
        QVERIFY(!dialog.geometryBox()->isEnabled());
        QCOMPARE(dialog.geometryBox()->currentText(), QStringLiteral("Soil 450 g pot on end cap"));

        // A bad date keeps the dialogue open and applies nothing.
        dialog.Box("title")->setText(QStringLiteral("Garden soil"));
        // The month "Abc" is not a month name, so the date check fails on accept.
        dialog.Box("irradDate")->setText(QStringLiteral("12-Abc-21"));
        dialog.accept();
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.result() != int(QDialog::Accepted));
        // Exactly one prompt is expected, the date error, and the title typed alongside it is not
        // applied either.
        QCOMPARE(d.prompt.prompts().size(), std::size_t(1));
        QCOMPARE(d.prompt.prompts()[0].text,
                 std::string("The Date should be in the format dd-mmm-yy"));
        QVERIFY(d.ws.spectrum.info == before);

        // Leaving the sample date: a sample time equal to the collection time
        // on another day becomes 12:00.
        dialog.Box("irradDate")->clear();
        dialog.Box("sampleDate")->setText(QStringLiteral("1-Jan-2020"));
        // The sample time is copied from the collection time so the two are equal, which is the
        // case the 12:00 rule acts on.
        dialog.Box("sampleTime")->setText(dialog.Box("collectTime")->text());
        // The signal is emitted by hand, standing in for the focus leaving the box.
        emit dialog.Box("sampleDate")->editingFinished();
        QCOMPARE(dialog.Box("sampleTime")->text(), QStringLiteral("12:00"));

        // Accepting now succeeds because the bad irradiation date was cleared; the cleared box
        // leaves IrradDate unset.
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(TitleText(d.ws.spectrum.info), std::string("Garden soil"));
        QVERIFY((d.ws.spectrum.info.SampleDate == DateStamp{1, 1, 2020}));
        QVERIFY((d.ws.spectrum.info.SampleTime == TimeStamp{12, 0}));
        QVERIFY(!d.ws.spectrum.info.IrradDate.isSet());
        QVERIFY(d.ws.spectrum.modified);
    }

    // The sample size box applies when it loses the focus, even if the
    // dialogue is cancelled afterwards.
    void SampleSizeAppliesOnLeavingItsBox() {
        SoilDirectory d;
        QVERIFY(d.opened);
        ui::SampleInformationDialog dialog(d.ws);
        dialog.Box("sampleSize")->setText(QStringLiteral("0.25"));
        // The value is applied on this signal alone, with no accept. The box is then rewritten
        // with four decimals, turning 0.25 into 0.2500.
        emit dialog.Box("sampleSize")->editingFinished();
        QCOMPARE(d.ws.spectrum.info.SampleSize, 0.25f);
        QCOMPARE(dialog.Box("sampleSize")->text(), QStringLiteral("0.2500"));
        QVERIFY(d.ws.spectrum.modified);
    }

    // With the density correction on, a new dry weight is put in force at
    // once: the efficiency follows the weight between the pot's standards,
    // and a geometry without density calibrations takes it out of force.
    void DensityCorrectionFollowsTheWeight() {
        SoilDirectory d;
        QVERIFY(d.opened);
        d.ws.params.DensityCorr = 1;
        d.ws.spectrum.info.DetectorFile = 1;
        // Density correction is switched on for detector file 1 and must check out before the
        // dialogue opens, or the later comparisons mean nothing.
        QVERIFY(CheckDensityCorrection(d.ws, true));
        ui::SampleInformationDialog dialog(d.ws);
        // This is the efficiency before the weight changes, the baseline that the lighter sample
        // is compared against at the same argument.
        const float at450 = EfficiencyAt(d.ws, 46.5f, nullptr);
        dialog.Box("dryWeight")->setText(QStringLiteral("200"));
        emit dialog.Box("dryWeight")->editingFinished();
        QCOMPARE(d.ws.spectrum.info.SampleWht, 200.0f);
        QVERIFY(DensityCorrectionInForce(d.ws));
        // After the dry weight drops to 200, the efficiency at the same point must exceed the
        // baseline by more than 30 percent.
        QVERIFY(EfficiencyAt(d.ws, 46.5f, nullptr) > 1.3f * at450);

        // Index 1 is the second entry in the geometry box.
        dialog.ChooseGeometryAt(1);  // the Marinelli beaker: no density calibration
        QVERIFY(!DensityCorrectionInForce(d.ws));
        QVERIFY(MissingDensityCorrection(d.ws).find("has not been performed") != std::string::npos);
    }

    // Another geometry of the detector file: the boxes are applied first, then
    // that geometry's calibration is loaded and shown.
    void GeometryChoiceLoadsTheGeometry() {
        SoilDirectory d;
        QVERIFY(d.opened);
        d.ws.spectrum.info.DetectorFile = 1;
        // Naming detector file 1 and geometry 1 enables the box, unlike the opened spectrum in
        // SampleFormRoundTrip.
        d.ws.spectrum.info.GeomNum = 1;
        ui::SampleInformationDialog dialog(d.ws);
        QComboBox* box = dialog.geometryBox();
        QVERIFY(box->isEnabled());
        QCOMPARE(box->count(), 2);
        QCOMPARE(box->currentText(), QStringLiteral("1 - Soil 450 g pot on end cap"));
        // Item texts are numbered from 1, so box index 1 is geometry 2.
        QCOMPARE(box->itemText(1), QStringLiteral("2 - 1 L Marinelli beaker, water"));

        dialog.Box("title")->setText(QStringLiteral("Water, tap"));
        dialog.ChooseGeometryAt(1);
        QCOMPARE(d.ws.spectrum.info.GeomNum, std::int16_t(2));
        QCOMPARE(d.ws.spectrum.calibration.geometryDescription.str(),
                 std::string("1 L Marinelli beaker, water"));
        // The title typed before choosing survives, because the boxes are applied before the new
        // geometry's calibration is loaded and the form is redrawn.
        QCOMPARE(TitleText(d.ws.spectrum.info), std::string("Water, tap"));
        QCOMPARE(dialog.Box("title")->text(), QStringLiteral("Water, tap"));
        QCOMPARE(box->currentText(), QStringLiteral("2 - 1 L Marinelli beaker, water"));
        QVERIFY(d.ws.spectrum.modified);
    }

    void DetectorFileEditSavedAndReRead() {
        SoilDirectory d;
        QVERIFY(d.opened);
        // The privilege makes the fields editable; the next test shows them read-only without it.
        d.ws.privileged = true;
        const auto before = ReadWholeFile(d.Path("Det_01.cal"));
        QVERIFY(before.has_value());
        // The queued path answers the file dialogue that OpenDetectorFileForEdit shows.
        d.files.Queue(d.Path("Det_01.cal"));
        auto edit = OpenDetectorFileForEdit(d.ws);
        QVERIFY(edit.has_value());
        QVERIFY(!edit->rows.empty());
        const int geometry = edit->rows[0].geometry;

        ui::DetectorFileDialog dialog(d.ws, std::move(*edit));
        dialog.show();
        QCOMPARE(dialog.rows()->topLevelItemCount(), int(dialog.edit().rows.size()));
        QCOMPARE(dialog.Field("geometry")->text(), QString::number(geometry));
        dialog.Field("description")->setText(QStringLiteral("Pot 500 ml, soil"));
        dialog.Field("backgroundFile")->setText(QStringLiteral("BKGD0001.bkg"));
        // Enter copies the fields into the first row of the list only; the file bytes are compared
        // just after to show nothing has been written yet.
        dialog.Enter();
        QCOMPARE(dialog.rows()->topLevelItem(0)->text(1), QStringLiteral("Pot 500 ml, soil"));
        QCOMPARE(dialog.rows()->topLevelItem(0)->text(2), QStringLiteral("BKGD0001.bkg"));
        QVERIFY(testing::SaveScreenshot(&dialog, "detector-file-dialog"));
        QVERIFY(ReadWholeFile(d.Path("Det_01.cal")) == before);  // nothing written yet

        // Closing asks; Cancel keeps the dialogue, Yes writes.
        d.prompt.Queue(kAnswerCancel);
        // Each reject asks a question: the first, answered Cancel, keeps the dialogue open; the
        // second, answered Yes, writes the file and closes it.
        dialog.reject();
        QVERIFY(dialog.isVisible());
        d.prompt.Queue(kAnswerYes);
        dialog.reject();
        QVERIFY(!dialog.isVisible());
        QVERIFY(dialog.fileChanged());

        // The geometries for detector 1 are read back from the written file, so the new
        // description proves it was saved.
        const auto geometries = CalibratedGeometries(d.ws, 1);
        QVERIFY(!geometries.empty());
        QCOMPARE(geometries[0].description, std::string("Pot 500 ml, soil"));
        d.files.Queue(d.Path("Det_01.cal"));
        const auto reread = OpenDetectorFileForEdit(d.ws);
        QVERIFY(reread.has_value());
        // Column 2 of the reread first row holds its background file name.
        QCOMPARE(DetectorRowColumns(reread->rows[0])[2], std::string("BKGD0001.bkg"));
    }

    void DetectorFileIsReadOnlyWithoutThePrivilege() {
        SoilDirectory d;
        d.ws.privileged = false;
        d.files.Queue(d.Path("Det_01.cal"));
        auto edit = OpenDetectorFileForEdit(d.ws);
        QVERIFY(edit.has_value());
        ui::DetectorFileDialog dialog(d.ws, std::move(*edit));
        QVERIFY(dialog.Field("description")->isReadOnly());
        // Setting text from code bypasses read-only, yet closing raises no prompt and writes
        // nothing.
        dialog.Field("description")->setText(QStringLiteral("typed anyway"));
        dialog.reject();  // nothing to ask, nothing written
        QVERIFY(d.prompt.prompts().empty());
        QVERIFY(!dialog.fileChanged());
    }

    void BackgroundListingOfAFixtureDirectory() {
        SoilDirectory d;
        QVERIFY(d.opened);
        const fs::path bkg = d.Path("bkg");
        fs::create_directories(bkg);
        // The two valid records differ in the case of their extensions, so the listing must accept
        // both .bkg and .BKG.
        for (const auto& [name, title] : {std::pair{"castle.bkg", "Lead castle, 3 days"},
                                          std::pair{"room.BKG", "Counting room"}}) {
            BackgroundRecord record;
            record.peakCount = 2;
            record.title.set(title);
            std::vector<std::uint8_t> bytes = {0xFF, 0x00};
            const auto body = EncodeBackground(record);
            bytes.insert(bytes.end(), body.begin(), body.end());
            testing::WriteBytes(bkg / name, bytes);
        }
        // broken.bkg holds three bytes and is still listed, while notes.txt, with the same first
        // two bytes as the records, is not. The listing therefore goes by extension, not contents,
        // and sorts by name with broken.bkg first.
        testing::WriteBytes(bkg / "broken.bkg", {1, 2, 3});
        testing::WriteBytes(bkg / "notes.txt", {0xFF, 0x00});
        d.ws.params.BackgroundDir.set(bkg.string());
        // Subtraction starts off, so its later value of 1 shows that a successful accept turned it
        // on.
        d.ws.params.BkgSubtract = 0;

        ui::BackgroundFileDialog dialog(d.ws, false);
        dialog.show();
        QTreeWidget* list = dialog.listing();
        QCOMPARE(list->topLevelItemCount(), 3);
        QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("broken.bkg"));
        QCOMPARE(list->topLevelItem(1)->text(0), QStringLiteral("castle.bkg"));
        QCOMPARE(list->topLevelItem(1)->text(1), QStringLiteral("Lead castle, 3 days"));
        QCOMPARE(list->topLevelItem(2)->text(1), QStringLiteral("Counting room"));
        QVERIFY(d.status.last().find("the required Background filename, then select 'Open'") !=
                std::string::npos);
        QVERIFY(testing::SaveScreenshot(&dialog, "background-dialog"));

        // A name that breaks the rules, or names no file, keeps the listing.
        dialog.nameBox()->setText(QStringLiteral("much-too-long"));
        dialog.accept();
        QVERIFY(dialog.isVisible());
        QVERIFY(d.prompt.Saw("The complete filename name should be 12 or less characters"));
        // The prompt names absent.bkg, so the extension is appended to a name typed without one.
        dialog.nameBox()->setText(QStringLiteral("absent"));
        dialog.accept();
        QVERIFY(d.prompt.Saw("Background file absent.bkg was not found"));
        // Neither failed accept changed the subtraction setting.
        QCOMPARE(d.ws.params.BkgSubtract, std::int32_t(0));

        // Selecting a row fills the name box with its file name, keeping the case of .BKG.
        list->setCurrentItem(list->topLevelItem(2));
        QCOMPARE(dialog.nameBox()->text(), QStringLiteral("room.BKG"));
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(d.ws.params.DefaultBkgFile.str(), std::string("room.BKG"));
        QCOMPARE(d.ws.params.BkgSubtract, std::int32_t(1));
        // The peak count and title are those of the record written above, which shows the chosen
        // file was read.
        QCOMPARE(d.ws.spectrum.background.peakCount, std::int16_t(2));
        QCOMPARE(d.ws.spectrum.background.title.str(), std::string("Counting room"));
    }

    void LibrarySelectionApplied() {
        SoilDirectory d;
        QVERIFY(d.opened);
        const std::string analysis = d.ws.params.AnalysisLib.str();
        ui::LibrarySelectionDialog dialog(d.ws);
        QCOMPARE(Latin1(dialog.NameBox(0)->text()), analysis);
        dialog.show();

        d.files.Queue(d.ws.librariesDir() / "EnvSearch.lib");
        dialog.Browse(0);
        d.files.Queue(d.ws.librariesDir() / "EnvLOD.lib");
        dialog.Browse(1);
        // Nothing is queued, so this browse is cancelled, though its title is still recorded in
        // lastTitle.
        dialog.Browse(2);  // cancelled: the box keeps its name
        QCOMPARE(d.files.lastTitle, std::string("Select Library"));
        QCOMPARE(dialog.NameBox(0)->text(), QStringLiteral("EnvSearch.lib"));
        QVERIFY(testing::SaveScreenshot(&dialog, "library-dialog"));
        QCOMPARE(d.ws.params.AnalysisLib.str(), analysis);  // nothing before OK

        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // OK applies both browsed names and loads the analysis library; the peak-search library's
        // name is set too.
        QCOMPARE(d.ws.params.AnalysisLib.str(), std::string("EnvSearch.lib"));
        QCOMPARE(d.ws.library.name, std::string("EnvSearch.lib"));
        QVERIFY(d.ws.library.nuclideCount() > 0);
        QCOMPARE(d.ws.params.PeakSearchLib.str(), std::string("EnvLOD.lib"));
    }

    void OpenAndSaveAnalysisLibrary() {
        SoilDirectory d;
        QVERIFY(d.opened);
        d.files.Queue(d.ws.librariesDir() / "EnvLOD.lib");
        // It returns 1 once the queued library is loaded into the workspace.
        QCOMPARE(ui::OpenAnalysisLibrary(d.ws, nullptr), 1);
        QCOMPARE(d.ws.library.name, std::string("EnvLOD.lib"));
        const int nuclides = d.ws.library.nuclideCount();

        d.files.Queue(d.ws.librariesDir() / "Copy.lib");
        QCOMPARE(ui::SaveAnalysisLibraryAs(d.ws, nullptr), 1);
        QCOMPARE(d.files.lastTitle, std::string("Save current Library"));
        // Reloading the saved copy and comparing nuclide counts shows that Save As wrote the whole
        // library.
        QVERIFY(LoadAnalysisLibrary(d.ws, "Copy.lib") == 1);
        QCOMPARE(d.ws.library.nuclideCount(), nuclides);
    }

    void ExportSpectrumAsTextWritesTheChannels() {
        SoilDirectory d;
        QVERIFY(d.opened);
        d.ws.params.TextChannelsPerLine = 8;
        // With no header lines, every line of the file is a line of channels, eight to a line.
        d.ws.params.TextHeaderLines = 0;
        // Nothing is queued, so the save dialogue is cancelled, the call returns 0 and no file is
        // written.
        QCOMPARE(ui::ExportSpectrumAsText(d.ws, nullptr), 0);  // cancelled
        QCOMPARE(d.files.lastTitle, std::string("Save Text Spectral Data File"));
        // The name is given without an extension, and the file is read back as soil.txt.
        d.files.Queue(d.Path("soil"));
        QCOMPARE(ui::ExportSpectrumAsText(d.ws, nullptr), 1);
        const auto bytes = ReadWholeFile(d.Path("soil.txt"));
        QVERIFY(bytes.has_value());
        const std::string text(bytes->begin(), bytes->end());
        const int channels = d.ws.spectrum.info.NumChannels;
        // Integer division rounded up counts a partial last line: 1024 channels give 128 lines and
        // 1025 give 129.
        QCOMPARE(int(std::count(text.begin(), text.end(), '\n')), (channels + 7) / 8);
        // An rfind at position 0 returns 0 only when the text begins with four spaces and a zero.
        QVERIFY(text.rfind("    0", 0) == 0);
    }
};

QTEST_MAIN(DialogTest)
#include "dialog_tests.moc"
