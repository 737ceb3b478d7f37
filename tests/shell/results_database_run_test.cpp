// The CSV results database as acquisition software uses it: /dbase= in an
// unattended run over the example working directory, and the failures that
// must fail such a run.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/shared_append_file.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace corvalites {
namespace {

namespace fs = std::filesystem;
using testing::ReadText;

// Each test gets its own copy of the example working directory, so rows appended to dbase.CSV and
// reports written by one run never reach the repository's files or another test.
struct ExampleCopy {
    testing::TempDir work;
    ExampleCopy() {
        fs::copy(fs::path(CORVALITES_SOURCE_DIR) / "examples", work.path(),
                 fs::copy_options::recursive);
    }
    // Runs the program in the copy under the output name "run", which is why the tests read
    // run.out; env adds entries to the program's environment, such as the database wait.
    int Run(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
        return testing::RunProgram(work.path(), args, "run", env);
    }
    std::string Log() { return ReadText(work / "corvalites.log"); }
};

// Counts occurrences of what in text, overlapping ones included, since each search starts one
// character past the previous match: "aa" in "aaa" counts 2.
std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(ResultsDatabaseRun, TheExampleTemplateCollectsOneRowPerRun) {
    ExampleCopy run;
    ASSERT_EQ(run.Run({"/batch", "/dbase=dbase.tpl", "/file=SOIL0001.dat"}), 1) << run.Log();
    const std::string first = ReadText(run.work / "dbase.CSV");
    // "header.tpl", the header row, the data row.
    EXPECT_EQ(first.find("Gamma spectrometry results, Corvalites"), 0u) << first;
    EXPECT_NE(first.find("\"Date\",\"Time\",\"Filename\",\"Title\",\"Sample No.\""),
              std::string::npos);
    EXPECT_NE(first.find("\"K-40\",\"+/- %\""), std::string::npos);
    EXPECT_EQ(Count(first, "\"SOIL0001.dat\""), 1u);
    // No field of the row may be written as "nan".
    EXPECT_EQ(first.find("nan"), std::string::npos);
    EXPECT_EQ(first.substr(first.size() - 2), "\r\n");

    // The database name alone will do; the next run adds its row only.
    ASSERT_EQ(run.Run({"/batch", "/dbase=dbase", "/file=SOIL0002.dat"}), 1) << run.Log();
    const std::string second = ReadText(run.work / "dbase.CSV");
    // The second run leaves every byte of the first file in place, so rows are appended, and the
    // header lines, counted next, are not written again into an existing database.
    EXPECT_EQ(second.substr(0, first.size()), first);
    EXPECT_EQ(Count(second, "Gamma spectrometry results"), 1u);
    EXPECT_EQ(Count(second, "\"SOIL0002.dat\""), 1u);
}

TEST(ResultsDatabaseRun, AMissingReportTemplateFailsTheRun) {
    ExampleCopy run;
    // The analysis runs, but the report that needed the template is not written; the run's summary
    // in run.out still names that report.
    EXPECT_EQ(run.Run({"/batch", "/report=missing.tpl", "/file=SOIL0001.dat"}), 0);
    EXPECT_NE(run.Log().find("Could not find the template file:- missing.tpl"), std::string::npos);
    EXPECT_FALSE(fs::exists(run.work / "Main Report.txt"));
    EXPECT_NE(ReadText(run.work / "run.out").find("Main Report.txt"), std::string::npos);
}

TEST(ResultsDatabaseRun, ADatabaseHeldTooLongFailsTheRunAndKeepsTheFile) {
    ExampleCopy run;
    // An existing database that the run would append to, so the check after the failed run can
    // prove the file was not touched.
    const std::string before = "\"Date\",\r\n\"1-Jan-2024\",\r\n";
    { std::ofstream(run.work / "dbase.CSV", std::ios::binary) << before; }
    // The holder keeps the file locked for the whole run, so the program cannot get the database
    // and, with its wait shortened through the environment, gives up.
    SharedAppendFile holder;
    ASSERT_EQ(holder.Open(run.work / "dbase.CSV"), SharedAppendFile::Opened::Locked);
    EXPECT_EQ(run.Run({"/batch", "/dbase=dbase.tpl", "/file=SOIL0001.dat"},
                      {"CORVALITES_DATABASE_WAIT=0.5"}),
              0);
    EXPECT_NE(run.Log().find("The database file is in use by another application"),
              std::string::npos);
    EXPECT_EQ(ReadText(run.work / "dbase.CSV"), before);
    // The analysis itself stands.
    EXPECT_TRUE(fs::exists(run.work / "Main Report.txt"));
}

}  // namespace
}  // namespace corvalites
