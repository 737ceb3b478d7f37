// The CSV results database: the rows its template lays out, the files they
// go to, and what happens when a file cannot be written or is held.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <limits>
#include <set>

#include "nuclides/limits_of_detection.h"
#include "platform/shared_append_file.h"
#include "reports/csv_database.h"
#include "reports/csv_deferred_rows.h"
#include "reports/results_database.h"
#include "reports/template_fixture.h"

namespace corvalites {
namespace {

namespace fs = std::filesystem;

// Fields of one CSV line (quotes removed, doubled quotes made single).
std::vector<std::string> CsvFields(const std::string& line) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
            fields.back() += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "the text does not end with a line end";
    return lines;
}

struct CsvDatabaseTest : ::testing::Test, testing::TemplateFixture {
    CsvDatabaseTest() {
        ws.params.UpdateDatabase = 1;
        ws.params.DatabaseName.set("Lab");
        ws.run.automated = true;
        ws.spectrum.info.TrueTime = 0.0f;  // no decay during the count
        // 20 counts a channel below 662, 10 from there up.
        for (int c = 0; c < 4096; ++c) ws.spectrum.counts[std::size_t(c)] = c < 662 ? 20.0 : 10.0;

        AddPeak(300.0f, 2.0f, 10.0f);  // nobody's
        AddPeak(661.7f, 5.0f, 3.0f).fittedArea = 2500.0f;
        AddPeak(1173.2f, 10.0f, 4.0f);
        AddPeak(1332.5f, 9.0f, 4.0f);
        for (int k = 2; k <= 4; ++k) ws.peaks[k].unidentified = false;
        ws.peaks[2].fwhm = 1.5f;

        ws.quant.reported.push_back(Reported("Cs-137 ", 1, 123450.0, 4.5, 1500.0, 67.5, 1e6));
        ws.quant.reported.push_back(Reported("Co-60  ", 2, 12.5, 10.0, 13.0, 1.3, 0.0));
        ws.quant.assignments = {Assignment(1, 2), Assignment(2, 3), Assignment(2, 4)};
        ws.quant.decayIntervalMinutes = 1e6;  // one half-life of the Cs-137 here
        ws.quant.ran = true;
    }

    static ReportedNuclide Reported(const std::string& name, int identified, double specific,
                                    double percent, double corrected, double absolute,
                                    double halfLife) {
        ReportedNuclide r;
        r.name = name + ' ';
        r.identified = identified;
        r.specificActivity = specific;
        r.uncertaintyPercent = percent;
        r.decayCorrected = corrected;
        r.decayCorrectedUncert = absolute;
        r.halfLifeMinutes = halfLife;
        return r;
    }
    static LineAssignment Assignment(int nuclide, int peak) {
        LineAssignment a;
        a.nuclide = nuclide;
        a.peak = peak;
        a.pending = 0;
        return a;
    }

    CsvRecord Record(const std::string& templ) {
        return BuildCsvRecord(ws, TemplateFromText(templ));
    }
    int Update(const std::string& templ) {
        WriteFile("Lab.TPL", templ);
        return UpdateResultsDatabase(ws, false);
    }
};

TEST_F(CsvDatabaseTest, ANewFileGetsTheHeaderThenTheRowLaterUpdatesOnlyRows) {
    const std::string templ = "?SPCF ?TITL ?SAMN ?LTIM\r\n?ACTS\r\nCs-137\r\nCo-60\r\nAm-241\r\n";
    const std::string header =
        "\"Filename\",\"Title\",\"Sample No.\",\"Live Time\",\"Cs-137\",\"Co-60\",\"Am-241\",\r\n";
    const std::string row =
        "\"SOIL0001.dat\",\"Soil core 7\",\"   1234\",\"3000.00\","
        " 1.2345e+05, 1.2500e+01, 0.0000e+00,\r\n";
    ASSERT_EQ(Update(templ), 1);
    EXPECT_EQ(ReadFile("Lab.CSV"), header + row);
    ASSERT_EQ(Update(templ), 1);
    EXPECT_EQ(ReadFile("Lab.CSV"), header + row + row);
    EXPECT_TRUE(ws.unwrittenFiles.empty());
    EXPECT_TRUE(prompt.prompts().empty());

    // A file of fewer than 3 bytes starts again with the header; a last row
    // without its line end gets one before the next row.
    WriteFile("Lab.CSV", "\r\n");
    ASSERT_EQ(Update(templ), 1);
    EXPECT_EQ(ReadFile("Lab.CSV"), header + row);
    WriteFile("Lab.CSV", "typed by hand");
    ASSERT_EQ(Update(templ), 1);
    EXPECT_EQ(ReadFile("Lab.CSV"), "typed by hand\r\n" + row);
}

TEST_F(CsvDatabaseTest, SectionKeywordsGiveTheirColumns) {
    WriteFile(kCsvHeaderTemplateName, "Lab ?SAMN\r\n");
    ws.quant.u235Reported = true;
    SetTitleAndDescription(ws.spectrum.info, "12.5 -3.25 100 Pit7 BKG", "");
    struct Case {
        const char* templ;
        const char* header;
        const char* row;
    };
    const Case cases[] = {
        {"?ACTS\r\nCs-137\r\nAm-241\r\n", "\"Cs-137\",\"Am-241\",", " 1.2345e+05, 0.0000e+00,"},
        // Options hold for the whole row wherever they stand.
        {"?ISO \r\ncs-137\r\n?CORR\r\n?AERR\r\n", "\"cs-137\",\"+/-\",", " 1.5000e+03, 6.75e+01,"},
        {"?ACTS\r\nCo-60\r\n?%ERR\r\n", "\"Co-60\",\"+/- %\",", " 1.2500e+01, 10.0,"},
        // The peak of a reported nuclide is decay-corrected (one half-life),
        // any other rate is per unit of sample size.
        {"?GPSD\r\n661.7\r\n300\r\n", "\"GPS @ 661.7\",\"GPS @ 300\",", " 4.0000e+01, 8.0000e+00,"},
        {"?AERR\r\n?GPSD\r\n300\r\n", "\"GPS @ 300\",\"+/-\",", " 8.0000e+00, 8.00e-01,"},
        {"?FWHM\r\n661.7\r\n500\r\n?CHAN\r\n1173.2\r\n", "\"FWHM\",\"FWHM\",\"Chan\",",
         "  1.50,0.0,1173.2,"},
        {"?GROS\r\n100 109\r\n", "\"CPS:- 100 109 KeV\",", " 6.6667e-02,"},
        // Continuum 20 below and 10 above the 661.7 keV peak, 50-channel
        // windows: (1000 - 500) / 2500.
        {"?COMP\r\n661.7\r\n50\r\n?COMP\r\n500\r\n50\r\n", "\"Compton/Peak\",\"Compton/Peak\",",
         " 2.0000e-01,0.0,"},
        {"?CO_O\r\n", "\"          \",\"          \",\"          \",\"        \",\" \",",
         "\"    12.500\",\"    -3.250\",\"   100.000\",\"Pit7\",\"B\","},
        {"?186R\r\n", "\"Resolved U_Ra\",", "Yes,"},
        {"?HEAD ?SAMN\r\n", "Lab     1234\r\n\"Sample No.\",", "\"   1234\","},
        // UNID goes last wherever it stands; a GPSD column uses its peak.
        {"?UNID ?SAMN\r\n", "\"Sample No.\",\"Unidentified Energies\"", "\"   1234\",300.0,"},
        {"?UNID\r\n?GPSD\r\n300\r\n", "\"GPS @ 300\",\"Unidentified Energies\"", " 8.0000e+00,"},
        // A key that drops its line leaves an empty field; an unknown one
        // shows itself, as in the reports.
        {"?DETF ?xyzw ?SAMN\r\n", "\"     \",\"     \",\"Sample No.\",", "\"\",\"xyzw \",\"   1234\","},
        // A section ends at a short line; what follows is keywords again.
        {"?ACTS\r\nCo-60\r\n\r\nCs-137 ?SAMN\r\n", "\"Co-60\",\"Sample No.\",", " 1.2500e+01,\"   1234\","},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.templ);
        for (int k = 1; k <= ws.peaks.count; ++k) ws.peaks[k].unidentified = k == 1;
        const CsvRecord record = Record(c.templ);
        EXPECT_TRUE(record.error.empty()) << record.error;
        EXPECT_EQ(record.header, std::string(c.header) + "\r\n");
        EXPECT_EQ(record.row, std::string(c.row) + "\r\n");
    }
}

TEST_F(CsvDatabaseTest, AnEnergyWithoutAPeakGetsItsLimitOfDetection) {
    ws.params.LODType = 1;
    ws.params.LODSigma = 1.645f;
    const double limit =
        LimitGammasPerSecond(ws, 900.0f, false, ws.params.LODType, nullptr) / 0.25;
    ASSERT_GT(limit, 0.0);
    EXPECT_EQ(Record("?GPSD\r\n900\r\n").row, CsvNumber("%11.4e", limit) + ",\r\n");
    // Unconditional reporting: 0 where no peak is.
    ws.params.UnconditionalLibPeaks = 1;
    EXPECT_EQ(Record("?GPSD\r\n900\r\n").row, " 0.0000e+00,\r\n");
    // Nothing that is not a number reaches the row.
    ws.params.UnconditionalLibPeaks = 0;
    ws.peaks[2].gammasPerSecond = std::numeric_limits<float>::quiet_NaN();
    ws.peaks[3].gammasPerSecond = std::numeric_limits<float>::infinity();
    ws.params.UnconditionalLibPeaks = 1;
    EXPECT_EQ(Record("?GPSD\r\n661.7\r\n1173.2\r\n").row, "n/a,n/a,\r\n");
}

TEST_F(CsvDatabaseTest, ATitleWithCommasQuotesAndLatin1StaysOneField) {
    const std::string title = "Soil, \"north\" \xC4" "cker, 3";
    SetTitleAndDescription(ws.spectrum.info, title, "");
    ASSERT_EQ(Update("?TITL ?SAMN\r\n?GPSD\r\n300\r\n?UNID\r\n"), 1);
    const auto lines = Lines(ReadFile("Lab.CSV"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(CsvFields(lines[0]).size(), 4u);  // the last is the unidentified energies
    const auto fields = CsvFields(lines[1]);
    ASSERT_EQ(fields.size(), 4u) << lines[1];
    EXPECT_EQ(fields[0], title);
    EXPECT_EQ(fields[1], "   1234");
    EXPECT_NE(lines[1].find("\"Soil, \"\"north\"\" \xC4" "cker, 3\""), std::string::npos);
}

TEST_F(CsvDatabaseTest, BothCopiesGetTheRowButOneFileOnlyOnce) {
    fs::create_directory(dir.path() / "data");
    ws.params.SpectraDir.set((dir.path() / "data").string());
    ASSERT_EQ(Update("?SAMN\r\n"), 1);
    EXPECT_EQ(ReadFile("Lab.CSV"), "\"Sample No.\",\r\n\"   1234\",\r\n");
    EXPECT_EQ(ReadFile("data/Lab.CSV"), ReadFile("Lab.CSV"));

    // The data directory is the working directory, or a file of another
    // letter case there is the same database.
    fs::remove(dir.path() / "Lab.CSV");
    WriteFile("lab.csv", "\"Sample No.\",\r\n");
    ws.params.SpectraDir.set(dir.path().string() + "/./");
    ASSERT_EQ(Update("?SAMN\r\n"), 1);
    EXPECT_EQ(ReadFile("lab.csv"), "\"Sample No.\",\r\n\"   1234\",\r\n");
    EXPECT_FALSE(fs::exists(dir.path() / "Lab.CSV"));
}

TEST_F(CsvDatabaseTest, DeferredRowsLandAsDirectUpdatesWouldHaveWritten) {
    testing::TempDir data;
    ws.params.SpectraDir.set(data.path().string());
    DeferCsvRowsTo(dir.path() / "rows");
    ASSERT_EQ(Update("?SAMN\r\n"), 1);
    ws.spectrum.info.SampleNum = 77;
    ASSERT_EQ(Update("?SAMN\r\n"), 1);
    DeferCsvRowsTo({});
    EXPECT_FALSE(fs::exists(dir.path() / "Lab.CSV"));
    EXPECT_FALSE(fs::exists(data / "Lab.CSV"));

    // Appended elsewhere (the batch's working directory), the working copy
    // follows; the data directory's is where it was.
    testing::TempDir batch;
    ws.workingDir = batch.path();
    ASSERT_EQ(AppendDeferredCsvRows(ws, dir.path() / "rows"), 1);
    const std::string expected = "\"Sample No.\",\r\n\"   1234\",\r\n\"     77\",\r\n";
    EXPECT_EQ(testing::ReadText(batch / "Lab.CSV"), expected);
    EXPECT_EQ(testing::ReadText(data / "Lab.CSV"), expected);
    EXPECT_TRUE(ws.unwrittenFiles.empty());
    // No rows noted: nothing to do.
    EXPECT_EQ(AppendDeferredCsvRows(ws, dir.path() / "none"), 1);
}

TEST(DeferredCsvRows, AnyBytesComeBackAndDamageIsRefused) {
    const std::vector<DeferredCsvRow> rows = {
        {"a b/Lab.CSV", "\"x\",\r\n\n12 3 4\n", "\"1\",\r\n"}, {"/abs/Lab.CSV", "", ""}};
    const std::string text = DeferredCsvRowsText(rows);
    const auto bytes = [](const std::string& t) {
        return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(t.data()), t.size());
    };
    const auto back = ParseDeferredCsvRows(bytes(text));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ((*back)[i].copy, rows[i].copy);
        EXPECT_EQ((*back)[i].header, rows[i].header);
        EXPECT_EQ((*back)[i].row, rows[i].row);
    }
    for (const std::string damaged :
         {text.substr(0, text.size() - 1), std::string("3 0 0"), std::string("3 0 x\nabc"),
          std::string("0 0 0\n"), std::string("99999999999999999999 0 0\nabc"),
          std::string("3 18446744073709551615 1\nabcd")})
        EXPECT_FALSE(ParseDeferredCsvRows(bytes(damaged))) << damaged;
}

TEST_F(CsvDatabaseTest, FailuresAreToldListedAndLeaveTheFileAsItWas) {
    const std::string before = "\"Sample No.\",\r\n\"     12\",\r\n";
    WriteFile("Lab.CSV", before);

    // No template ("Lab.TPL" nor "dbase.tpl").
    EXPECT_EQ(UpdateResultsDatabase(ws, false), 0);
    EXPECT_TRUE(prompt.Saw("Could not find the template file:- Lab.TPL"));
    ASSERT_EQ(ws.unwrittenFiles.size(), 1u);
    EXPECT_EQ(ws.unwrittenFiles[0], dir.path() / "Lab.CSV");
    // HEAD without "header.tpl".
    ws.unwrittenFiles.clear();
    fs::remove(dir.path() / "Lab.CSV");
    EXPECT_EQ(Update("?HEAD ?SAMN\r\n"), 0);
    EXPECT_TRUE(prompt.Saw("Could not find the template file:- header.tpl"));
    EXPECT_FALSE(fs::exists(dir.path() / "Lab.CSV"));
    WriteFile("Lab.CSV", before);

    // A data directory that is not there: the working copy is written, the
    // other is named.
    ws.unwrittenFiles.clear();
    ws.params.SpectraDir.set((dir.path() / "gone").string());
    EXPECT_EQ(Update("?SAMN\r\n"), 0);
    EXPECT_EQ(ReadFile("Lab.CSV"), before + "\"   1234\",\r\n");
    ASSERT_EQ(ws.unwrittenFiles.size(), 1u);
    EXPECT_EQ(ws.unwrittenFiles[0], dir.path() / "gone" / "Lab.CSV");
    EXPECT_TRUE(prompt.Saw((dir.path() / "gone" / "Lab.CSV").string()));
    ws.params.SpectraDir.set("");
    WriteFile("Lab.CSV", before);

    // The ODBC form takes the update instead: without its data source it
    // fails, names what was not written, and the CSV stays as it was.
    ws.unwrittenFiles.clear();
    ws.params.AccessDatabase = 1;
    ::setenv("ODBCSYSINI", dir.path().c_str(), 1);
    ::setenv("ODBCINI", (dir.path() / "none.ini").c_str(), 1);
    EXPECT_EQ(Update("?SAMN\r\n"), 0);
    ::unsetenv("ODBCSYSINI");
    ::unsetenv("ODBCINI");
    EXPECT_EQ(ws.unwrittenFiles.size(), 1u);
    EXPECT_EQ(ReadFile("Lab.CSV"), before);
}

TEST_F(CsvDatabaseTest, AHeldFileIsWaitedForThenFailsUnattendedAndAsksAtTheDesk) {
    const std::string before = "\"Sample No.\",\r\n";
    WriteFile("Lab.CSV", before);
    ::setenv("CORVALITES_DATABASE_WAIT", "0.2", 1);
    {
        SharedAppendFile other;
        ASSERT_EQ(other.Open(dir.path() / "Lab.CSV"), SharedAppendFile::Opened::Locked);
        EXPECT_EQ(Update("?SAMN\r\n"), 0);
        EXPECT_TRUE(prompt.Saw(std::string(kDatabaseInUseMessage) + ": " +
                               (dir.path() / "Lab.CSV").string()));
        EXPECT_EQ(ReadFile("Lab.CSV"), before);

        // At the desk the user is asked; Cancel stops.
        ws.run.automated = false;
        prompt.Clear();
        prompt.Queue(kAnswerOk);
        prompt.Queue(kAnswerCancel);
        EXPECT_EQ(Update("?SAMN\r\n"), 0);
        ASSERT_GE(prompt.prompts().size(), 2u);
        EXPECT_EQ(prompt.prompts()[0].text, kDatabaseInUseMessage);
        EXPECT_EQ(prompt.prompts()[1].text, kDatabaseInUseMessage);
        EXPECT_TRUE(ws.stop.Requested());
        EXPECT_EQ(ReadFile("Lab.CSV"), before);
    }
    ws.stop.Clear();
    ws.run.automated = true;
    // An office program editing the file holds it too.
    WriteFile(".~lock.Lab.CSV#", "user");
    EXPECT_EQ(Update("?SAMN\r\n"), 0);
    fs::remove(dir.path() / ".~lock.Lab.CSV#");
    EXPECT_EQ(ReadFile("Lab.CSV"), before);
    // Once free, the row goes in.
    EXPECT_EQ(Update("?SAMN\r\n"), 1);
    EXPECT_EQ(ReadFile("Lab.CSV"), before + "\"   1234\",\r\n");
    ::unsetenv("CORVALITES_DATABASE_WAIT");
}

// Eight writers at once, each its own process appending 25 rows: every row
// arrives whole and once, under one header.
TEST_F(CsvDatabaseTest, ConcurrentWritersNeitherTearNorInterleaveRows) {
    // A long row makes a torn or interleaved write visible.
    const std::string templ = "?SAMN ?TITL\r\n?GPSD\r\n300\r\n661.7\r\n";
    WriteFile("Lab.TPL", templ);
    SetTitleAndDescription(ws.spectrum.info, std::string(40, 'x'), "");
    constexpr int kWriters = 8;
    constexpr int kRows = 25;
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int failures = 0;
            for (int i = 0; i < kRows; ++i) {
                ws.spectrum.info.SampleNum = 1000 * (w + 1) + i;
                if (UpdateResultsDatabase(ws, false) != 1) ++failures;
            }
            ::_exit(failures == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const auto lines = Lines(ReadFile("Lab.CSV"));
    ASSERT_EQ(lines.size(), std::size_t(1 + kWriters * kRows));
    EXPECT_EQ(lines[0], "\"Sample No.\",\"Title\",\"GPS @ 300\",\"GPS @ 661.7\",");
    std::set<std::string> numbers;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto fields = CsvFields(lines[i]);
        ASSERT_EQ(fields.size(), 5u) << lines[i];
        EXPECT_EQ(fields[1], std::string(40, 'x'));
        EXPECT_EQ(fields[2] + "," + fields[3], " 8.0000e+00, 4.0000e+01");
        numbers.insert(fields[0]);
    }
    EXPECT_EQ(numbers.size(), std::size_t(kWriters * kRows));
}

}  // namespace
}  // namespace corvalites
