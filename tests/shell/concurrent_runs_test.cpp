// Acquisition software starting runs back to back, and working directories
// shared with other users: one copy at a time per directory, every caller
// gets its own answer, and nothing is written through a planted link.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/instance_marker.h"
#include "support/process.h"
#include "support/run_directory.h"

namespace corvalites {
namespace {

namespace fs = std::filesystem;
using testing::ReadText;

const char* const kMarkers[] = {"activeflag.$$$", "user.$$$", "handoff.$$$"};

// Copies started together: one takes the directory, the others hand their
// command lines to it (or wait their turn), and each prints its own run.
TEST(ConcurrentRuns, CopiesStartedTogetherEachGetTheirOwnResult) {
    testing::RunDirectory w;
    constexpr int kCopies = 16;
    for (int round = 0; round < 2; ++round) {
        std::vector<pid_t> copies;
        for (int i = 0; i < kCopies; ++i) {
            const char* file = i % 2 ? "/file=other.dat" : "/file=sample.dat";
            copies.push_back(testing::StartProgram(w.dir.path(), {"/batch", file},
                                                   "copy" + std::to_string(i)));
        }
        for (int i = 0; i < kCopies; ++i) {
            const std::string tag = "copy" + std::to_string(i);
            EXPECT_EQ(testing::WaitProgram(copies[static_cast<std::size_t>(i)]), 1)
                << tag << ": " << ReadText(w.dir / (tag + ".err"));
            const std::string out = ReadText(w.dir / (tag + ".out"));
            EXPECT_NE(out.find(i % 2 ? "Other sample" : "Test spectrum"), std::string::npos)
                << tag << ":\n" << out;
            EXPECT_NE(out.find("success (exit code 1)"), std::string::npos) << tag;
        }
        for (const char* marker : kMarkers)
            EXPECT_FALSE(fs::exists(w.dir / marker)) << "round " << round << ": " << marker;
    }
    // The last run's fitting report is whole and of one spectrum.
    const std::string report = ReadText(w.dir / "Peak Fit Report.txt");
    EXPECT_NE(report.find("Peak Fitting Report for Spectrum File :- "), std::string::npos);
    EXPECT_EQ(report.find("Peak Fitting Report", 30), std::string::npos) << report;
}

// A copy frozen in the directory keeps no caller waiting beyond the hand-off
// limit, and does not run the command line after its caller has given up.
TEST(ConcurrentRuns, AFrozenCopyNeitherHoldsACallerNorRunsItsCommandLater) {
    testing::RunDirectory w;
    const pid_t first =
        testing::StartProgram(w.dir.path(), {"/batch", "/file=sample.dat", "/wait"}, "first");
    ASSERT_TRUE(testing::WaitFor(
        [&] { return ReadText(w.dir / "first.out").find("Result") != std::string::npos; }));
    ::kill(first, SIGSTOP);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(w.Run({"/batch", "/file=other.dat", "/save"}, "second",
                    {"CORVALITES_HANDOFF_TIMEOUT=1"}),
              0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_NE(ReadText(w.dir / "second.err").find("did not take the command line within 1 s"),
              std::string::npos)
        << ReadText(w.dir / "second.err");

    const auto saved = fs::last_write_time(w.dir / "other.dat");
    ::kill(first, SIGCONT);
    // Give the resumed copy time to find the abandoned command line.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(fs::last_write_time(w.dir / "other.dat"), saved) << "the command line ran later";
    EXPECT_EQ(ReadText(w.dir / "first.out").find("Other sample"), std::string::npos);
    ::kill(first, SIGTERM);
    EXPECT_EQ(testing::WaitProgram(first), 1);
}

// A live copy on another computer (the directory shared over the network)
// cannot take the command line: the start ends at once with its name.
TEST(ConcurrentRuns, ACopyOnAnotherComputerIsNamedAndNotWaitedFor) {
    testing::RunDirectory w;
    ActiveFlag theirs;  // its lock stands for the other computer's copy
    ASSERT_EQ(theirs.Acquire(w.dir / "activeflag.$$$"), FlagAttempt::Taken);
    testing::WriteBytes(w.dir / "user.$$$", {'L', 'A', 'B', '-', 'P', 'C', '2'});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(w.Run({"/batch", "/file=sample.dat"}), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_NE(ReadText(w.dir / "run.err").find("Computer LAB-PC2 is already using Corvalites"),
              std::string::npos)
        << ReadText(w.dir / "run.err");
    EXPECT_TRUE(theirs.held());
}

// Links planted at the names we write are replaced or refused, never written
// through; a link at the flag's name stops the start with its reason.
TEST(HostileDirectory, LinksAtOurNamesAreNeverWrittenThrough) {
    testing::RunDirectory w;
    const fs::path victim = w.dir / "victim.txt";
    testing::WriteBytes(victim, {'k', 'e', 'e', 'p'});
    fs::create_symlink(victim, w.dir / "corvalites.log");
    fs::create_symlink(victim, w.dir / "Peak Fit Report.txt");
    // A message to log: an unknown keyword.
    EXPECT_EQ(w.Run({"/batch", "/file=sample.dat", "/bogus"}), 1);
    EXPECT_EQ(ReadText(victim), "keep");
    EXPECT_NE(ReadText(w.dir / "run.err").find("cannot be logged"), std::string::npos);
    EXPECT_FALSE(fs::is_symlink(w.dir / "Peak Fit Report.txt")) << "replaced by the new report";

    const fs::path elsewhere = w.dir / "elsewhere";
    fs::create_symlink(elsewhere, w.dir / "activeflag.$$$");
    EXPECT_EQ(w.Run({"/batch", "/file=sample.dat"}), 0);
    EXPECT_NE(ReadText(w.dir / "run.err").find("symbolic link"), std::string::npos)
        << ReadText(w.dir / "run.err");
    EXPECT_FALSE(fs::exists(elsewhere));
}

// Temporary files of killed runs go at the next start: only names of ours,
// only older than the run.
TEST(HostileDirectory, LeftoversOfKilledRunsAreRemovedAtStart) {
    testing::RunDirectory w;
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    const std::vector<fs::path> ours = {w.dir / ".Activity Report.txt.Ab12Cd.$$$",
                                        w.dir / "DefaultFiles" / ".Normal.000.q9Z8x7.$$$"};
    const std::vector<fs::path> others = {w.dir / ".notes.backup", w.dir / "plain.Ab12Cd.$$$",
                                          w.dir / ".Activity Report.txt.XXXXXX"};
    for (const auto& file : ours) testing::WriteBytes(file, {'x'});
    for (const auto& file : others) testing::WriteBytes(file, {'x'});
    for (const auto& file : ours) fs::last_write_time(file, old);
    for (const auto& file : others) fs::last_write_time(file, old);
    EXPECT_EQ(w.Run({"/batch", "/file=sample.dat"}), 1);
    for (const auto& file : ours) EXPECT_FALSE(fs::exists(file)) << file;
    for (const auto& file : others) EXPECT_TRUE(fs::exists(file)) << file;
}

}  // namespace
}  // namespace corvalites
