// The message dialogue: the style's buttons, icon and default, and the
// answers a click gives back to the core.

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "ui/app/fitting_question.h"
#include "ui/app/qt_prompt.h"

using namespace corvalites;

// Each test queues a zero-delay timer that inspects and answers the dialogue, then makes the
// blocking call to QtPrompt. The timer fires inside the event loop that the call runs while its
// box is shown.
class PromptTest : public QObject {
    Q_OBJECT

  private:
    // Answers the next dialogue with `button` once it shows, after checking it.
    void AnswerNext(QMessageBox::StandardButton button, QMessageBox::Icon icon,
                    QMessageBox::StandardButton expectedDefault, const QString& caption) {
        // The timer is queued before Ask, but it can only fire once Ask's dialogue has started its
        // event loop. That is why the box is the active modal widget by then.
        QTimer::singleShot(0, [=] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            QCOMPARE(box->windowTitle(), caption);
            QCOMPARE(box->icon(), icon);
            QVERIFY(box->defaultButton());
            // The default is checked as a standard button, so the caller's default answer must map
            // to the matching button before the click is made.
            QCOMPARE(box->standardButton(box->defaultButton()), expectedDefault);
            box->button(button)->click();
        });
    }

  private slots:
    // Each row gives the style flags passed to Ask, the caller's default answer, the button to
    // click, the expected icon and default button, and the answer Ask must return. The columns are
    // ints so that style flags can be combined with |.
    void StylesAndAnswers_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("defaultAnswer");
        QTest::addColumn<int>("click");
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("expectedDefault");
        QTest::addColumn<int>("answer");
        QTest::newRow("OK answers the caller's default")
            << int(kOk) << int(kAnswerOk) << int(QMessageBox::Ok) << int(QMessageBox::Information)
            << int(QMessageBox::Ok) << int(kAnswerOk);
        // The default answer kAnswerNo makes No the default button, yet clicking Yes returns
        // kAnswerYes: the answer follows the click, not the default.
        QTest::newRow("Yes/No default No, clicked Yes")
            << int(kYesNo) << int(kAnswerNo) << int(QMessageBox::Yes) << int(QMessageBox::Question)
            << int(QMessageBox::No) << int(kAnswerYes);
        QTest::newRow("Yes/No/Cancel cancelled")
            << int(kYesNoCancel) << int(kAnswerYes) << int(QMessageBox::Cancel)
            << int(QMessageBox::Question) << int(QMessageBox::Yes) << int(kAnswerCancel);
        // OR-ing kIconError into kOk changes only the icon, to Critical; the buttons and default
        // stay those of kOk.
        QTest::newRow("error icon")
            << int(kOk | kIconError) << int(kAnswerOk) << int(QMessageBox::Ok)
            << int(QMessageBox::Critical) << int(QMessageBox::Ok) << int(kAnswerOk);
        // Clicking Cancel on an OK/Cancel box with OK as default reads back as kAnswerCancel.
        QTest::newRow("warning OK/Cancel, No answer")
            << int(kOkCancel | kIconWarning) << int(kAnswerOk) << int(QMessageBox::Cancel)
            << int(QMessageBox::Warning) << int(QMessageBox::Ok) << int(kAnswerCancel);
    }
    void StylesAndAnswers() {
        QFETCH(int, style);
        QFETCH(int, defaultAnswer);
        QFETCH(int, click);
        QFETCH(int, icon);
        QFETCH(int, expectedDefault);
        QFETCH(int, answer);
        ui::QtPrompt prompt;
        // The answer is set up before Ask because Ask does not return until a button is clicked.
        AnswerNext(QMessageBox::StandardButton(click), QMessageBox::Icon(icon),
                   QMessageBox::StandardButton(expectedDefault), "Caption");
        QCOMPARE(prompt.Ask("Text", "Caption", style, defaultAnswer), answer);
    }

    // An empty caption shows as the title "Error", which is the caption AnswerNext is told to
    // expect.
    void NoCaptionReadsError() {
        ui::QtPrompt prompt;
        AnswerNext(QMessageBox::Ok, QMessageBox::Information, QMessageBox::Ok, "Error");
        QCOMPARE(prompt.Ask("Something failed", "", kOk, kAnswerOk), int(kAnswerOk));
    }

    // The fit's questions leave the window working while they wait: the owner
    // takes typing, Nuclide ID acts without answering, and each button (Esc
    // counting as Yes) gives its answer back to the fit.
    void FittingQuestionsWaitWithoutBlockingTheWindow_data() {
        // The button column holds the object name of the question's push button; an empty name
        // means pressing Esc instead.
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("answer");
        QTest::newRow("Yes") << "yes" << int(kAnswerYes);
        QTest::newRow("No") << "no" << int(kAnswerNo);
        QTest::newRow("Abort") << "abort" << int(kAnswerCancel);
        QTest::newRow("Esc") << "" << int(kAnswerYes);
    }
    void FittingQuestionsWaitWithoutBlockingTheWindow() {
        QFETCH(QString, button);
        QFETCH(int, answer);
        QWidget window;
        // The line edit gives the owner window something to type into while the question is open.
        auto* box = new QLineEdit(&window);
        window.show();
        int toggles = 0;
        ui::QtPrompt prompt;
        // Setting the owner parents the question to the window, which is how findChild locates it
        // in the timer.
        prompt.SetOwner(&window);
        prompt.SetNuclideToggle([&] { ++toggles; });
        QTimer::singleShot(0, [&] {
            auto* question = window.findChild<ui::FittingQuestion*>();
            // The question must be shown but not modal, so input still reaches the window
            // underneath.
            QVERIFY(question && question->isVisible() && !question->isModal());
            QCOMPARE(question->windowTitle(), QStringLiteral("Peak Fitting"));
            QTest::keyClicks(box, "zoom");  // the window still takes input
            // Nuclide ID runs the toggle and leaves the question open, so the answer still comes
            // from the following click or key.
            question->findChild<QPushButton*>("nuclideId")->click();
            QVERIFY(question->isVisible());
            if (button.isEmpty())
                QTest::keyClick(question, Qt::Key_Escape);
            else
                question->findChild<QPushButton*>(button)->click();
        });
        // AskDuringFit waits in its own event loop, so the timer's clicks run while it is pending,
        // and it returns the answer of the closing button.
        QCOMPARE(prompt.AskDuringFit("Keep the Peak at 661.7 keV ?", "Peak Fitting"), answer);
        QCOMPARE(box->text(), QStringLiteral("zoom"));
        // Exactly one toggle: the single Nuclide ID click, with no answer given for it.
        QCOMPARE(toggles, 1);
    }
};

QTEST_MAIN(PromptTest)
#include "prompt_tests.moc"
