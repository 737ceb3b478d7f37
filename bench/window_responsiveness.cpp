// How the desktop window keeps up while a full analysis of the 16384-channel
// germanium spectrum (some 300 peaks) runs on its thread: the longest time
// the window went without taking its input, and how long Abort took to stop
// the analysis. Runs on the offscreen platform; prints one line each.

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/parameters/defaults_load.h"
#include "bench_scene.h"
#include "ui/app/main_window.h"
#include "ui/app/qt_status_line.h"

using namespace corvalites;

namespace {

// Opens the spectrum in a fresh window over a fresh scene, with the status
// bar the desktop program gives the workspace.
struct WindowScene {
    explicit WindowScene(const std::filesystem::path& spectrum) : scene(statusBar), window(scene.ws) {
        statusBar.Attach(&window);
        window.resize(1600, 900);
        window.show();
        opened = scene.ok() && window.OpenFile(QString::fromStdString(spectrum.string()));
    }
    ~WindowScene() { statusBar.Attach(nullptr); }
    ui::QtStatusLine statusBar;
    bench::Scene scene;
    ui::MainWindow window;
    bool opened = false;
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    bench::SpectrumSet spectra;
    spectra.MakeAll(false);
    const auto* entry = spectra.Find("hpge16k");
    if (!entry || entry->path.empty()) {
        std::fprintf(stderr, "the germanium spectrum could not be made\n");
        return 1;
    }

    {  // The analysis in the window, with nothing else asking for the event loop.
        WindowScene s(entry->path);
        if (!s.opened) return 1;
        QElapsedTimer clock;
        clock.start();
        s.window.actions().fullAnalysis->trigger();
        const double inWindow = clock.nsecsElapsed() / 1e6;
        bench::Scene headless;
        if (!headless.ok() || !headless.Open(entry->path)) return 1;
        clock.restart();
        headless.AnalyseOpened();
        std::printf("full analysis in the window: %.1f ms, %d peaks (without the window: %.1f ms)\n",
                    inWindow, s.scene.ws.peaks.count, clock.nsecsElapsed() / 1e6);
    }

    {  // The gaps between two turns of the window's event loop during an analysis
       // (the ticker that counts them keeps the loop busy, which slows it).
        WindowScene s(entry->path);
        if (!s.opened) return 1;
        std::vector<qint64> turns;
        std::vector<std::string> during;  // the status text as each turn came
        QElapsedTimer clock;
        QTimer ticker;
        ticker.setInterval(0);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            turns.push_back(clock.nsecsElapsed());
            during.push_back(s.statusBar.text());
        });
        clock.start();
        ticker.start();
        s.window.actions().fullAnalysis->trigger();
        ticker.stop();
        const qint64 total = clock.nsecsElapsed();
        qint64 longest = 0;
        std::string longestDuring;
        for (std::size_t i = 1; i < turns.size(); ++i)
            if (turns[i] - turns[i - 1] > longest) {
                longest = turns[i] - turns[i - 1];
                longestDuring = during[i - 1] + " -> " + during[i];
            }
        std::printf("full analysis: %.1f ms, %d peaks, window took input %zu times, longest gap %.1f ms (%s)\n",
                    total / 1e6, s.scene.ws.peaks.count, turns.size(), longest / 1e6, longestDuring.c_str());
    }

    {  // Abort pressed part-way: from the press to the window being free again.
        WindowScene s(entry->path);
        if (!s.opened) return 1;
        QElapsedTimer sincePress;
        QTimer::singleShot(40, &s.window, [&] {
            sincePress.start();
            s.window.actions().abort->trigger();
        });
        s.window.actions().fullAnalysis->trigger();
        std::printf("abort: the analysis ended %.1f ms after Abort was pressed\n",
                    sincePress.isValid() ? sincePress.nsecsElapsed() / 1e6 : -1.0);
    }
    return 0;
}
