// The message dialogue: the style's buttons, icon and default, and the
// answers a click gives back to the core.

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "ui/app/qt_prompt.h"

using namespace corvalites;

class PromptTest : public QObject {
    Q_OBJECT

  private:
    // Answers the next dialogue with `button` once it shows, after checking it.
    void AnswerNext(QMessageBox::StandardButton button, QMessageBox::Icon icon,
                    QMessageBox::StandardButton expectedDefault, const QString& caption) {
        QTimer::singleShot(0, [=] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            QCOMPARE(box->windowTitle(), caption);
            QCOMPARE(box->icon(), icon);
            QVERIFY(box->defaultButton());
            QCOMPARE(box->standardButton(box->defaultButton()), expectedDefault);
            box->button(button)->click();
        });
    }

  private slots:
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
        QTest::newRow("Yes/No default No, clicked Yes")
            << int(kYesNo) << int(kAnswerNo) << int(QMessageBox::Yes) << int(QMessageBox::Question)
            << int(QMessageBox::No) << int(kAnswerYes);
        QTest::newRow("Yes/No/Cancel cancelled")
            << int(kYesNoCancel) << int(kAnswerYes) << int(QMessageBox::Cancel)
            << int(QMessageBox::Question) << int(QMessageBox::Yes) << int(kAnswerCancel);
        QTest::newRow("error icon")
            << int(kOk | kIconError) << int(kAnswerOk) << int(QMessageBox::Ok)
            << int(QMessageBox::Critical) << int(QMessageBox::Ok) << int(kAnswerOk);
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
        AnswerNext(QMessageBox::StandardButton(click), QMessageBox::Icon(icon),
                   QMessageBox::StandardButton(expectedDefault), "Caption");
        QCOMPARE(prompt.Ask("Text", "Caption", style, defaultAnswer), answer);
    }

    void NoCaptionReadsError() {
        ui::QtPrompt prompt;
        AnswerNext(QMessageBox::Ok, QMessageBox::Information, QMessageBox::Ok, "Error");
        QCOMPARE(prompt.Ask("Something failed", "", kOk, kAnswerOk), int(kAnswerOk));
    }
};

QTEST_MAIN(PromptTest)
#include "prompt_tests.moc"
