// The report window's rules without the window: what each command opens,
// loading and saving (line ends, RTF, the fallback template, files changed on
// disk), the dialogues' names, search and replace, pages and the settings.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "reports/report_window/helper_programs.h"
#include "reports/report_window/report_file.h"
#include "reports/report_window/report_naming.h"
#include "reports/report_window/report_pages.h"
#include "reports/report_window/report_search.h"
#include "reports/report_window/report_targets.h"
#include "support/shell_fixture.h"

namespace corvalites {
namespace {
namespace fs = std::filesystem;

// The fixture is also a ShellFixture, so dir, ws and prompt are its own members. Write stores the
// bytes in binary mode, so line ends reach the loaders exactly as given.
struct ReportWindowTest : ::testing::Test, testing::ShellFixture {
    void Write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
};

TEST_F(ReportWindowTest, CommandsOpenTheirFilesUnderTheirTitles) {
    ws.params.ReportTemplate.set("soil.rtp");
    ws.params.DatabaseName.set("results");
    ws.spectrum.info.DetNum = 3;
    ws.spectrum.info.GeomNum = 2;
    Write("RESULTS.csv", "a,b\r\n");  // found whatever its case
    const struct {
        ReportCommand command;
        const char* file;
        const char* title;
    } cases[] = {
        {ReportCommand::MainReport, "Main Report.txt", "Main Report"},
        {ReportCommand::PeakFitReport, "Peak Fit Report.txt", "Peak fitting Report"},
        {ReportCommand::MainReportTemplate, "soil.rtp", "Report template file:- soil.rtp"},
        {ReportCommand::DatabaseTemplate, "results.tpl", "Database template file:- results.tpl"},
        {ReportCommand::ActivityReportTemplate, "Activity Report.tpl", "Detailed Activity Report template"},
        {ReportCommand::AnalysisParamsTemplate, "Analysis Params.tpl", "Analysis Params.tpl"},
        {ReportCommand::EnergyCalibrationReport, "Det_03_ene.txt", "Energy Calibration Report"},
        {ReportCommand::EfficiencyCalibrationReport, "Det_03_002.txt", "Efficiency Calibration Report"},
        {ReportCommand::AutoRecalibrationReport, "Det_03_aut.txt", "Auto Energy Re-Calibration Report"},
        {ReportCommand::PeakAreaDatabase, "Peak Database.csv", "Peak Area Database file"},
        {ReportCommand::ActivityDatabase, "RESULTS.csv", "Activity Database file:- RESULTS.csv"},
    };
    for (const auto& c : cases) {
        // Each command yields a path inside dir and a window title. The calibration reports take
        // their names from detector 3, written as Det_03. The efficiency report also adds geometry
        // 2, written as three digits.
        const auto target = ReportTargetFor(ws, c.command);
        ASSERT_TRUE(target) << c.file;
        EXPECT_EQ(target->path, dir / c.file);
        EXPECT_EQ(target->title, c.title);
    }
    // No command in the table prompts the user when its file can be named.
    EXPECT_TRUE(prompt.prompts().empty());

    // With the database type set to Access, the activity database gives no target and shows a
    // single warning instead.
    ws.params.AccessDatabase = 1;
    EXPECT_FALSE(ReportTargetFor(ws, ReportCommand::ActivityDatabase));
    ASSERT_EQ(prompt.prompts().size(), 1u);
    EXPECT_EQ(prompt.prompts()[0].text, "Cannot edit an Access database file");
    EXPECT_EQ(prompt.prompts()[0].caption, "The current database type is set to Access");
}

TEST_F(ReportWindowTest, TextRoundTripsByteForByte) {
    const std::string files[] = {
        "Main\r\nReport\r\n",            // the reports' own line ends
        "unix\nlines\n\nend",             // no final line end
        "old Mac\rlines\r",               // CR alone
        "Ba\xe4r \xb5Sv \xe9t\xe9\r\n",  // Latin-1 bytes stay as they are
        "",
    };
    for (const std::string& bytes : files) {
        // Decoding turns every line end into a bare newline and records which kind the file used.
        // Encoding puts that kind back, so CRLF, LF, lone CR, a missing final line end, Latin-1
        // bytes and the empty file all return unchanged.
        const ReportText text = DecodeReportText(bytes);
        EXPECT_EQ(text.text.find('\r'), std::string::npos);
        EXPECT_EQ(EncodeReportText(text.text, text.lineEnd), bytes);
    }
    // An edited line keeps the file's line end.
    ReportText text = DecodeReportText("a\r\nb\r\n");
    // Text added after decoding uses a plain newline, and encoding gives it the file's CRLF like
    // the other lines.
    text.text += "c\n";
    EXPECT_EQ(EncodeReportText(text.text, text.lineEnd), "a\r\nb\r\nc\r\n");
}

TEST_F(ReportWindowTest, LoadsRtfAndTextAndFallsBackToTheDatabaseTemplate) {
    // Only a file that starts with the RTF header counts as RTF; the leading space in plain.txt
    // makes it plain text.
    Write("report.txt", "{\\rtf1 x}");
    Write("plain.txt", " {\\rtf1 not at the start}");
    Write("dbase.tpl", "?DATE,?TIME\r\n");
    auto rtf = LoadReportFile(ws, dir / "report.txt");
    ASSERT_TRUE(rtf);
    EXPECT_TRUE(rtf->rtf);
    auto plain = LoadReportFile(ws, dir / "plain.txt");
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->rtf);
    EXPECT_TRUE(prompt.prompts().empty());

    // Without a database name the missing template is an error...
    EXPECT_FALSE(LoadReportFile(ws, dir / "lab.tpl"));
    // Without databaseNameSet, a missing template loads nothing and raises one warning naming the
    // full path.
    ASSERT_EQ(prompt.prompts().size(), 1u);
    EXPECT_EQ(prompt.prompts()[0].text, "Could not open:- " + (dir / "lab.tpl").string());
    EXPECT_EQ(prompt.prompts()[0].caption, "Error 2 occured");
    EXPECT_EQ(prompt.prompts()[0].style, kIconWarning);
    // ...with one, "dbase.tpl" stands in, and is the file a save writes.
    ws.params.databaseNameSet = 1;
    auto fallback = LoadReportFile(ws, dir / "lab.tpl");
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->path, dir / "dbase.tpl");
    EXPECT_EQ(fallback->bytes, "?DATE,?TIME\r\n");
    // A text file is never replaced by the template.
    EXPECT_FALSE(LoadReportFile(ws, dir / "lab.txt"));
    // Nor is a directory read as a report.
    fs::create_directory(dir / "folder.txt");
    // A directory carrying a report's extension is refused instead of being read.
    EXPECT_FALSE(LoadReportFile(ws, dir / "folder.txt"));
}

TEST_F(ReportWindowTest, FilesThatGoToTheExternalEditor) {
    EXPECT_TRUE(FitsInEditor("report\r\n"));
    // Text with an embedded zero byte does not fit the editor. IsRtf needs the whole header, so
    // the cut-off "{\rt" is not RTF.
    EXPECT_FALSE(FitsInEditor(std::string("bin\0ary", 7)));
    EXPECT_TRUE(IsRtf("{\\rtf1\\ansi}"));
    EXPECT_FALSE(IsRtf("{\\rt"));
}

TEST_F(ReportWindowTest, SavingAsksWhenTheFileChangedOnDisk) {
    Write("Peak Database.csv", "row 1\r\n");
    const auto loaded = LoadReportFile(ws, dir / "Peak Database.csv");
    ASSERT_TRUE(loaded);
    // The stamp taken at load still matches the file, so the save goes ahead without a question.
    EXPECT_TRUE(ConfirmSaveOverChanges(prompt, loaded->path, loaded->stamp));
    EXPECT_TRUE(prompt.prompts().empty());

    // Another writer appends a row: the save asks, and No keeps that row.
    std::ofstream(dir / "Peak Database.csv", std::ios::binary | std::ios::app) << "row 2\r\n";
    prompt.Queue(kAnswerNo);
    // The appended row changes the file after the stamp, so the save asks. Answering No returns
    // false, and No is the default button.
    EXPECT_FALSE(ConfirmSaveOverChanges(prompt, loaded->path, loaded->stamp));
    ASSERT_EQ(prompt.prompts().size(), 1u);
    EXPECT_EQ(prompt.prompts()[0].defaultButton, kAnswerNo);
    prompt.Queue(kAnswerYes);
    // Yes lets the save go ahead even though the stamp still differs.
    EXPECT_TRUE(ConfirmSaveOverChanges(prompt, loaded->path, loaded->stamp));

    // Save As onto an existing file: "Overwrite file %s ?", default No.
    prompt.Clear();
    // With no answer queued, the existing file is not overwritten.
    EXPECT_FALSE(ConfirmOverwrite(prompt, dir / "Peak Database.csv"));
    EXPECT_EQ(prompt.prompts()[0].text, "Overwrite file " + (dir / "Peak Database.csv").string() + " ?");
    EXPECT_EQ(prompt.prompts()[0].caption, "The file already exists");
    // A name that does not exist yet is accepted without a question, so the prompt count stays at
    // one.
    EXPECT_TRUE(ConfirmOverwrite(prompt, dir / "new.txt"));
    EXPECT_EQ(prompt.prompts().size(), 1u);

    // The modified question.
    prompt.Queue(kAnswerCancel);
    // The answer comes back as given, and Yes is the default button of this three-way question.
    EXPECT_EQ(AskUpdateFile(prompt, "Main Report.txt"), kAnswerCancel);
    EXPECT_EQ(prompt.prompts().back().text, "Update the file:-Main Report.txt ?");
    EXPECT_EQ(prompt.prompts().back().caption, "This file has been modified.");
    EXPECT_EQ(prompt.prompts().back().style, kYesNoCancel);
    EXPECT_EQ(prompt.prompts().back().defaultButton, kAnswerYes);
}

TEST_F(ReportWindowTest, WritingReplacesWholeOrLeavesTheOldFile) {
    Write("Main Report.txt", "old\r\n");
    ::chmod((dir / "Main Report.txt").c_str(), 0640);
    // Replacing the file keeps its 0640 permission bits.
    ASSERT_TRUE(WriteReportFile(prompt, dir / "Main Report.txt", "new\r\n"));
    EXPECT_EQ(testing::ReadText(dir / "Main Report.txt"), "new\r\n");
    struct stat st {};
    ASSERT_EQ(::stat((dir / "Main Report.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // A file cannot be created in a directory that does not exist, so the write fails and shows
    // one error naming the target.
    EXPECT_FALSE(WriteReportFile(prompt, dir / "missing" / "x.txt", "x"));
    ASSERT_EQ(prompt.prompts().size(), 1u);
    EXPECT_EQ(prompt.prompts()[0].text, "Error Creating " + (dir / "missing" / "x.txt").string());
    // Nothing of ours is left behind.
    int files = 0;
    // Counting entries checks that the failed write left no temporary file behind.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 3);  // the report, DefaultFiles and program
}

TEST(ReportWindowNaming, FiltersExtensionsAndRtf) {
    // Open filters are chosen by extension regardless of case: .csv gives 1, .rtp and .tpl give 2,
    // and anything else gives 0. A ".tpl" in a directory name does not count.
    EXPECT_EQ(OpenFilterFor("Results.CSV"), 1);
    EXPECT_EQ(OpenFilterFor("/lab/soil.rtp"), 2);
    EXPECT_EQ(OpenFilterFor("dbase.tpl"), 2);
    EXPECT_EQ(OpenFilterFor("Main Report.txt"), 0);
    EXPECT_EQ(OpenFilterFor("dir.tpl/notes"), 0);

    // The save filter follows the extension and, for .rtp only, whether the text is RTF. A .txt
    // file is saved as text even when it holds RTF.
    EXPECT_EQ(SaveFilterFor("a.csv", false), kSaveDatabase);
    EXPECT_EQ(SaveFilterFor("a.rtp", false), kSaveTemplateText);
    EXPECT_EQ(SaveFilterFor("a.rtp", true), kSaveTemplateRtf);
    EXPECT_EQ(SaveFilterFor("a.TPL", false), kSaveDatabaseTemplate);
    EXPECT_EQ(SaveFilterFor("Main Report.txt", true), kSaveText);

    const struct {
        const char* chosen;
        int filter;
        const char* saved;
    } names[] = {
        {"/lab/copy", kSaveText, "/lab/copy.txt"},
        {"/lab/copy", kSaveDatabase, "/lab/copy.csv"},
        {"/lab/copy", kSaveTemplateRtf, "/lab/copy.rtp"},
        {"/lab/copy", kSaveDatabaseTemplate, "/lab/copy.tpl"},
        {"/lab/copy.dat", kSaveDatabase, "/lab/copy.dat"},
        {"/lab.d/copy", kSaveText, "/lab.d/copy.txt"},
    };
    // The filter's extension is added only when the chosen file name has none. The dot in "lab.d"
    // belongs to the directory, so copy still gets .txt.
    for (const auto& n : names) EXPECT_EQ(NameWithFilterExtension(n.chosen, n.filter), n.saved);

    // After a template save, the RTF flag follows the filter. A plain text save keeps the flag as
    // it was.
    EXPECT_TRUE(RtfAfterSaveFilter(kSaveTemplateRtf, false));
    EXPECT_FALSE(RtfAfterSaveFilter(kSaveTemplateText, true));
    EXPECT_TRUE(RtfAfterSaveFilter(kSaveText, true));
}

TEST(ReportWindowNaming, PlainTextBecomesRtfWithItsSpecialCharactersEscaped) {
    // Braces and backslashes are escaped, and each newline becomes \par followed by CRLF. A tab
    // becomes \tab, and a byte above 127 becomes \' with two hex digits, e4 for 0xE4.
    const std::string rtf = PlainTextToRtf("?DATE {x}\\y\n\xe4\tz\n");
    EXPECT_TRUE(IsRtf(rtf));
    EXPECT_NE(rtf.find("?DATE \\{x\\}\\\\y\\par\r\n\\'e4\\tab z\\par\r\n"), std::string::npos);
    // Braces balance: the document closes.
    int depth = 0;
    // The scan skips the character after each backslash, so escaped braces are not counted. Depth
    // must never drop below zero and must end at zero.
    for (std::size_t i = 0; i < rtf.size(); ++i) {
        if (rtf[i] == '\\') ++i;
        else if (rtf[i] == '{') ++depth;
        else if (rtf[i] == '}') --depth;
        EXPECT_GE(depth, 0);
    }
    EXPECT_EQ(depth, 0);
}

TEST(ReportWindowSearch, FindsWithTheDialogueOptions) {
    const std::string text = "Cs-137 cs-137x CS-137\nBa\xc4 ba\xe4";
    SearchOptions any;
    // A search returns the byte offset of the first match at or after the start. Default options
    // ignore case, so starting from 1 finds "cs-137x" at 7.
    EXPECT_EQ(FindInText(text, "cs-137", 0, any), 0u);
    EXPECT_EQ(FindInText(text, "cs-137", 1, any), 7u);
    SearchOptions exact{.matchCase = true};
    EXPECT_EQ(FindInText(text, "CS-137", 0, exact), 15u);
    SearchOptions word{.wholeWord = true};
    // Whole-word matching rejects the match at 7 because an x follows it, which leaves 15.
    EXPECT_EQ(FindInText(text, "cs-137", 1, word), 15u);  // not inside "cs-137x"
    // Case folding covers Latin-1 letters, so 0xC4 matches 0xE4 at offset 26.
    EXPECT_EQ(FindInText(text, "BA\xc4", 23, any), 26u);  // Latin-1 letters fold
    SearchOptions back{.backwards = true};
    // A backward search from 15 finds the match at 7, which starts before 15; from 0 there is
    // nothing earlier. An empty pattern, or one longer than the text, is never found.
    EXPECT_EQ(FindInText(text, "cs-137", 15, back), 7u);
    EXPECT_EQ(FindInText(text, "cs-137", 0, back), std::nullopt);
    EXPECT_EQ(FindInText(text, "", 0, any), std::nullopt);
    EXPECT_EQ(FindInText("ab", "abc", 0, any), std::nullopt);
}

TEST(ReportWindowSearch, ReplaceAllResumesAfterTheInsertedText) {
    std::string text = "aa a";
    // Each search resumes after the inserted text, so replacing "a" with "aa" stops after three
    // replacements instead of looping.
    EXPECT_EQ(ReplaceAllInText(text, "a", "aa", {}), 3);
    EXPECT_EQ(text, "aaaa aa");
    std::string words = "Co-60 Co-60m co-60";
    // Whole-word matching still ignores case, so "Co-60" and "co-60" both change while "Co-60m"
    // stays.
    EXPECT_EQ(ReplaceAllInText(words, "co-60", "Co-57", {.wholeWord = true}), 2);
    EXPECT_EQ(words, "Co-57 Co-60m Co-57");
    std::string untouched = "abc";
    // An empty search string replaces nothing and leaves the text as it was.
    EXPECT_EQ(ReplaceAllInText(untouched, "", "x", {}), 0);
    EXPECT_EQ(untouched, "abc");
    EXPECT_EQ(NotFoundMessage("Am-241"), "'Am-241' was not found");
    EXPECT_EQ(ReplacedMessage(3), "Replaced 3 occurances");
}

TEST(ReportWindowPages, NewPageMarkersAndFullPages) {
    // Pages hold at most 4 lines. A line that is only "new_page" once spaces are trimmed starts a
    // new page and is not printed. Later pages start with a header that counts toward the 4, and a
    // trailing marker with nothing after it adds no page.
    const auto pages = PaginateReport("one\ntwo\n  new_page  \nthree\nfour\nfive\nsix\nnew_page\n",
                                      4, "Main Report");
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0], (ReportPage{"one", "two"}));
    const std::string header2 = PageHeader("Main Report", 2);
    // The 20-character header is preceded by 30 spaces, (80 - 20) / 2, to centre it.
    EXPECT_EQ(header2.size(), 30u + 20u);  // centred in 80 columns
    EXPECT_EQ(header2.substr(30), "Main Report - Page 2");
    EXPECT_EQ(pages[1], (ReportPage{header2, "three", "four", "five"}));
    EXPECT_EQ(pages[2], (ReportPage{PageHeader("Main Report", 3), "six"}));
    // A word that only contains the marker is printed.
    EXPECT_EQ(PaginateReport("my_new_page\n", 10, "T").size(), 1u);
    // Empty text still gives one page.
    EXPECT_EQ(PaginateReport("", 10, "T").size(), 1u);
}

TEST(ReportWindowSettings, MarginsAndViewChoicesLiveInTheParameters) {
    AnalysisParameters params;
    // The default margins are 20 at the sides and 15 at top and bottom.
    const PrintMargins defaults = MarginsFromParameters(params);
    EXPECT_EQ(defaults.side, 20);
    EXPECT_EQ(defaults.topBottom, 15);
    StoreMargins(params, {12, 30});
    EXPECT_EQ(MarginsFromParameters(params).side, 12);
    EXPECT_EQ(MarginsFromParameters(params).topBottom, 30);
    // Stored margins of -5 and 5000 are both rejected, and the defaults come back.
    params.printMargins = {-5, 5000};
    EXPECT_EQ(MarginsFromParameters(params).side, 20);
    EXPECT_EQ(MarginsFromParameters(params).topBottom, 15);

    params.reportWindowSetting = 0x40;  // other bits are kept
    EXPECT_FALSE(ViewChoicesFromParameters(params).wordWrap);
    EXPECT_TRUE(ViewChoicesFromParameters(params).fixedPitch);
    StoreViewChoices(params, {.wordWrap = true, .fixedPitch = false});
    EXPECT_TRUE(ViewChoicesFromParameters(params).wordWrap);
    EXPECT_FALSE(ViewChoicesFromParameters(params).fixedPitch);
    // Storing the view choices leaves bit 0x40 set, even though fixed pitch is now off.
    EXPECT_EQ(params.reportWindowSetting & 0x40, 0x40);
}

TEST(ReportWindowSettings, CommandSettingsSplitWithoutAShell) {
    using Words = std::vector<std::string>;
    // Commands are split into words the way a shell quotes them, but no shell is run. Quotes and
    // backslashes group text, adjacent pieces join into one word ("a b"c gives "a bc"), and ";"
    // stays part of its word.
    EXPECT_EQ(SplitCommandSetting("libreoffice --calc"), (Words{"libreoffice", "--calc"}));
    EXPECT_EQ(SplitCommandSetting("'/opt/My Office/calc' -n"), (Words{"/opt/My Office/calc", "-n"}));
    EXPECT_EQ(SplitCommandSetting("ed \"a b\"c x\\ y"), (Words{"ed", "a bc", "x y"}));
    EXPECT_EQ(SplitCommandSetting("run; rm -rf x"), (Words{"run;", "rm", "-rf", "x"}));
    // Blank input gives no words, an empty quoted pair gives one empty word, and an unclosed quote
    // gives no result.
    EXPECT_EQ(SplitCommandSetting("  "), Words{});
    EXPECT_EQ(SplitCommandSetting("''"), Words{""});
    EXPECT_EQ(SplitCommandSetting("ed 'open"), std::nullopt);
}

}  // namespace
}  // namespace corvalites
