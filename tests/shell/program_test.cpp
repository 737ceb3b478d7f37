// The program as acquisition software sees it: a process started in a working
// directory, with an exit code of 1 for success and 0 for failure.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <sstream>

#include "support/process.h"
#include "support/run_directory.h"
#include "support/temp_dir.h"

namespace corvalites {
namespace {

using testing::ReadText;

using WorkingDirectory = testing::RunDirectory;

TEST(Program, BatchSaveRewritesTheSpectrumAndSucceeds) {
    WorkingDirectory w;
    const auto before = testing::ReadBytes(w.dir / "sample.dat");
    EXPECT_EQ(w.Run({"/batch", "/file=sample.dat", "/save"}), 1);
    const auto after = testing::ReadBytes(w.dir / "sample.dat");
    ASSERT_EQ(after.size(), before.size());
    EXPECT_NE(after, before);  // the save date and time are now set
    // Calibration and counts are unchanged, but for channels 0 and 1, which
    // 16-bit files always store as 0.
    EXPECT_TRUE(std::equal(after.begin() + 256, after.begin() + 1024, before.begin() + 256));
    EXPECT_TRUE(std::equal(after.begin() + 1028, after.end(), before.begin() + 1028));
    EXPECT_NE(ReadText(w.dir / "run.out").find("success (exit code 1)"), std::string::npos);
    for (const char* marker : {"activeflag.$$$", "user.$$$", "handoff.$$$"})
        EXPECT_FALSE(std::filesystem::exists(w.dir / marker)) << marker;
}

struct ExitCase {
    std::vector<std::string> args;
    int code;
    const char* logged;  // expected in the message log, or empty
};

// Names the case by its command line in test listings.
void PrintTo(const ExitCase& c, std::ostream* out) {
    for (const auto& word : c.args) *out << word << ' ';
}

class ProgramExitCodes : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ProgramExitCodes, TellTheCallerWhatHappened) {
    WorkingDirectory w;
    const auto& c = GetParam();
    EXPECT_EQ(w.Run(c.args), c.code);
    if (*c.logged) {
        EXPECT_NE(ReadText(w.dir / "corvalites.log").find(c.logged), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProgramExitCodes,
    ::testing::Values(
        ExitCase{{"/batch", "/file=sample.dat"}, 1, ""},
        ExitCase{{"/batch", "/file=sample.dat", "/bogus"}, 1, "Unknown parameter:- bogus"},
        ExitCase{{"/batch"}, 0, "No filename was specified (use the '/file=' keyword)"},
        ExitCase{{"/batch", "/file=missing.dat"}, 0, "Could not open - "},
        ExitCase{{"/batch", "/file=sample.xyz"}, 0, "Unknown Spectrum data file extension:- xyz"},
        ExitCase{{"relative/path.dat"}, 0, "preceded by the character:- /"},
        // Requested work this version cannot do fails the run instead of passing silently.
        ExitCase{{"/enecal", "/batch", "/file=sample.dat"}, 0, "Calibration was not completed"},
        // Nothing to re-calibrate from: the second pass analyses as before.
        ExitCase{{"/batch", "/file=sample.dat", "/quauto"}, 1, ""},
        // The energy re-calibration needs an energy calibration to start from.
        ExitCase{{"/batch", "/autocal", "/file=sample.dat"}, 0, "Calibration was not completed"},
        // Saving as background needs a background file name in the parameters.
        ExitCase{
            {"/batch", "/file=sample.dat", "/savebkg"}, 0, "Could not Create Background file"}));

// A directory in the place of a file the run reads ends the run with a
// message and the failure code, and releases the markers.
TEST(Program, ADirectoryWhereAFileIsExpectedFailsTheRunCleanly) {
    for (const char* name : {"X.dat", "X.chn", "X.spc"}) {
        WorkingDirectory w;
        std::filesystem::create_directory(w.dir / name);
        EXPECT_EQ(w.Run({"/batch", std::string("/file=") + name}), 0) << name;
        EXPECT_EQ(ReadText(w.dir / "run.err").find("terminate called"), std::string::npos)
            << ReadText(w.dir / "run.err");
        for (const char* marker : {"activeflag.$$$", "user.$$$", "handoff.$$$"})
            EXPECT_FALSE(std::filesystem::exists(w.dir / marker)) << name << " " << marker;
    }
    // Templates that are directories are no templates: the reports they would
    // head are left out, the analysis stands.
    WorkingDirectory w;
    for (const char* name : {"Header Report.tpl", "Activity Report.tpl"})
        std::filesystem::create_directory(w.dir / name);
    EXPECT_EQ(w.Run({"/batch", "/file=sample.dat"}), 1);
    EXPECT_EQ(ReadText(w.dir / "run.err").find("terminate called"), std::string::npos);
}

TEST(Program, MissingDefaultsFileEndsTheStart) {
    WorkingDirectory w;
    std::filesystem::remove_all(w.dir / "DefaultFiles");
    EXPECT_EQ(w.Run({"/batch", "/file=sample.dat"}), 0);
    EXPECT_NE(ReadText(w.dir / "corvalites.log").find("Could not open Defaults File:- "),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(w.dir / "activeflag.$$$"));
}

TEST(Program, MissingLibraryDirectoryEndsTheStart) {
    WorkingDirectory w;
    std::filesystem::remove_all(w.dir / "LIBRARIES");
    EXPECT_EQ(w.Run({"/batch", "/file=sample.dat"}), 0);
    EXPECT_NE(ReadText(w.dir / "corvalites.log").find("Could not find Library Directory:- "),
              std::string::npos);
}

TEST(Program, SecondCopyHandsItsCommandLineToTheWaitingCopy) {
    WorkingDirectory w;
    const pid_t first =
        testing::StartProgram(w.dir.path(), {"/batch", "/file=sample.dat", "/wait"}, "first");
    ASSERT_TRUE(testing::WaitFor(
        [&] { return ReadText(w.dir / "first.out").find("Result") != std::string::npos; }));

    // A failing hand-over returns its failure and its messages; the waiting
    // copy stays.
    EXPECT_EQ(w.Run({"/batch", "/file=missing.dat", "/wait"}, "second"), 0);
    EXPECT_NE(ReadText(w.dir / "second.err").find("Could not open - "), std::string::npos);

    // A hand-over without /wait runs in the first copy, which then ends; the
    // caller prints what the run did.
    EXPECT_EQ(w.Run({"/batch", "--file=other.dat"}, "third"), 1);
    EXPECT_EQ(testing::WaitProgram(first), 1);
    EXPECT_NE(ReadText(w.dir / "third.out").find("Other sample"), std::string::npos);
    EXPECT_NE(ReadText(w.dir / "third.out").find("success (exit code 1)"), std::string::npos);
    EXPECT_EQ(ReadText(w.dir / "first.out").find("Other sample"), std::string::npos);
    for (const char* marker : {"activeflag.$$$", "user.$$$", "handoff.$$$"})
        EXPECT_FALSE(std::filesystem::exists(w.dir / marker)) << marker;
}

TEST(Program, WaitingCopyEndsOnTermination) {
    WorkingDirectory w;
    const pid_t first =
        testing::StartProgram(w.dir.path(), {"/batch", "/file=sample.dat", "/wait"}, "first");
    ASSERT_TRUE(testing::WaitFor(
        [&] { return ReadText(w.dir / "first.out").find("Result") != std::string::npos; }));
    ::kill(first, SIGTERM);
    EXPECT_EQ(testing::WaitProgram(first), 1);
    EXPECT_FALSE(std::filesystem::exists(w.dir / "activeflag.$$$"));
    EXPECT_FALSE(std::filesystem::exists(w.dir / "handoff.$$$"));
}

// An automated analysis searches the spectrum, lists the peaks the
// second-difference rescan added in "Diagnostic Report.txt" and fits them
// into "Peak Fit Report.txt".
TEST(Program, AnalysisSearchesAndListsTheRescannedPeaks) {
    WorkingDirectory w;
    std::filesystem::remove(w.dir / "Diagnostic Report.txt");
    std::filesystem::remove(w.dir / "Peak Fit Report.txt");
    testing::NativeFileBuilder file;
    file.calibration.energyTerms = 2.0f;
    file.calibration.energyCoeff = {0.0f, 0.5f, 0.0f};
    file.calibration.widthType = 2.0f;  // a constant width of 2 channels
    file.calibration.widthCoeff = {2.0f, 0.0f, 0.0f};
    // A close doublet the matched filter sees as one peak.
    for (int c = 0; c < 1024; ++c) {
        double y = 100.0;
        for (double x : {400.0, 404.8})
            y += 20000.0 / (2.0 * 2.5066283) * std::exp(-0.125 * (c - x) * (c - x));
        file.counts[c] = std::round(y);
    }
    testing::WriteBytes(w.dir / "doublet.dat", file.Build());
    // Saved as a background, so no quantitative analysis starts its own
    // "Diagnostic Report.txt" after the search.
    w.ws.params.DefaultBkgFile.set("shield.bkg");
    ASSERT_EQ(SaveDefaults(w.ws), 1);
    EXPECT_EQ(w.Run({"/batch", "/file=doublet.dat", "/savebkg"}), 1);
    const std::string report = ReadText(w.dir / "Diagnostic Report.txt");
    const std::string header =
        "\r\n    Peaks found by 2nd Differential\r\n\r\n Peak  Energy   Channel    "
        "Significance\r\n\r\n";
    ASSERT_EQ(report.substr(0, header.size()), header) << report;
    // One line: the second peak, near channel 405 (0.5 keV per channel).
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 6) << report;
    int peak = 0;
    double energy = 0.0, channel = 0.0, significance = 0.0;
    ASSERT_EQ(std::sscanf(report.c_str() + header.size(), " %d %lf %lf %lf", &peak, &energy,
                          &channel, &significance),
              4)
        << report;
    EXPECT_EQ(peak, 2);
    EXPECT_NEAR(channel, 404.8, 1.5);
    EXPECT_NEAR(energy, channel * 0.5, 0.1);
    EXPECT_GT(significance, 3.5);
    EXPECT_NE(ReadText(w.dir / "run.out").find("Peaks         2 found by the peak search"),
              std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(w.dir / "Peak Fit Report.txt"));
    EXPECT_NE(ReadText(w.dir / "run.out").find("Peak Fit Report.txt"), std::string::npos);
}

TEST(Program, SaveAsBackgroundWritesTheBackgroundFile) {
    WorkingDirectory w;
    w.ws.params.DefaultBkgFile.set("shield.bkg");
    ASSERT_EQ(SaveDefaults(w.ws), 1);
    EXPECT_EQ(w.Run({"/batch", "/file=sample.dat", "/savebkg"}), 1);
    const auto bytes = testing::ReadBytes(w.dir / "shield.bkg");
    ASSERT_EQ(bytes.size(), 2482u);  // marker and record
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0x00);
}

// The example working directory in the repository must run as shipped.
TEST(Program, ExampleWorkingDirectoryAnalysesItsSpectrum) {
    testing::TempDir work;
    std::filesystem::copy(std::filesystem::path(CORVALITES_SOURCE_DIR) / "examples", work.path(),
                          std::filesystem::copy_options::recursive);
    EXPECT_EQ(testing::RunProgram(work.path(), {"/batch", "/file=SOIL0001.dat", "/save"}), 1);
    const std::string out = ReadText(work / "run.out");
    EXPECT_NE(out.find("Channels      8192"), std::string::npos) << out;
    EXPECT_NE(out.find("Saved         " + (work / "SOIL0001.dat").string()), std::string::npos);
}

}  // namespace
}  // namespace corvalites
