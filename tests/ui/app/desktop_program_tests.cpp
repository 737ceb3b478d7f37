// The programs as acquisition software and analysts start them: without an
// automated keyword `corvalites` becomes the desktop window, which holds the
// working directory and runs the command lines later copies hand it; without
// a display it says so and fails.

#include <QProcess>
#include <QProcessEnvironment>
#include <QtTest>
#include <filesystem>

#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

struct ExampleCopy {
    ExampleCopy() {
        fs::copy(fs::path(CORVALITES_SOURCE_DIR) / "examples", dir.path(),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    QProcess* Start(const QStringList& args, bool display) {
        auto* process = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        if (display) env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("CORVALITES_PROGRAM_DIR"), QString::fromStdString(dir.path().string()));
        process->setProcessEnvironment(env);
        process->setWorkingDirectory(QString::fromStdString(dir.path().string()));
        process->start(QStringLiteral(CORVALITES_PROGRAM), args);
        return process;
    }
    corvalites::testing::TempDir dir;
};

}  // namespace

class DesktopProgramTest : public QObject {
    Q_OBJECT

  private slots:
    void TheWindowRunsACommandLineHandedToIt() {
        ExampleCopy copy;
        std::unique_ptr<QProcess> window(copy.Start({}, true));
        QVERIFY(window->waitForStarted());
        // The window holds the directory once it is up.
        QTRY_VERIFY_WITH_TIMEOUT(fs::exists(copy.dir.path() / "activeflag.$$$"), 20000);
        QCOMPARE(window->state(), QProcess::Running);

        std::unique_ptr<QProcess> batch(copy.Start({"/batch", "/file=SOIL0001.dat"}, false));
        QVERIFY(batch->waitForFinished(60000));
        QCOMPARE(batch->exitCode(), 1);
        QVERIFY(fs::exists(copy.dir.path() / "Main Report.txt"));
        // An automated run without /wait ends the program that ran it.
        QVERIFY(window->waitForFinished(20000));
        QCOMPARE(window->exitCode(), 1);
        QVERIFY(!fs::exists(copy.dir.path() / "activeflag.$$$"));
    }

    void WithoutADisplayItSaysSoAndFails() {
        ExampleCopy copy;
        std::unique_ptr<QProcess> program(copy.Start({}, false));
        QVERIFY(program->waitForFinished(20000));
        QCOMPARE(program->exitCode(), 0);
        const QString told = QString::fromLocal8Bit(program->readAllStandardError());
        QVERIFY2(told.contains(QStringLiteral("There is no display to open the desktop window on")),
                 qPrintable(told));
    }
};

QTEST_MAIN(DesktopProgramTest)
#include "desktop_program_tests.moc"
