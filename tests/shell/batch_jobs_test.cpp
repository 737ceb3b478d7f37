// A command-line batch of the example spectra: one process or several give
// the same working directory and the same exit code.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <regex>
#include <string>

#include "analysis/batch/batch_list.h"
#include "analysis/parameters/defaults_load.h"
#include "shell/batch_jobs.h"
#include "support/shell_fixture.h"
#include "platform/message_prompt.h"
#include "platform/status_line.h"
#include "workspace/defaults_file.h"
#include "workspace/workspace.h"

#include "support/process.h"
#include "support/temp_dir.h"

namespace corvalites {
namespace {

namespace fs = std::filesystem;
using testing::ReadText;

// The example directory, with one spectrum that cannot be read listed too
// and a data directory, where the CSV database keeps its second copy.
void MakeExampleCopy(const fs::path& dir) {
    fs::copy(fs::path(CORVALITES_SOURCE_DIR) / "examples", dir,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    testing::WriteBytes(dir / "BROKEN.dat", std::vector<std::uint8_t>(4096, 7));
    // Spectra of unequal work dealt to three processes: they finish out of
    // list order.
    std::string list =
        "SOIL0003.dat\r\nSOIL0001.dat\r\nmissing.dat\r\nSOIL0002.dat\r\nWATR0001.dat\r\n"
        "SOIL0001.dat\r\n";
    testing::WriteBytes(dir / "soils.lst", {list.begin(), list.end()});
    fs::create_directory(dir / "data");
    ScriptedPrompt prompt;
    RecordingStatusLine status;
    Workspace ws(prompt, status);
    ws.workingDir = ws.programDir = dir;
    ASSERT_EQ(LoadDefaults(ws, 0), 1);
    ws.params.SpectraDir.set((dir / "data").string());
    ASSERT_EQ(SaveDefaults(ws), 1);
}

// The text without what differs between two runs of the same batch: the clock.
std::string Comparable(const std::string& text) {
    static const std::regex clock(
        R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}|\d{2}-[A-Z][a-z]{2}-\d{4}|\b\d{2}:\d{2}\b)");
    return std::regex_replace(text, clock, "<clock>");
}

// Every file of the directory but the program's own console output.
std::map<std::string, std::string> Contents(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        const std::string name = fs::relative(entry.path(), dir).generic_string();
        if (name.ends_with(".out") || name.ends_with(".err")) continue;
        files[name] = Comparable(ReadText(entry.path()));
    }
    return files;
}

TEST(BatchJobs, ParallelBatchLeavesWhatTheOneProcessBatchLeaves) {
    // Both runs in the same directory, which the defaults name.
    testing::TempDir base;
    const fs::path dir = base / "work";
    const auto withJobs = [&](const char* jobs) {
        fs::remove_all(dir);
        MakeExampleCopy(dir);
        std::vector<std::string> a = {"/batch", "/dbase=dbase.tpl",
                                      "--batch-list=" + (dir / "soils.lst").string(), jobs};
        const int code = testing::RunProgram(dir, a, "batch", {"CORVALITES_RUN_TIME_LIMIT=120"});
        // A spectrum is missing: the batch goes on, and its result says it failed.
        EXPECT_EQ(code, 0) << jobs;
        EXPECT_NE(ReadText(dir / "batch.out").find("Batch analysis: 5 analysed, 1 skipped, 0 failed"),
                  std::string::npos)
            << ReadText(dir / "batch.out");
        EXPECT_FALSE(fs::exists(dir / "batchspc.$$$"));
        EXPECT_FALSE(fs::exists(dir / "batchjobs.$$$"));
        return Contents(dir);
    };
    const auto a = withJobs("--jobs=1");
    const auto b = withJobs("--jobs=3");

    ASSERT_TRUE(a.count("Main Report.txt"));
    EXPECT_NE(a.at("Main Report.txt").find("SOIL0001"), std::string::npos);
    // Both database copies, each with its header once and the rows in list
    // order; the log holds the same messages in the same order.
    for (const char* name : {"dbase.CSV", "data/dbase.CSV", "corvalites.log"})
        ASSERT_TRUE(a.count(name)) << name;
    EXPECT_NE(a.at("corvalites.log").find("missing.dat could not be opened: it was skipped"),
              std::string::npos);
    for (const auto& [name, text] : a) {
        ASSERT_TRUE(b.count(name)) << name << " is missing after the parallel batch";
        if (text == b.at(name)) continue;
        ADD_FAILURE() << name << " differs";
        if (text.find('\0') == std::string::npos) std::cerr << text << "\n----\n" << b.at(name) << "\n";
    }
    for (const auto& [name, text] : b) EXPECT_TRUE(a.count(name)) << name << " is extra";
}

// An abort (SIGTERM) after the first spectra: the batch says it was
// aborted, counts the spectra it took back, and their rows are the first of
// the list, in order; nothing of the processes is left.
TEST(BatchJobs, AnAbortedParallelBatchKeepsTheListOrderUpToWhereItStopped) {
    testing::TempDir dir;
    fs::copy(fs::path(CORVALITES_SOURCE_DIR) / "examples", dir.path(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::create_directory(dir / "spectra");
    std::string list;
    for (int i = 1; i <= 200; ++i) {
        const std::string name = "B" + std::to_string(1000 + i) + ".dat";
        fs::copy_file(dir / (i % 2 ? "SOIL0001.dat" : "WATR0001.dat"), dir / "spectra" / name);
        list += name + "\r\n";
    }
    testing::WriteBytes(dir / "spectra" / "all.lst", {list.begin(), list.end()});
    const pid_t pid = testing::StartProgram(
        dir.path(),
        {"/batch", "/dbase=dbase.tpl", "--batch-list=" + (dir / "spectra" / "all.lst").string(),
         "--jobs=2"},
        "batch");
    ASSERT_TRUE(testing::WaitFor([&] { return fs::exists(dir / "Main Report.txt"); }));
    ::kill(pid, SIGTERM);
    EXPECT_EQ(testing::WaitProgram(pid), 0);

    const std::string out = ReadText(dir / "batch.out");
    int analysed = -1, skipped = -1, failed = -1;
    const auto at = out.find("Batch analysis: ");
    ASSERT_NE(at, std::string::npos) << out;
    ASSERT_EQ(std::sscanf(out.c_str() + at, "Batch analysis: %d analysed, %d skipped, %d failed",
                          &analysed, &skipped, &failed),
              3);
    EXPECT_NE(out.find("(aborted)"), std::string::npos) << out;
    EXPECT_GT(analysed, 0);
    EXPECT_LT(analysed + skipped + failed, 200);
    // The rows: names in list order, one per analysed spectrum (a spectrum
    // stopped after its main report keeps its row, as in one process).
    const std::string csv = ReadText(dir / "dbase.CSV");
    std::vector<int> rows;
    for (auto p = csv.find("\"B1"); p != std::string::npos; p = csv.find("\"B1", p + 1))
        rows.push_back(std::stoi(csv.substr(p + 2, 4)));
    EXPECT_GE(static_cast<int>(rows.size()), analysed);
    EXPECT_LE(static_cast<int>(rows.size()), analysed + failed);
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end()) &&
                std::adjacent_find(rows.begin(), rows.end()) == rows.end());
    if (!rows.empty()) EXPECT_LE(rows.back(), 1000 + analysed + failed);
    EXPECT_FALSE(fs::exists(dir / "batchjobs.$$$"));
}

// Processes that end without analysing anything: every spectrum counts as
// failed, in list order, and nothing is left behind.
TEST(BatchJobs, ProcessesThatDieFailTheirSpectra) {
    testing::ShellFixture f;
    const std::vector<std::string> names = {"A.dat", "B.dat", "C.dat"};
    ASSERT_TRUE(WriteBatchList(f.ws.workingDir / kBatchListName, names));
    const BatchSummary summary =
        RunBatchInJobs(f.ws, f.dir.path(), f.ws.params.DefaultFormat, 2, "/bin/false");
    EXPECT_TRUE(summary.listRead);
    EXPECT_FALSE(summary.Succeeded());
    EXPECT_EQ(summary.failed, 3);
    ASSERT_EQ(summary.spectra.size(), 3u);
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(summary.spectra[i].name, names[i]);
        EXPECT_EQ(summary.spectra[i].outcome, BatchOutcome::Failed);
    }
    EXPECT_TRUE(f.prompt.Saw("The analysis of B.dat failed (its process ended with code 1)"));
    EXPECT_FALSE(fs::exists(f.dir / "batchjobs.$$$"));
    EXPECT_FALSE(fs::exists(f.dir / kBatchListName));
}

TEST(BatchJobs, DirectoryBatchAnalysesEverySpectrumOfTheDirectory) {
    testing::TempDir dir;
    fs::copy(fs::path(CORVALITES_SOURCE_DIR) / "examples", dir.path(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const int code = testing::RunProgram(dir.path(), {"/batch", "--batch-dir=.", "--jobs=2"},
                                         "batch", {"CORVALITES_RUN_TIME_LIMIT=120"});
    const std::string out = ReadText(dir / "batch.out");
    EXPECT_EQ(code, 1) << out << ReadText(dir / "corvalites.log");
    EXPECT_NE(out.find(" analysed, 0 skipped, 0 failed"), std::string::npos) << out;
}

TEST(BatchJobs, BatchNeedsBatchModeAndNoFile) {
    testing::TempDir dir;
    fs::copy(fs::path(CORVALITES_SOURCE_DIR) / "examples", dir.path(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    EXPECT_EQ(testing::RunProgram(dir.path(),
                                  {"/batch", "--batch-dir=.", "/file=SOIL0001.dat"}, "both"),
              0);
    EXPECT_NE(ReadText(dir / "corvalites.log").find("A batch cannot be given with /file= as well"),
              std::string::npos);
    EXPECT_EQ(testing::RunProgram(dir.path(), {"/batch", "--batch-dir=.", "--jobs=0"}, "jobs"), 0);
    EXPECT_NE(ReadText(dir / "corvalites.log").find("The number of jobs should be"),
              std::string::npos);
}

}  // namespace
}  // namespace corvalites
