// The spectrum plot over the analysed example soil spectrum, driven by keys
// and mouse as an analyst would: readouts, scales, expand, the fitted region,
// an overlap, the calibration plots and the image outputs.

#include <QClipboard>
#include <QFile>
#include <QMenu>
#include <QPrinter>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <cmath>
#include <memory>

#include "analysis/full_analysis.h"
#include "analysis/peak_search_command.h"
#include "calibration/current_calibration.h"
#include "display/display_state.h"
#include "display/overlap_open.h"
#include "display/plot_window.h"
#include "peaks/fit_region.h"
#include "peaks/fitting_driver.h"
#include "reports/peak_fit_report.h"
#include "screenshot.h"
#include "support/example_workspace.h"
#include "ui/plot/plot_fit_observer.h"
#include "ui/plot/plot_painter.h"
#include "ui/plot/possible_nuclides_panel.h"
#include "ui/plot/spectrum_plot.h"

using namespace corvalites;
namespace fs = std::filesystem;

namespace {

// Example files are found under the source tree the build passes in, not the working directory.
fs::path Example(const char* name) { return fs::path(CORVALITES_SOURCE_DIR) / "examples" / name; }

// Answers every open dialogue with one file, remembering what it was asked.
class ChosenFile : public FileDialogs {
  public:
    explicit ChosenFile(fs::path path) : path_(std::move(path)) {}
    // Save dialogues answer nullopt, the same result as a cancelled dialogue.
    std::optional<fs::path> ChooseSaveFile(const std::string&, const std::string&, const fs::path&,
                                           const std::string&) override {
        return std::nullopt;
    }
    std::optional<fs::path> ChooseOpenFile(const std::string& title, const std::string& filter,
                                           const fs::path&, const std::string&) override {
        // The title and filter are recorded so a test can check what the open dialogue was asked
        // to show.
        lastTitle = title;
        lastFilter = filter;
        return path_;
    }
    std::string lastTitle, lastFilter;

  private:
    fs::path path_;
};

// Keeps a copy of the completed region holding the largest fitted peak.
class StrongestRegion : public FitObserver {
  public:
    void RegionCompleted(Workspace&, const FitRegion& region,
                         std::span<const CompletedPeak> peaks) override {
        // Every peak is checked, so a region holding several peaks may be copied more than once;
        // only the last copy, from the largest peak seen so far, remains.
        for (const CompletedPeak& p : peaks) {
            // The comparison is strict, so a later tie never replaces the region already kept, and
            // peaks with zero or negative area are never kept.
            if (p.shown.fittedArea <= largestArea) continue;
            largestArea = p.shown.fittedArea;
            *kept = region;
        }
    }
    // The copy lives on the heap and is assigned through the pointer, so kept.get() returns the
    // same address across every completed region.
    std::unique_ptr<FitRegion> kept = std::make_unique<FitRegion>();
    double largestArea = 0.0;
};

}  // namespace

class SpectrumPlotTest : public QObject {
    Q_OBJECT

  private:
    // Valid only after initTestCase has created soil.
    Workspace& ws() { return soil->ws; }
    // Geometry is rebuilt from the current widget size, font, view state and fitted region, so it
    // is called again after any change to the window.
    ui::PlotGeometry Geometry() {
        return ui::GeometryOf(plot->rect(), plot->fontMetrics(), {ws(), state, plot->FittedRegion(), {}});
    }
    // Peaks are numbered from 1 to count inclusive, and a tie keeps the lower number. With no
    // peaks the function still returns 1, which initTestCase rules out by requiring more than
    // five.
    int LargestPeak() {
        int best = 1;
        for (int i = 1; i <= ws().peaks.count; ++i)
            if (ws().peaks[i].fittedArea > ws().peaks[best].fittedArea) best = i;
        return best;
    }

    std::unique_ptr<testing::ExampleWorkspace> soil;
    DisplayState state;
    std::unique_ptr<ui::SpectrumPlot> plot;

  private slots:
    // Runs once: the analysed workspace and the plot are shared by every test, so tests see each
    // other's workspace changes. FullAnalysis reports success as 1.
    void initTestCase() {
        soil = std::make_unique<testing::ExampleWorkspace>(Example("SOIL0001.dat"), kFormatNative);
        QVERIFY(soil->opened);
        QCOMPARE(FullAnalysis(ws()), 1);
        QVERIFY(ws().peaks.count > 5);
        plot = std::make_unique<ui::SpectrumPlot>(ws(), state);
        plot->resize(1200, 600);
        plot->show();
        // Waiting for the window to be exposed gives the plot a real size and focus before keys
        // and mouse events are sent.
        QVERIFY(QTest::qWaitForWindowExposed(plot.get()));
    }

    // Runs before each test and resets the view settings. The cursor and any overlap are not
    // reset, so each test sets those itself.
    void init() {
        state.expanded = false;
        state.magnification = 1;
        state.yScale = YScale::kLinear;
        state.content = PlotContent::kSpectrum;
        plot->SetFitRegion(nullptr);
    }

    void AnalysedSpectrumReadsOutUnderTheCursor() {
        const PeakRecord& peak = ws().peaks[LargestPeak()];
        plot->MoveCursor(peak.nearestChannel);
        const int c = peak.nearestChannel;
        const QString expected = QString::asprintf("Cursor at Chan %d, %3.1f keV with %1.0f counts", c,
                                                   ChannelToEnergy(ws(), float(c)), ws().spectrum.counts[c]);
        QCOMPARE(plot->CursorReadout(), expected);

        // The maximum starts at 1 and the scan begins at channel 2, so channels 0 and 1 never set
        // the title. The value is rounded, so a peak count of 1234.6 is shown as 1235.
        double largest = 1.0;
        for (int i = 2; i < ws().spectrum.info.NumChannels; ++i)
            largest = std::max(largest, ws().spectrum.counts[i]);
        QCOMPARE(plot->TitleText(), QString("Linear Plot - Y Max is %1 counts").arg(std::lround(largest)));
        QVERIFY(testing::SaveScreenshot(plot.get(), "plot-soil-analysed"));
    }

    void KeysMoveTheCursorAndChangeTheView() {
        plot->MoveCursor(1000);
        QSignalSpy moved(plot.get(), &ui::SpectrumPlot::cursorMoved);
        QTest::keyClick(plot.get(), Qt::Key_Right);
        QTest::keyClick(plot.get(), Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(plot.get(), Qt::Key_Left);
        // Plain Right and Left cancel each other, so reaching 1010 from 1000 means Shift+Right
        // moves 10 channels.
        QCOMPARE(state.cursor, 1010);
        QCOMPARE(moved.count(), 3);
        QCOMPARE(moved.last().at(0).toInt(), 1010);
        QTest::keyClick(plot.get(), Qt::Key_End);
        QCOMPARE(state.cursor, ws().spectrum.info.NumChannels - 1);
        QTest::keyClick(plot.get(), Qt::Key_Right);
        // Right at the last channel leaves the cursor where it is.
        QCOMPARE(state.cursor, ws().spectrum.info.NumChannels - 1);
        QTest::keyClick(plot.get(), Qt::Key_Home);
        QCOMPARE(state.cursor, 0);

        QTest::keyClick(plot.get(), Qt::Key_Up);
        QTest::keyClick(plot.get(), Qt::Key_Up);
        QVERIFY(plot->TitleText().endsWith(" ( times 3 magnification )"));
        // Four Downs from times 3 are more than needed, which checks that the magnification stops
        // at 1.
        for (int i = 0; i < 4; ++i) QTest::keyClick(plot.get(), Qt::Key_Down);
        QCOMPARE(state.magnification, 1);
        QVERIFY(!plot->TitleText().contains("magnification"));

        QTest::keyClick(plot.get(), Qt::Key_L);
        QVERIFY(plot->TitleText().startsWith("Log Plot - Y Max is "));
        QTest::keyClick(plot.get(), Qt::Key_S);
        QVERIFY(plot->TitleText().startsWith("SqRt Plot - Y Max is "));
        QTest::keyClick(plot.get(), Qt::Key_Q);
        QVERIFY(plot->TitleText().startsWith("Linear Plot - Y Max is "));

        plot->MoveCursor(2000);
        QTest::keyClick(plot.get(), Qt::Key_E);
        QVERIFY(state.expanded);
        // The expanded window spans a quarter of the data area's pixel width in channels; a data
        // area 1000 pixels wide gives a 250-channel window.
        const int quarter = static_cast<int>(Geometry().data().width()) / 4;
        QCOMPARE(state.window.width(), quarter);
        QVERIFY(state.window.first <= 2000 && state.window.last >= 2000);
        QTest::keyClick(plot.get(), Qt::Key_E);
        QVERIFY(!state.expanded);
    }

    void MouseMovesZoomsAndSelects() {
        const ui::PlotGeometry g = Geometry();
        const int target = 3000;
        QSignalSpy moved(plot.get(), &ui::SpectrumPlot::cursorMoved);
        // The click lands on the centre of the target channel, halfway up the data area.
        QTest::mouseClick(plot.get(), Qt::LeftButton, {}, QPointF(g.XOfCentre(target), g.data().center().y()).toPoint());
        QCOMPARE(moved.count(), 1);
        // Within the channels one pixel column covers.
        const double perPixel = g.window().width() / g.data().width();
        // For example, a 4096-channel window over 1024 pixels gives 4 channels per pixel, so the
        // cursor may be up to 5 channels from the target.
        QVERIFY(std::abs(state.cursor - target) <= perPixel + 1);

        // The wheel zooms in around the pointer: the channel under it stays.
        const QPointF at(g.XOfCentre(target), g.data().center().y());
        // An angle delta of 240 is two 120-unit wheel notches upward.
        QWheelEvent wheel(at, plot->mapToGlobal(at), {}, QPoint(0, 240), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(plot.get(), &wheel);
        QVERIFY(state.expanded);
        QVERIFY(state.window.width() < ws().spectrum.info.NumChannels);
        QVERIFY(std::abs(Geometry().ChannelAt(at.x()) - target) <= 2);

        // Shift and drag: the band becomes the window, and Set Limits offers it.
        plot->ToggleExpand();
        QVERIFY(!state.expanded);
        const ui::PlotGeometry whole = Geometry();
        const QPoint from = QPointF(whole.XOfCentre(1500), whole.data().center().y()).toPoint();
        const QPoint to = QPointF(whole.XOfCentre(1800), whole.data().center().y()).toPoint();
        QTest::mousePress(plot.get(), Qt::LeftButton, Qt::ShiftModifier, from);
        // The move event reports the left button as held, with Shift, so the plot treats it as a
        // drag between press and release.
        QMouseEvent drag(QEvent::MouseMove, QPointF(to), plot->mapToGlobal(QPointF(to)), Qt::NoButton,
                         Qt::LeftButton, Qt::ShiftModifier);
        QApplication::sendEvent(plot.get(), &drag);
        QTest::mouseRelease(plot.get(), Qt::LeftButton, Qt::ShiftModifier, to);
        QVERIFY(state.expanded);
        QVERIFY(std::abs(state.window.first - 1500) <= perPixel + 1);
        QVERIFY(std::abs(state.window.last - 1800) <= perPixel + 1);

        QSignalSpy limits(plot.get(), &ui::SpectrumPlot::setLimitsRequested);
        // A zero-delay timer runs at the next pass of the event loop, which lets it reach the
        // popup the context event opens, trigger Set Limits and close the popup.
        QTimer::singleShot(0, [] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu);
            for (QAction* action : menu->actions())
                if (action->text().startsWith("Set Limits")) action->trigger();
            menu->close();
        });
        QContextMenuEvent context(QContextMenuEvent::Mouse, Geometry().data().center().toPoint());
        QApplication::sendEvent(plot.get(), &context);
        QCOMPARE(limits.count(), 1);
        QCOMPARE(limits.at(0).at(0).toInt(), state.window.first);
        QCOMPARE(limits.at(0).at(1).toInt(), state.window.last);

        // A double click on a peak asks for its region.
        plot->ToggleExpand();
        const PeakRecord& peak = ws().peaks[LargestPeak()];
        QSignalSpy region(plot.get(), &ui::SpectrumPlot::regionRequested);
        const ui::PlotGeometry now = Geometry();
        // The double click is placed at the peak's centroid, and the requested region is reported
        // by the peak's nearest channel.
        QTest::mouseDClick(plot.get(), Qt::LeftButton, {},
                           QPointF(now.XOfChannel(peak.centroid + 0.5), now.data().center().y()).toPoint());
        QCOMPARE(region.count(), 1);
        QCOMPARE(region.at(0).at(0).toInt(), peak.nearestChannel);
    }

    void FollowsTheFitAndExpandsOnTheRegion() {
        // Fit again, the plot following each region and a copy of the region
        // of the strongest peak kept for the expanded view.
        QVERIFY(PeakSearch(ws()));
        // The plot fit observer is given this observer as well, so each completed region reaches
        // it and the strongest region is kept while the plot follows the fit.
        StrongestRegion strongest;
        ui::PlotFitObserver observer(plot.get(), strongest);
        QVERIFY(FitAllPeaks(ws(), observer));
        QVERIFY(observer.regionsShown() > 1);
        QVERIFY(plot->FittedRegion());

        // The kept copy stays alive until the end of this test, when strongest goes out of scope.
        plot->SetFitRegion(strongest.kept.get());
        const FittedRegionCurves* fitted = plot->FittedRegion();
        QVERIFY(fitted && fitted->size() > 0);
        QVERIFY(plot->RegionText().startsWith("Fitting region is from "));
        QVERIFY(plot->RegionText().contains(" continuum - ChiSq is "));

        plot->MoveCursor(fitted->channels.first);
        plot->ToggleExpand();
        // Expanding with the cursor on the region's first channel must show the whole fitted
        // range.
        QVERIFY(state.window.first <= fitted->channels.first && state.window.last >= fitted->channels.last);
        // The top of the plot holds the fitted continuum plus each peak.
        for (int k = 0; k < fitted->size(); ++k)
            for (const auto& peak : fitted->peaks)
                QVERIFY(state.yMax >= fitted->background[k] + peak[k] - 1e-9);
        QVERIFY(testing::SaveScreenshot(plot.get(), "plot-expanded-region-fitted"));
    }

    void LogScaleWithAnOverlapBelowTheSpectrum() {
        ChosenFile chooser(Example("BKGD0001.dat"));
        ws().dialogs = &chooser;
        QCOMPARE(OpenOverlapSpectrum(ws(), state), 1);
        // The dialogue pointer is cleared because the chooser is a local object that is destroyed
        // when the test returns.
        ws().dialogs = nullptr;
        QCOMPARE(chooser.lastTitle, std::string("Open Spectral data file for Overlapped Display"));
        QVERIFY(ws().spectrum.overlayShown);
        // Opening the overlap leaves the main spectrum's file name unchanged.
        QCOMPARE(ws().spectrum.fileName, std::string("SOIL0001.dat"));

        plot->SetYScale(2);
        plot->MoveCursor(ws().peaks[LargestPeak()].nearestChannel);
        // The cursor is read back from the state, as set by MoveCursor.
        const int c = state.cursor;
        QVERIFY(plot->CursorReadout().endsWith(
            QString::asprintf(", overlap value is %3.1f", ws().spectrum.overlay[c] + state.overlapOffset)));
        // Shifted, the overlap meets the spectrum and nowhere rises above it.
        double closest = 1e300;
        // Only channels that both spectra have are compared.
        for (int i = 0; i < std::min<int>(ws().spectrum.info.NumChannels, ws().spectrum.overlayChannels); ++i) {
            const double gap = ws().spectrum.counts[i] - (ws().spectrum.overlay[i] + state.overlapOffset);
            QVERIFY(gap >= -1e-9);
            closest = std::min(closest, gap);
        }
        // The smallest gap is zero, so at the chosen offset the overlap touches the spectrum in at
        // least one channel.
        QVERIFY(std::fabs(closest) < 1e-9);
        QVERIFY(testing::SaveScreenshot(plot.get(), "plot-log-overlap"));
        CloseOverlap(ws(), state);
        // Once the overlap is closed, the readout no longer carries the overlap value.
        QVERIFY(!plot->CursorReadout().contains("overlap"));
    }

    void CalibrationPlots() {
        plot->MoveCursor(1000);
        plot->SetContent(PlotContent::kEfficiency);
        // Calibration plots show a bare scale title with no Y maximum.
        QCOMPARE(plot->TitleText(), QString("Linear Plot"));
        QVERIFY(plot->CalibrationReadout().startsWith("Efficiency is "));
        QCOMPARE(plot->WindowTitleText(), QString("Plot of :- Efficiency Calibration : SOIL0001.dat "));
        QVERIFY(testing::SaveScreenshot(plot.get(), "plot-efficiency-calibration"));

        plot->SetContent(PlotContent::kEnergyCalibration);
        QCOMPARE(plot->CalibrationReadout(),
                 QString::asprintf("Energy is %3.1f keV", ChannelToEnergy(ws(), 1000.0f)));
        QVERIFY(testing::SaveScreenshot(plot.get(), "plot-energy-calibration"));
    }

    void PossibleRadionuclidesAtTheCursor() {
        // Adding 0.5 before truncating rounds a positive channel to the nearest whole one: 1323.4
        // gives 1323 and 1323.6 gives 1324.
        const int c = static_cast<int>(EnergyToChannel(ws(), 661.66f) + 0.5f);
        ui::PossibleNuclidesPanel panel(ws());
        panel.ShowAt(c);
        const QStringList lines = panel.lines();
        QVERIFY(lines.size() >= 7);
        // The first three lines are a fixed heading, the first of them blank.
        QCOMPARE(lines.mid(0, 3), QStringList({"", "  Possible", "Radionuclides"}));
        QVERIFY(lines.contains("    Cs-137"));
        // The probability's sign is the Latin-1 byte 0xE7, shown as U+00E7.
        const auto sign = std::find_if(lines.begin(), lines.end(),
                                       [](const QString& l) { return l.startsWith(" P"); });
        QVERIFY(sign != lines.end());
        QCOMPARE(sign->at(2), QChar(0xE7));
        plot->MoveCursor(0);
        QCOMPARE(plot->PossibleNuclides().size(), 3);  // none at channel 0's energy
    }

    void ImagesClipboardAndPrinting() {
        QTemporaryDir dir;
        // The PNG is written at the requested size rather than the widget's 1200 by 600; the SVG
        // call gives no size.
        QVERIFY(plot->ExportImage(dir.filePath("plot.png"), QSize(800, 400)));
        QCOMPARE(QImage(dir.filePath("plot.png")).size(), QSize(800, 400));
        QVERIFY(plot->ExportImage(dir.filePath("plot.svg")));
        QFile svg(dir.filePath("plot.svg"));
        QVERIFY(svg.open(QIODevice::ReadOnly));
        QVERIFY(svg.readAll().contains("<svg"));

        soil->prompt.Clear();
        plot->CopyToClipboard();
        QVERIFY(soil->prompt.Saw("This image has been copied to the Clipboard"));
        // The clipboard holds an image the size of the widget itself.
        QCOMPARE(QGuiApplication::clipboard()->image().size(), plot->size());

        QPrinter printer;
        // PDF output lets printing run without a printer device.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath("plot.pdf"));
        soil->prompt.Clear();
        plot->Print(&printer);
        // A print that succeeds raises no prompt.
        QVERIFY(soil->prompt.prompts().empty());
        QCOMPARE(printer.docName(), QString("Corvalites Screen Print"));
        QVERIFY(QFileInfo(dir.filePath("plot.pdf")).size() > 0);
        // With no printer, Print reports the failure through the prompt.
        plot->Print(nullptr);
        QVERIFY(soil->prompt.Saw("Could not finish Printing"));
    }
};

// QTEST_MAIN supplies main() and runs initTestCase once, then init before each test slot.
QTEST_MAIN(SpectrumPlotTest)
#include "spectrum_plot_tests.moc"
