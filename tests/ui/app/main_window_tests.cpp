// The main window driven as an analyst drives it, on a copy of the example
// working directory: open the soil spectrum, analyse it, stop an analysis,
// answer the questions before leaving, drop a file on the window.

#include <QAction>
#include <QLineEdit>
#include <QMimeData>
#include <QStatusBar>
#include <QUrl>
#include <QtTest>
#include <filesystem>

#include "analysis/parameters/defaults_load.h"
#include "screenshot.h"
#include "support/shell_fixture.h"
#include "ui/app/main_window.h"
#include "ui/report/report_window.h"
#include "ui/dialogs/background_file_dialog.h"
#include "workspace/background_file.h"
#include "workspace/workspace.h"
#include "ui/plot/spectrum_plot.h"

using namespace corvalites;
namespace fs = std::filesystem;

namespace {

// The example working directory with its defaults loaded, as the desktop
// program starts in it.
struct ExampleDirectory : testing::ShellFixture {
    ExampleDirectory() {
        fs::copy(fs::path(CORVALITES_SOURCE_DIR) / "examples", dir.path(),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        ws.programDir = dir.path();
        loaded = LoadDefaults(ws, 0) == 1;
    }
    QString File(const char* name) const { return QString::fromStdString((dir.path() / name).string()); }
    bool loaded = false;
};

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void OpensAnalysesAndShowsTheSoilSpectrum() {
        ExampleDirectory d;
        QVERIFY(d.loaded);
        ui::MainWindow window(d.ws);
        window.resize(1400, 860);
        window.show();
        const ui::MainActions& a = window.actions();
        QVERIFY(!a.fullAnalysis->isEnabled());  // nothing to analyse yet

        QVERIFY(window.OpenFile(d.File("SOIL0001.dat")));
        QCOMPARE(window.windowTitle(), QStringLiteral("Corvalites - SOIL0001.dat"));
        QVERIFY(a.fullAnalysis->isEnabled());
        QVERIFY(!a.quantitative->isEnabled());  // needs a finished fit

        a.fullAnalysis->trigger();
        QVERIFY(fs::exists(d.dir.path() / "Main Report.txt"));
        QVERIFY(d.ws.peaks.count > 20);
        QVERIFY(a.quantitative->isEnabled());
        QVERIFY(!a.abort->isEnabled());
        QVERIFY(window.plot()->TitleText().startsWith(QStringLiteral("Linear Plot - Y Max is ")));
        QVERIFY(testing::SaveScreenshot(&window, "main-window-soil-analysed"));

        // The Reports menu shows the report in the report window; a
        // calibration's report is offered only once it has been written.
        QAction* mainReport = a.reports->actions().first();
        QVERIFY(!a.reports->actions().last()->isEnabled());  // no re-calibration report
        mainReport->trigger();
        QVERIFY(window.reportWindow()->isVisible());
        QCOMPARE(window.reportWindow()->windowTitle(), QStringLiteral("Main Report"));
        QCOMPARE(window.reportWindow()->currentPath(), d.dir.path() / "Main Report.txt");
    }

    // Abort while the analysis runs: the window takes the click between two
    // steps and the analysis stops without writing its main report.
    void AbortStopsARunningAnalysis() {
        ExampleDirectory d;
        ui::MainWindow window(d.ws);
        window.show();
        QVERIFY(window.OpenFile(d.File("SOIL0001.dat")));
        const ui::MainActions& a = window.actions();
        // Queued now, taken the first time the analysis lets the window in.
        bool abortWasLive = false;
        QMetaObject::invokeMethod(&window, [&] {
            abortWasLive = a.abort->isEnabled() && !a.fullAnalysis->isEnabled();
            a.abort->trigger();
        }, Qt::QueuedConnection);
        a.fullAnalysis->trigger();
        QVERIFY(abortWasLive);
        QVERIFY(!fs::exists(d.dir.path() / "Main Report.txt"));
        QVERIFY(a.fullAnalysis->isEnabled());  // the window is back to normal
    }

    void LeavingAsksAboutAModifiedCalibration() {
        ExampleDirectory d;
        ui::MainWindow window(d.ws);
        window.show();
        QVERIFY(window.OpenFile(d.File("SOIL0001.dat")));
        d.ws.calibrationModified = true;
        d.prompt.Queue(kAnswerCancel);
        QVERIFY(!window.close());  // Cancel keeps the window
        QVERIFY(d.prompt.Saw("Save changes to a Detector file ?"));
        d.prompt.Queue(kAnswerNo);
        QVERIFY(window.close());
        QVERIFY(!d.ws.calibrationModified);
    }

    void ADroppedFileIsOpened() {
        ExampleDirectory d;
        ui::MainWindow window(d.ws);
        window.show();
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(d.File("WATR0001.dat"))});
        // As a drag does: entering the window makes it the drop's target.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &drop);
        QVERIFY2(d.ws.spectrum.present, d.prompt.prompts().empty()
                                            ? "nothing was said"
                                            : d.prompt.prompts().back().text.c_str());
        QCOMPARE(QString::fromStdString(d.ws.spectrum.fileName), QStringLiteral("WATR0001.dat"));
    }

    // Picking a region on the plot, refitting it, and inserting and deleting
    // a peak with the mouse act on the peak list the analysis left.
    void RegionCommandsActOnThePickedRegion() {
        ExampleDirectory d;
        ui::MainWindow window(d.ws);
        window.show();
        QVERIFY(window.OpenFile(d.File("SOIL0001.dat")));
        window.actions().fullAnalysis->trigger();
        const int peaks = d.ws.peaks.count;
        const int channel = static_cast<int>(d.ws.peaks[peaks / 2].centroid);
        emit window.plot()->fitRegionRequested(channel);
        QVERIFY2(window.plot()->RegionText().startsWith(QStringLiteral("Fitting region is from")),
                 qPrintable(window.plot()->RegionText()));

        const int free = channel + 40;  // between peaks: nothing there yet
        emit window.plot()->insertPeakRequested(free);
        QCOMPARE(d.ws.peaks.count, peaks + 1);
        emit window.plot()->deletePeakRequested(free);
        QCOMPARE(d.ws.peaks.count, peaks);

        window.actions().clearPeaks->trigger();
        QCOMPARE(d.ws.peaks.count, 0);
        QVERIFY(!window.actions().fitPeaks->isEnabled());
    }

    // The file is named in the listing first; the analysis then writes it
    // and puts it in use.
    void AnalyseAndSaveAsBackgroundWritesTheChosenFile() {
        ExampleDirectory d;
        ui::MainWindow window(d.ws);
        window.show();
        QVERIFY(window.OpenFile(d.File("BKGD0001.dat")));
        bool named = false;
        QTimer::singleShot(0, &window, [&] {
            auto* listing = qobject_cast<ui::BackgroundFileDialog*>(QApplication::activeModalWidget());
            if (!listing) return;
            listing->nameBox()->setText(QStringLiteral("shield"));
            listing->accept();
            named = true;
        });
        window.actions().saveAsBackground->trigger();
        QVERIFY(named);
        const auto dir = BackgroundDirectory(d.ws);
        QVERIFY(dir.has_value());
        QVERIFY(fs::exists(*dir / "shield.bkg"));
        QCOMPARE(QString::fromStdString(d.ws.params.DefaultBkgFile.str()), QStringLiteral("shield.bkg"));
        // The file written is the one now in use.
        QVERIFY(d.ws.spectrum.background.peakCount > 0);
        QCOMPARE(QString::fromStdString(d.ws.spectrum.background.fileName.str()), QStringLiteral("BKGD0001.dat"));
        QCOMPARE(d.ws.params.BkgSubtract, 1);
    }

    void AnUnknownExtensionIsToldAndNothingOpens() {
        ExampleDirectory d;
        ui::MainWindow window(d.ws);
        QVERIFY(!window.OpenFile(d.File("report.tpl")));
        QVERIFY(d.prompt.Saw("Unknown Spectrum data file extension:- tpl"));
        QVERIFY(!d.ws.spectrum.present);
    }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_tests.moc"
