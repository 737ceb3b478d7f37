// The Colours dialogue: an entry changed and applied to the plot's table,
// Reset from the default colour file, colour files read and saved, and the
// question on closing after changes.

#include <QSignalSpy>
#include <QtTest>
#include <deque>
#include <fstream>

#include "display/display_state.h"
#include "screenshot.h"
#include "support/queued_file_dialogs.h"
#include "support/shell_fixture.h"
#include "ui/plot/colours_dialog.h"

using namespace corvalites;
namespace fs = std::filesystem;

namespace {

ColourTable Read(const fs::path& file) {
    ColourTable table{};
    if (!ReadColourFile(file, &table)) table.rgb.fill(0xFFFFFFFF);
    return table;
}

}  // namespace

class ColoursDialogTest : public QObject {
    Q_OBJECT

  private slots:
    // The Apply path end to end: one entry edited, applied to the plot's table and signalled, then
    // the closing question answered Yes so the table is written to the default colour file.
    void ApplyThenCloseSavesTheDefaultFile() {
        testing::ShellFixture f;
        DisplayState state;
        ui::ColoursDialog dialog(f.ws, state);
        QSignalSpy applied(&dialog, &ui::ColoursDialog::coloursApplied);
        // SelectEntry takes a plain int index, so the enum value is cast to choose the cursor
        // entry.
        dialog.SelectEntry(static_cast<int>(PlotColour::kCursor));
        dialog.SetComponents(1, 2, 3);
        QVERIFY(state.colours[PlotColour::kCursor] != PackRgb(1, 2, 3));  // not before Apply
        dialog.Apply();
        QCOMPARE(applied.count(), 1);
        QCOMPARE(state.colours[PlotColour::kCursor], PackRgb(1, 2, 3));
        // Only the selected entry changes; every other entry keeps the shipped colour the fresh
        // DisplayState started with.
        QCOMPARE(state.colours[PlotColour::kText], ShippedColours()[PlotColour::kText]);
        dialog.show();
        QVERIFY(testing::SaveScreenshot(&dialog, "colours-dialog"));

        // The answer is queued before reject() so the prompt fixture can answer the question
        // reject() raises after the earlier Apply.
        f.prompt.Queue(kAnswerYes);
        dialog.reject();
        QCOMPARE(int(f.prompt.prompts().size()), 1);
        QCOMPARE(f.prompt.prompts()[0].text, std::string("Save changes made in the default colours file ?"));
        QCOMPARE(f.prompt.prompts()[0].caption, std::string("Modifications have been made"));
        QCOMPARE(fs::file_size(f.dir.path() / "Colour.inf"), std::uintmax_t(52));
        // Reading the file back through Read compares it with the whole applied table, not just
        // the edited entry.
        QCOMPARE(Read(f.dir.path() / "Colour.inf").rgb, state.colours.rgb);
    }

    // Two cases share one state: a dialog closed with no edits asks nothing, and an applied edit
    // whose save question gets No leaves no file behind.
    void ClosingUnchangedOrDecliningWritesNothing() {
        testing::ShellFixture f;
        DisplayState state;
        {
            ui::ColoursDialog dialog(f.ws, state);
            dialog.reject();
            QVERIFY(f.prompt.prompts().empty());
        }
        ui::ColoursDialog dialog(f.ws, state);
        // No entry is selected first, so whichever entry the dialog starts on is the one changed.
        dialog.SetComponents(9, 9, 9);
        dialog.Apply();
        f.prompt.Queue(kAnswerNo);
        dialog.reject();
        QCOMPARE(int(f.prompt.prompts().size()), 1);
        QVERIFY(!fs::exists(f.dir.path() / "Colour.inf"));
    }

    // Reset asks first: No keeps the shipped colours even though the default file holds a
    // different spectrum-data colour, while Yes loads that file into both the state and the
    // dialog's working copy.
    void ResetReadsTheDefaultFileWhenConfirmed() {
        testing::ShellFixture f;
        ColourTable onDisk = ShippedColours();
        onDisk[PlotColour::kSpectrumData] = PackRgb(10, 20, 30);
        QVERIFY(WriteColourFile(f.dir.path() / "Colour.inf", onDisk));
        DisplayState state;
        ui::ColoursDialog dialog(f.ws, state);

        f.prompt.Queue(kAnswerNo);
        dialog.Reset();
        QCOMPARE(f.prompt.prompts().back().text, std::string("Reset to original colours ?"));
        QCOMPARE(state.colours.rgb, ShippedColours().rgb);

        f.prompt.Queue(kAnswerYes);
        dialog.Reset();
        QCOMPARE(state.colours.rgb, onDisk.rgb);
        QCOMPARE(dialog.edited().rgb, onDisk.rgb);
        // Earlier Reset prompts are cleared so the final check sees only what reject() asks.
        f.prompt.Clear();
        dialog.reject();  // a reset is no change to save
        QVERIFY(f.prompt.prompts().empty());
    }

    void OpenAndSaveColourFiles() {
        testing::ShellFixture f;
        testing::QueuedFileDialogs files;
        // The workspace's file dialogues are routed to the queue, so each OpenFile or SaveFile
        // takes the next queued path.
        f.ws.dialogs = &files;
        DisplayState state;
        ui::ColoursDialog dialog(f.ws, state);

        // A short file changes only the entries it holds whole.
        const fs::path shortFile = f.dir.path() / "Colour.old";
        // The literal holds zero bytes, so the byte count is passed explicitly; the stream is
        // binary so the bytes are written unchanged.
        std::ofstream(shortFile, std::ios::binary).write("\x0A\x00\x00\x00\x00\x0B\x00\x00\xFF", 9);
        files.Queue(shortFile);
        dialog.OpenFile();
        QCOMPARE(files.lastTitle, std::string("Read Colour data File"));
        QVERIFY(files.lastFilter.find("Colour.*") != std::string::npos);
        QCOMPARE(state.colours.rgb[0], PackRgb(10, 0, 0));
        QCOMPARE(state.colours.rgb[1], PackRgb(0, 11, 0));
        QCOMPARE(state.colours.rgb[2], ShippedColours().rgb[2]);

        const fs::path saved = f.dir.path() / "Colour.new";
        files.Queue(saved);
        dialog.SaveFile();
        QCOMPARE(files.lastTitle, std::string("Save Colour data File"));
        QCOMPARE(Read(saved).rgb, state.colours.rgb);

        // An unreadable file is told and changes nothing.
        files.Queue(f.dir.path() / "Colour.missing");
        // The table is copied before the failed open so it can be compared afterwards.
        const ColourTable before = state.colours;
        dialog.OpenFile();
        QVERIFY(f.prompt.Saw("Colour.missing"));
        QCOMPARE(state.colours.rgb, before.rgb);
        f.prompt.Queue(kAnswerNo);
    }
};

// QTEST_MAIN supplies main(), which creates the application and runs each private slot in turn;
// the moc include is needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(ColoursDialogTest)
#include "colours_dialog_tests.moc"
