// The text spectrum export, and the round trip through the Text reader.

#include <sstream>

#include "reader_fixture.h"
#include "reports/text_export.h"
#include "spectrum/spectrum_fixture.h"

namespace corvalites {
namespace {

// Splits text on CR LF. Text after the last CR LF is not returned, so the final check requires
// that every line ends with CR LF: "a\r\nb" gives only {"a"} and fails.
std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
    return lines;
}

// 512 channels hold 1000 + c, except channels 0 and 1, which carry the live and true time.
struct TextExport : testing::ReaderTest {
    TextExport() {
        SpectrumRecord& s = ws.spectrum;
        s.info.NumChannels = 512;
        for (int c = 0; c < 512; ++c) s.counts[c] = 1000.0 + c;
        s.counts[0] = 3600.0;  // the live and true time, as float files keep them
        s.counts[1] = 3650.0;
        s.present = true;
        s.fileName = "soil7.chn";
        // SaveTextSpectrum takes its file names from these scripted dialogs, which the tests
        // queue.
        ws.dialogs = &dialogs;
    }
    // The header template is spctxt.tpl in the test directory.
    void Template(const std::string& text) {
        testing::WriteBytes(dir / "spctxt.tpl", {text.begin(), text.end()});
    }
    testing::ScriptedDialogs dialogs;
};

TEST_F(TextExport, ChannelLinesFollowTheLayout) {
    auto lines = LinesOf(TextChannelLines(ws.spectrum, 10));
    // Each line is the first channel number in 5 characters and then the counts in 9-character
    // fields. With 10 per line, 512 channels make 51 full lines plus one line holding channels 510
    // and 511.
    ASSERT_EQ(lines.size(), 52u);
    EXPECT_EQ(lines[0],
              "    0     3600     3650     1002     1003     1004     1005     1006     1007     "
              "1008     1009");
    EXPECT_EQ(lines[51], "  510     1510     1511");

    EXPECT_EQ(LinesOf(TextChannelLines(ws.spectrum, 0)).size(), 512u);  // 0 counts as 1
    // A request for 20 per line gives 16, so 512 / 16 = 32 lines, each 5 + 16 × 9 = 149 characters
    // long.
    EXPECT_EQ(LinesOf(TextChannelLines(ws.spectrum, 20)).size(), 32u);  // at most 16
    EXPECT_EQ(LinesOf(TextChannelLines(ws.spectrum, 20))[0].size(), 5u + 16 * 9);

    ws.spectrum.counts[2] = 12.6;
    // 12.6 is written rounded as 13, and the 12-digit count fills its field and the space before
    // it, so it runs into its neighbour.
    ws.spectrum.counts[3] = 123456789012.0;  // wider than its field: written whole
    const auto first = LinesOf(TextChannelLines(ws.spectrum, 4))[0];
    EXPECT_EQ(first, "    0     3600     3650       13123456789012");
}

TEST_F(TextExport, HeaderHasExactlyTextHeaderLines) {
    Template("Sample ?TITL\r\nDetector ?DETN\r\nthird\r\n");
    ws.params.TextHeaderLines = 1;  // no header from the template, one empty line
    EXPECT_EQ(TextHeaderLines(ws), "\r\n");
    // The keywords are expanded: the empty title fills its 48 characters.
    const std::string expanded = "Sample " + std::string(48, ' ') + "\r\nDetector     0\r\n";
    ws.params.TextHeaderLines = 2;
    EXPECT_EQ(TextHeaderLines(ws), expanded);
    ws.params.TextHeaderLines = 5;
    // The template has only three lines, so five header lines add two empty ones; with two header
    // lines the third template line is dropped.
    EXPECT_EQ(TextHeaderLines(ws), expanded + "third\r\n\r\n\r\n");
    ws.params.TextHeaderLines = 0;
    EXPECT_EQ(TextHeaderLines(ws), "");
    // Without a template every header line is empty.
    std::filesystem::remove(dir / "spctxt.tpl");
    ws.params.TextHeaderLines = 3;
    EXPECT_EQ(TextHeaderLines(ws), "\r\n\r\n\r\n");
}

struct RoundTrip {
    int headerLines;
    int perLine;
};

class TextRoundTrip : public TextExport, public ::testing::WithParamInterface<RoundTrip> {};

// Each case exports the spectrum and gives the Text reader the same header and per-line settings.
// The counts must all come back, and channels 0 and 1 must turn back into the live and true time.
TEST_P(TextRoundTrip, TheTextReaderReadsTheExportBack) {
    Template("Sample\r\nDetector\r\nthird\r\n");
    ws.params.TextHeaderLines = static_cast<std::int16_t>(GetParam().headerLines);
    ws.params.TextChannelsPerLine = static_cast<std::int16_t>(GetParam().perLine);
    options.textHeaderLines = GetParam().headerLines;
    options.textChannelsPerLine = GetParam().perLine;
    ASSERT_EQ(Read(kFormatText, EncodeTextSpectrum(ws)), 512);
    EXPECT_TRUE(std::equal(counts().begin(), counts().begin() + 512, ws.spectrum.counts.begin()));
    EXPECT_EQ(info().LiveTime, 3600.0f);
    EXPECT_EQ(info().TrueTime, 3650.0f);
    EXPECT_TRUE(NothingTold());
}

INSTANTIATE_TEST_SUITE_P(Settings, TextRoundTrip,
                         ::testing::Values(RoundTrip{0, 1}, RoundTrip{1, 10}, RoundTrip{2, 16},
                                           RoundTrip{5, 7}, RoundTrip{3, 4}));

// With no name given the dialog proposes the spectrum's name with .txt, and the status line is
// cleared after saving.
TEST_F(TextExport, SaveAsksForANameAndWritesTheFile) {
    dialogs.Queue(dir / "export");  // no extension: ".txt" is added
    ASSERT_EQ(SaveTextSpectrum(ws), 1);
    EXPECT_EQ(dialogs.lastTitle, "Save Text Spectral Data File");
    EXPECT_EQ(dialogs.lastFilter, "Text Files(*.txt)");
    EXPECT_EQ(dialogs.lastStartDir, ws.workingDir);
    EXPECT_EQ(dialogs.names.front(), "soil7.txt");
    const auto bytes = testing::ReadBytes(dir / "export.txt");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), EncodeTextSpectrum(ws));
    EXPECT_EQ(status.shown, (std::vector<std::string>{"Saving Spectral data...", ""}));
}

TEST_F(TextExport, ExistingFileAsksAndNoReturnsToTheDialogue) {
    testing::WriteBytes(dir / "old.txt", {'k', 'e', 'e', 'p'});
    dialogs.Queue(dir / "old.txt");
    dialogs.Queue(dir / "missing" / "new.txt");  // cannot be created
    prompt.Queue(kAnswerNo);
    EXPECT_EQ(SaveTextSpectrum(ws), 0);  // the third dialogue is cancelled
    EXPECT_TRUE(prompt.Saw("Overwrite file " + (dir / "old.txt").string() + " ?"));
    EXPECT_TRUE(prompt.Saw("The file already exists"));
    EXPECT_TRUE(prompt.Saw("Error Creating " + (dir / "missing" / "new.txt").string()));
    EXPECT_EQ(prompt.prompts().back().style, kOk | kIconError);
    EXPECT_EQ(dialogs.calls, 3);
    EXPECT_EQ(testing::ReadBytes(dir / "old.txt"), (std::vector<std::uint8_t>{'k', 'e', 'e', 'p'}));

    dialogs.Queue(dir / "old.txt");
    prompt.Queue(kAnswerYes);
    EXPECT_EQ(SaveTextSpectrum(ws), 1);
    EXPECT_GT(testing::ReadBytes(dir / "old.txt").size(), 4u);
}

// Without a spectrum SaveTextSpectrum returns 0 before any dialog is opened.
TEST_F(TextExport, NothingWithoutASpectrum) {
    ws.spectrum.present = false;
    dialogs.Queue(dir / "x.txt");
    EXPECT_EQ(SaveTextSpectrum(ws), 0);
    EXPECT_EQ(dialogs.calls, 0);
}

}  // namespace
}  // namespace corvalites
