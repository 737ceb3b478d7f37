// The main report from its template: golden text for a small analysis, the
// sections, the copies beside the spectrum, RTF templates and bad templates.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "reports/analysis_params_report.h"
#include "reports/main_report.h"
#include "reports/template_engine.h"
#include "reports/template_fixture.h"
#include "workspace/library_codec.h"

namespace corvalites {
namespace {

// Fixture shared by every main-report test. It builds a three-nuclide workspace library, three
// peaks and two reported nuclides. Each test then changes only what it checks and renders a
// template through Report. The constructor points ReportTemplate at report.tpl, and Report
// rewrites that file before every render, so one test can render several templates in turn.
struct MainReportTest : ::testing::Test, testing::TemplateFixture {
    MainReportTest() {
        ws.params.ReportTemplate.set("report.tpl");
        // AddNuclide gives each nuclide one record plus one line pointing at it. The record
        // indexes come out as Cs-137 0, Co-60 1 and K-40 2.
        AddNuclide("Cs-137", 661.66f, 0.851f);
        AddNuclide("Co-60", 1173.23f, 0.9985f);
        // A second Co-60 line, at 1332.49 keV. Its index 1 is the Co-60 record added just above,
        // which makes Co-60 the fixture's only many-line nuclide.
        ws.library.lines.push_back({1332.49f, 0.9998f, 0.0f, 1});
        AddNuclide("K-40", 1460.8f, 0.1066f);

        // Peaks are numbered from 1 in the order added, so 661.7 keV is peak 1, 1173.2 is peak 2
        // and 1332.5 is peak 3.
        AddPeak(661.7f, 5.0f, 3.0f);
        AddPeak(1173.2f, 10.0f, 4.0f);
        AddPeak(1332.5f, 9.0f, 4.0f);

        // Reported out of library order: the report puts them back in it.
        ws.quant.reported.push_back(
            Reported("Co-60   ", 1, 2, kFlagMissingLine, 0.80f, 12.5, 10.0, 13.0, 1.3));
        ws.quant.reported.push_back(
            Reported("Cs-137  ", 0, 1, kFlagBoth, 0.95f, 123450.0, 4.5, 1500.0, 67.5));
        // Each nuclide number here matches the identified value given to Reported: Cs-137 is 1 and
        // Co-60 is 2. Co-60 gets both of its lines, on peaks 2 and 3, which gives the per-line
        // rows their blank-name continuation line.
        ws.quant.assignments.push_back(Assignment(1, 1, 661.66f, 0.851f));
        ws.quant.assignments.push_back(Assignment(2, 2, 1173.23f, 0.9985f));
        ws.quant.assignments.push_back(Assignment(2, 3, 1332.49f, 0.9998f));
        ws.quant.ran = true;
        // 3030 minutes is 2 × 1440 + 150, which the golden report shows as "2 d" and "150 min".
        ws.quant.decayIntervalMinutes = 3030.0;
    }

    void AddNuclide(const std::string& name, float energy, float emission) {
        NuclideRecord r;
        SetNuclideName(r, name);
        r.description.set(name + " description");
        ws.library.records.push_back(r);
        // The line's nuclide index is the position of the record just pushed, so it is computed
        // after the push_back above.
        ws.library.lines.push_back(
            {energy, emission, 0.0f, static_cast<std::int32_t>(ws.library.records.size() - 1)});
    }

    static ReportedNuclide Reported(const std::string& name, int libraryIndex, int identified,
                                    char flag, float confidence, double specific, double percent,
                                    double corrected, double absolute) {
        ReportedNuclide r;
        // The name is cut to its first seven characters and the flag character is appended. For
        // example, "Co-60   " becomes "Co-60  " followed by the flag. The report's flag columns in
        // the expectations do not come from this string alone.
        r.name = name.substr(0, 7) + flag;
        r.libraryIndex = libraryIndex;
        r.identified = identified;
        r.flag = flag;
        r.confidence = confidence;
        r.specificActivity = specific;
        r.uncertaintyPercent = percent;
        r.decayCorrected = corrected;
        r.decayCorrectedUncert = absolute;
        return r;
    }

    static LineAssignment Assignment(int nuclide, int peak, float energy, float emission) {
        LineAssignment a;
        a.nuclide = nuclide;
        a.peak = peak;
        a.energy = energy;
        a.emission = emission;
        // Assignments are built with pending cleared.
        a.pending = 0;
        return a;
    }

    // Writes the template, renders it and returns the main report's text. The write result is
    // checked with EXPECT rather than ASSERT, so a failed render still reads back whatever report
    // file is there.
    std::string Report(const std::string& templ) {
        WriteFile("report.tpl", templ);
        EXPECT_EQ(WriteMainReport(ws), 1);
        return ReadFile(kMainReportName);
    }

    void WriteLibraryFile(const std::string& name, const std::vector<std::string>& nuclides) {
        NuclideLibrary lib;
        for (const auto& n : nuclides) {
            NuclideRecord r;
            SetNuclideName(r, n);
            lib.records.push_back(r);
            // The nuclide's lines are copied from the workspace library and re-pointed at the
            // record just added to lib. A name whose index matches no workspace line gets a record
            // with no lines.
            const int i = FindNuclide(ws.library, PaddedName(n));
            for (const GammaLine& l : ws.library.lines)
                if (l.nuclide == i)
                    lib.lines.push_back({l.energy, l.emission, 0.0f,
                                         static_cast<std::int32_t>(lib.records.size() - 1)});
        }
        const auto bytes = EncodeLibraryFile(lib);
        ASSERT_TRUE(bytes.has_value());
        // The file goes into the workspace's libraries directory, where a bare name such as
        // "search.lib" in the parameters is looked up.
        testing::WriteBytes(ws.librariesDir() / name, *bytes);
    }
};

TEST_F(MainReportTest, GoldenPlainTextReport) {
    // The template shows several behaviours. Lower-case keys work. Each key's value fills exactly
    // the width of the key token: "?samnXXX" is 8 characters and becomes "    1234". The ?GEOF
    // line vanishes entirely, and an unknown key such as ?WHAT loses its question mark.
    const std::string report = Report(
        "     Gamma Spectrometry Report\r\n"
        "Sample ?samnXXX  Detector ?DETN Geometry ?GEON\r\n"
        "Title: ?TITL                                           |\r\n"
        "Geometry correction file ?GEOF\r\n"
        "Counted ?DCOL       ?TCOL, live ?LTIM   s, decay ?DCYD  d ?DCYM min ?WHAT\r\n"
        "?ACTS\r\n"
        " %-9s %5.2f %11.4e %5.1f %11.4e %11.4e\r\n"
        "Per line:\r\n"
        "?CUST\r\n"
        "ISO     ENE     ACT\r\n"
        "%-7s %7.1f %11.4e\r\n"
        "End\r\n");
    // Nuclides come out in library order, Cs-137 before Co-60, whatever order they were pushed in.
    // The legend lines follow the last activity row. Per-line rows list Co-60's second line with a
    // blank name.
    EXPECT_EQ(report,
              "     Gamma Spectrometry Report\r\n"
              "Sample     1234  Detector     1 Geometry     3\r\n"
              "Title: Soil core 7                                     |\r\n"
              "Counted 12-Mar-2014 10:30, live 3000.00 s, decay      2 d   150 min WHAT \r\n"
              " Cs-137 ?*  0.95  1.2345e+05   4.5  1.5000e+03  6.7500e+01\r\n"
              " Co-60   *  0.80  1.2500e+01  10.0  1.3000e+01  1.3000e+00\r\n"
              "     ? represents:- Cannot determine which of these Nuclides are present.\r\n"
              "     * represents:- One or more Peaks failed the Limit of Detection test.\r\n"
              "Per line:\r\n"
              "Cs-137    661.7  1.5000e+03\r\n"
              "Co-60    1173.2  4.0060e+01\r\n"
              "         1332.5  3.6007e+01\r\n"
              "End\r\n");
    // No header template exists in this fixture, so no header report is expected.
    EXPECT_FALSE(std::filesystem::exists(dir / kHeaderReportName));
    EXPECT_FALSE(ws.quant.u235Reported);
}

TEST_F(MainReportTest, ActivityLinesWithSevenConversionsAndFlagsMoved) {
    // Irradiation started one half-life before the sample date: the
    // saturation activity is twice the decay-corrected one.
    ws.quant.reported[1].halfLifeMinutes = 1440.0;
    // With half-life set, Cs-137's row carries a seventh value of 3000, which is 1500 × 2.
    ws.spectrum.info.IrradDate = {9, 3, 2014};
    ws.spectrum.info.IrradTime = {8, 0};
    // reported[0] is Co-60, pushed first. An inconsistent flag shows as "!" and adds the "!"
    // legend line.
    ws.quant.reported[0].flag = kFlagInconsistent;
    ws.quant.reported.push_back(
        Reported("U-235   ", 2, 3, kFlagUndetermined, 0.5f, 1.0, 0.0, 2.0, 0.0));
    ws.quant.reported.push_back(Reported("Sum-Co  ", 2, 4, kFlagNone, 0.0f, 0, 0, 0, 0));
    // A cascade-summing entry prints a warning line instead of an activity row.
    ws.quant.reported.back().cascadeSumming = true;
    // Description lines under each row, each followed by a blank line, appear only with this
    // parameter set.
    ws.params.NuclideDescriptions = 1;
    EXPECT_EQ(Report("?ACTS\r\n%s|%.2f|%g|%g|%g|%g|%g|%g|x 1.0e+005\r\n"),
              "Cs-137 ?*|0.95|123450|4.5|1500|67.5|3000|67.5|x 1.0e+05\r\n"
              "     Cs-137 description\r\n\r\n"
              "Co-60  !|0.80|12.5|10|13|1.3|\r\n"  // no half-life: cut before the 7th
              "     Co-60 description\r\n\r\n"
              "U-235  ?|0.50|1|0|2|0|\r\n"
              "     K-40 description\r\n\r\n"
              "     *** Warning : Sum Peaks of Sum-Co were found. ***\r\n\r\n"
              "     ? represents:- Cannot determine which of these Nuclides are present.\r\n"
              "     * represents:- One or more Peaks failed the Limit of Detection test.\r\n"
              "     ! represents:- All Peak Activity values were inconsistant.\r\n");
    EXPECT_TRUE(ws.quant.u235Reported);
    EXPECT_TRUE(ws.quant.u235Undetermined);
}

TEST_F(MainReportTest, ActivitySectionWithoutPeaksOrWithABadFormat) {
    // A conversion that does not suit its value is written into the report as an error line.
    // Rendering then goes on with the next template line.
    EXPECT_EQ(Report("?ACTS\r\n%s %d\r\nnext\r\n"),
              "Error in the report format:- '%s %d', the conversion '%d' was given a number\r\n"
              "next\r\n");
    // Zeroing every peak's gammas per second gives the background-subtraction message. Setting the
    // count to zero gives the no-peaks message instead.
    for (int k = 1; k <= ws.peaks.count; ++k) ws.peaks[k].gammasPerSecond = 0.0f;
    EXPECT_EQ(Report("?ACTS\r\n%s\r\n"),
              "\r\n All Peaks were eliminated by Background Subtraction.\r\n\r\n");
    ws.peaks.count = 0;
    EXPECT_EQ(Report("?ACTS\r\n%s\r\n"), "\r\n No Significant Peaks were found.\r\n\r\n");
    // A section key as the last line has no format: nothing is written.
    EXPECT_EQ(Report("top\r\n?ACTS"), "top\r\n");
}

TEST_F(MainReportTest, SectionsCalledTwiceAreWrittenTwice) {
    ws.quant.limits.push_back({"K-40    ", 1, true, "", 0.5, 0.25});
    // Each section key is rendered every time it appears. The lower-case "?acts" still counts, and
    // its "%.6s" cuts "Co-60  " to "Co-60 ".
    EXPECT_EQ(Report("?ACTS\r\n%-9s\r\n?LODS\r\n%s %g\r\n?acts\r\n%.6s\r\n?LODS\r\n%s\r\n"),
              "Cs-137 ?*\r\nCo-60   *\r\n"
              "     ? represents:- Cannot determine which of these Nuclides are present.\r\n"
              "     * represents:- One or more Peaks failed the Limit of Detection test.\r\n"
              "K-40     0.5\r\n"
              "Cs-137\r\nCo-60 \r\n"
              "     ? represents:- Cannot determine which of these Nuclides are present.\r\n"
              "     * represents:- One or more Peaks failed the Limit of Detection test.\r\n"
              "K-40    \r\n");
}

TEST_F(MainReportTest, CustomReportErrorsGoIntoTheReport) {
    struct Case {
        const char* lines;
        const char* expected;
    };
    // The "XYZ" case shows that an invalid option is reported and not counted, leaving 1 valid
    // option against 2 formats. A format error echoes the offending format line after the message.
    const Case cases[] = {
        {"ISO ENE ACT\r\n%-7s %7.1f\r\n",
         "The number of Custom Report options and formats did not match\r\n"
         "There were 3 valid options, 2 valid formats\r\n"},
        {"ISO XYZ\r\n%-7s %7.1f\r\n",
         "The Custom Report option:- 'XYZ' was not valid\r\n"
         "The number of Custom Report options and formats did not match\r\n"
         "There were 1 valid options, 2 valid formats\r\n"},
        {"ISO ENE\r\n%-7s 7.1f\r\n",
         "The Custom Report format number 2 did not contain a % symbol\r\n%-7s 7.1f\r\n"},
        {"ISO ENE\r\n%-7s %1234567890123.1f\r\n",
         "The Custom Report format number 2 was longer than 15 characters\r\n"
         "%-7s %1234567890123.1f\r\n"},
        {"ISO ENE\r\n%-7s %7d\r\n",
         "Error in the report format:- '%7d', the conversion '%7d' was given a number\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Report(std::string("?CUST\r\n") + c.lines + "after\r\n"),
                  std::string(c.expected) + "after\r\n")
            << c.lines;
    std::string many;
    // 21 options, one more than the 20 allowed, so the only output expected is the limit message.
    for (int i = 0; i < 21; ++i) many += "ENE ";
    EXPECT_EQ(Report("?CUST\r\n" + many + "\r\n%f\r\n"),
              "The Custom Report can hold at most 20 options and 20 formats\r\n");
}

TEST_F(MainReportTest, CustomReportOptionsAreLaidOutByColumn) {
    ws.params.LODType = 1;
    EXPECT_EQ(Report("?CUST\r\n  ISO    YIE   STA  STO  %UN\r\n%s %5.1f %d %d %4.1f\r\n"),
              "  Cs-137  85.1 651  671   4.5\r\n"
              "  Co-60   99.8 1163 1183  8.0\r\n"  // a line's: 2 sigma x 4 %
              "         100.0 1322 1342  8.0\r\n");
}

// With limits calculated only the lines near the limit-of-detection
// library's are listed; Co-60 still has two lines, so its row is the line's.
TEST_F(MainReportTest, CustomReportWithLimitsKeepsTheLineFiguresOfAManyLineNuclide) {
    // A limit-of-detection library holding only Co-60's 1173.23 keV line. With CalcLOD on, the
    // custom report is expected to list just the Co-60 row.
    NuclideLibrary lod;
    lod.records.emplace_back();
    SetNuclideName(lod.records.back(), "Co-60");
    lod.lines.push_back({1173.23f, 0.9985f, 0.0f, 0});
    const auto bytes = EncodeLibraryFile(lod);
    ASSERT_TRUE(bytes.has_value());
    testing::WriteBytes(ws.librariesDir() / "lod.lib", *bytes);
    ws.params.LODLib.set("lod.lib");
    ws.params.CalcLOD = 1;
    ws.params.LODType = 1;
    EXPECT_EQ(Report("?CUST\r\n  ISO    YIE   STA  STO  %UN\r\n%s %5.1f %d %d %4.1f\r\n"),
              "  Co-60   99.8 1163 1183  8.0\r\n");
}

TEST_F(MainReportTest, LibraryResultsAndLimits) {
    // Am-241 is in the search library but missing from the main library, which produces the "was
    // not in the Main Analysis Library" line. The record added next has a different name and so
    // does not match it.
    WriteLibraryFile("search.lib", {"Am-241", "Cs-137", "Co-60", "K-40"});
    ws.library.records.push_back({});
    SetNuclideName(ws.library.records.back(), "Am-241X");  // a different name
    ws.params.PeakSearchLib.set("search.lib");
    // With zero percent uncertainty the row is printed with "<" and no "+/-" part. Its value
    // 123456 shows as 1.235e+05.
    ws.quant.reported[1].uncertaintyPercent = 0.0;  // Cs-137 is a limit only
    ws.quant.reported[1].specificActivity = 123456.0;
    const std::string templ =
        "?%ERR\r\n?RESU\r\n%s%c %10.3e %10.3e +/- %5.1f%%\r\n?LODS\r\n%-8s %10.3e %10.3e\r\n";
    ws.quant.limits.push_back({"K-40    ", 1, true, "", 0.00123456, 2.5e-3});
    // A limit entry carrying a message line is written as that line, not through the "%-8s"
    // format.
    ws.quant.limits.push_back({"I-131   ", 0, false,
                               "     The Sample age is > 20 times the Halflife of I-131\r\n", 0,
                               0});
    EXPECT_EQ(Report(templ),
              "**** Am-241 was not in the Main Analysis Library ****\r\n"
              "Cs-137  <  1.235e+05  1.500e+03\r\n"
              "Co-60      1.250e+01  1.300e+01 +/-  10.0%\r\n"
              "K-40      1.235e-03  2.500e-03\r\n"
              "     The Sample age is > 20 times the Halflife of I-131\r\n");
    // Without %ERR the absolute uncertainty is printed.
    EXPECT_NE(Report(templ.substr(7)).find("+/-   1.3%"), std::string::npos);
}

TEST_F(MainReportTest, RtfTemplateMakesAnRtfReport) {
    const std::string report = Report(
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Courier;}}\r\n"
        "\\pard\\f0 Sample ?SAMN    \\par\r\n"
        "?ACTS\r\n"
        "\\pard\\f0 %-9s \\tab %5.2f\r\n"
        "?CUST\r\n"
        "\\pard ISO     ENE\r\n"
        "\\pard %-7s %7.1f\r\n"
        "}\r\n");
    // With a template that starts "{\rtf", the report is RTF. Each generated line gains "\par",
    // including the legend and the custom-report rows, while template text outside the sections is
    // copied as it stands.
    EXPECT_EQ(report.substr(0, 5), "{\\rtf");
    EXPECT_EQ(report,
              "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Courier;}}\r\n"
              "\\pard\\f0 Sample     1234 \\par\r\n"
              "\\pard\\f0 Cs-137 ?*  0.95\\par\r\n"
              "\\pard\\f0 Co-60   *  0.80\\par\r\n"
              "     ? represents:- Cannot determine which of these Nuclides are present.\\par\r\n"
              "     * represents:- One or more Peaks failed the Limit of Detection test.\\par\r\n"
              "Cs-137    661.7\\par\r\n"
              "Co-60    1173.2\\par\r\n"
              "         1332.5\\par\r\n"
              "}\r\n");
}

TEST_F(MainReportTest, RtfReportReadsBackWithUnrtf) {
    // "command -v" exits non-zero when unrtf is not on PATH. The test then skips instead of
    // failing.
    if (std::system("command -v unrtf >/dev/null 2>&1") != 0) GTEST_SKIP() << "unrtf not installed";
    Report(
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Courier;}}\r\n?ACTS\r\n\\pard\\f0 %-9s \\tab "
        "%5.2f\r\n}\r\n");
    const std::string command = "unrtf --text '" + (dir / kMainReportName).string() + "' > '" +
                                (dir / "unrtf.txt").string() + "' 2>/dev/null";
    // unrtf must parse the generated file and exit with 0.
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_NE(ReadFile("unrtf.txt").find("Co-60"), std::string::npos);
}

TEST_F(MainReportTest, MissingTemplateAndBadNames) {
    std::filesystem::remove(dir / "report.tpl");
    // A missing template returns 0 and raises exactly one prompt naming the file. No report is
    // left behind.
    EXPECT_EQ(WriteMainReport(ws), 0);
    ASSERT_EQ(prompt.prompts().size(), 1u);
    EXPECT_EQ(prompt.prompts()[0].text, "Could not find the template file:- report.tpl");
    EXPECT_FALSE(std::filesystem::exists(dir / kMainReportName));

    // A template name with a parent-directory part also returns 0 and writes no report.
    ws.params.ReportTemplate.set("../report.tpl");
    EXPECT_EQ(WriteMainReport(ws), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / kMainReportName));

    // The analysis-parameters report has a template name of its own, "Analysis Params.tpl". Since
    // that file is absent here, it fails the same way.
    EXPECT_EQ(WriteAnalysisParamsReport(ws), 0);
    EXPECT_EQ(prompt.prompts().back().text,
              "Could not find the template file:- Analysis Params.tpl");
}

TEST_F(MainReportTest, HeaderAndAnalysisParamsReports) {
    // "?SPCF" plus 27 spaces spans 32 columns. "SOIL0001.dat" plus 20 spaces spans the same 32, so
    // the "|" stays in its column.
    WriteFile(kHeaderTemplateName,
              "Header for ?SPCF" + std::string(27, ' ') + "|\r\n?ACTS\r\nafter\r\n");
    Report("main\r\n");
    EXPECT_EQ(ReadFile(kHeaderReportName),
              "Header for SOIL0001.dat" + std::string(20, ' ') + "|\r\nafter\r\n");

    ws.params.AppName.set("Soils");
    ws.params.ActSigma = 1.96f;
    // "?APPL" plus 11 spaces and "Soils" plus 11 spaces are both 16 wide, which keeps the bar
    // aligned. ActSigma 1.96 prints as "1.960".
    WriteFile("Analysis Params.tpl", "Application ?APPL           |\r\nSigma ?ASIG\r\n?LIMS\r\n");
    EXPECT_EQ(WriteAnalysisParamsReport(ws), 1);
    EXPECT_EQ(ReadFile("Analysis Params.txt"),
              "Application Soils" + std::string(11, ' ') + "|\r\nSigma 1.960\r\nLIMS \r\n");
}

TEST_F(MainReportTest, ReportCopiesBesideTheSpectrum) {
    ws.spectrum.sourcePath = dir / "SOIL0001.dat";
    ws.params.NamedReports = 1;
    ws.params.NumberedReports = 1;
    // Two reports in a row: the named copy is overwritten, while the numbered copies count up to
    // .001 and .002.
    Report("copy me\r\n");
    Report("copy me\r\n");
    EXPECT_EQ(ReadFile("SOIL0001.txt"), "copy me\r\n");
    EXPECT_EQ(ReadFile("SOIL0001.001"), "copy me\r\n");
    EXPECT_EQ(ReadFile("SOIL0001.002"), "copy me\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "SOIL0001.003"));

    // A text spectrum is never overwritten by its report.
    WriteFile("field.TXT", "1 2 3\r\n");
    ws.spectrum.sourcePath = dir / "field.TXT";
    ws.spectrum.fileName = "field.TXT";
    ws.params.NumberedReports = 0;
    // For a spectrum whose own name ends in TXT, the named copy goes to "field_report.txt"
    // instead.
    Report("copy me\r\n");
    EXPECT_EQ(ReadFile("field.TXT"), "1 2 3\r\n");
    EXPECT_EQ(ReadFile("field_report.txt"), "copy me\r\n");
}

TEST_F(MainReportTest, RoundingForReports) {
    ws.quant.reported = {
        Reported("A", 0, 1, kFlagNone, 1, 12345.678, 4.56, 12500.0, 57.1),
        Reported("B", 0, 1, kFlagNone, 1, 53.7, 300.0, 0.012345, 0.0),  // capped; no uncertainty
    };
    // The expected figures show how rounding behaves. 12345.678 becomes 12350, 57.1 becomes 58.0,
    // 53.7 becomes 54, 0.012345 becomes 0.012, and the capped 300 percent stays 300.
    RoundResultsForReport(ws);
    const ReportedNuclide& a = ws.quant.reported[0];
    EXPECT_DOUBLE_EQ(a.specificActivity, 12350.0);
    EXPECT_DOUBLE_EQ(a.uncertaintyPercent, 4.6);
    EXPECT_DOUBLE_EQ(a.decayCorrected, 12500.0);
    EXPECT_DOUBLE_EQ(a.decayCorrectedUncert, 58.0);
    const ReportedNuclide& b = ws.quant.reported[1];
    EXPECT_DOUBLE_EQ(b.specificActivity, 54.0);
    EXPECT_DOUBLE_EQ(b.uncertaintyPercent, 300.0);
    EXPECT_DOUBLE_EQ(b.decayCorrected, 0.012);
    EXPECT_DOUBLE_EQ(b.decayCorrectedUncert, 0.0);
}

}  // namespace
}  // namespace corvalites
