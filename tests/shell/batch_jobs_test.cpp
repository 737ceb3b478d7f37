// A command-line batch of the example spectra: one process or several give
// the same working directory and the same exit code.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "support/process.h"
#include "support/temp_dir.h"

namespace corvalites {
namespace {

namespace fs = std::filesystem;
using testing::ReadText;

// The example directory, with one spectrum that cannot be read listed too.
void MakeExampleCopy(const fs::path& dir) {
    fs::copy(fs::path(CORVALITES_SOURCE_DIR) / "examples", dir,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    testing::WriteBytes(dir / "BROKEN.dat", std::vector<std::uint8_t>(4096, 7));
    std::string list = "SOIL0001.dat\r\nmissing.dat\r\nSOIL0002.dat\r\nWATR0001.dat\r\n";
    testing::WriteBytes(dir / "soils.lst", {list.begin(), list.end()});
}

// Every file of the directory but the copies' own console output.
std::map<std::string, std::string> Contents(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        const std::string name = fs::relative(entry.path(), dir).generic_string();
        if (name.ends_with(".out") || name.ends_with(".err")) continue;
        files[name] = ReadText(entry.path());
    }
    return files;
}

TEST(BatchJobs, ParallelBatchLeavesWhatTheOneProcessBatchLeaves) {
    testing::TempDir one, two;
    MakeExampleCopy(one.path());
    MakeExampleCopy(two.path());
    const auto withJobs = [&](const fs::path& dir, const char* jobs) {
        std::vector<std::string> a = {"/batch", "--batch-list=" + (dir / "soils.lst").string(), jobs};
        return testing::RunProgram(dir, a, "batch", {"CORVALITES_RUN_TIME_LIMIT=120"});
    };
    // A spectrum is missing: the batch goes on, and its result says it failed.
    EXPECT_EQ(withJobs(one.path(), "--jobs=1"), 0);
    EXPECT_EQ(withJobs(two.path(), "--jobs=3"), 0);
    const std::string summary = "Batch analysis: 3 analysed, 1 skipped, 0 failed";
    EXPECT_NE(ReadText(one / "batch.out").find(summary), std::string::npos) << ReadText(one / "batch.out");
    EXPECT_NE(ReadText(two / "batch.out").find(summary), std::string::npos) << ReadText(two / "batch.out");

    const auto a = Contents(one.path());
    const auto b = Contents(two.path());
    ASSERT_TRUE(a.count("Main Report.txt"));
    EXPECT_NE(a.at("Main Report.txt").find("WATR0001"), std::string::npos);
    for (const auto& [name, text] : a) {
        ASSERT_TRUE(b.count(name)) << name << " is missing after the parallel batch";
        // The log holds the same messages, but the processes' start-up lines too.
        if (name == "corvalites.log") continue;
        EXPECT_TRUE(text == b.at(name)) << name << " differs";
    }
    for (const auto& [name, text] : b) EXPECT_TRUE(a.count(name)) << name << " is extra";
    for (const auto& log : {a.at("corvalites.log"), b.at("corvalites.log")})
        EXPECT_NE(log.find("missing.dat could not be opened: it was skipped"), std::string::npos);
    EXPECT_FALSE(fs::exists(one / "batchspc.$$$"));
    EXPECT_FALSE(fs::exists(two / "batchspc.$$$"));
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
