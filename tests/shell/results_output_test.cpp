// What an unattended run hands to other programs besides the text reports:
// the JSON results and the printed main report.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "support/process.h"
#include "support/temp_dir.h"

namespace corvalites {
namespace {

namespace fs = std::filesystem;

using testing::ReadText;

// A scratch copy of the example working directory, with stand-ins for the
// CUPS clients in a directory put first on PATH.
struct ExampleRun {
    testing::TempDir work;
    testing::TempDir bin;

    ExampleRun() {
        fs::copy(fs::path(CORVALITES_SOURCE_DIR) / "examples", work.path(),
                 fs::copy_options::recursive);
    }
    void StandIn(const std::string& name, const std::string& body) {
        const fs::path script = bin / name;
        std::ofstream(script) << "#!/bin/sh\n" << body;
        ::chmod(script.c_str(), 0755);
    }
    int Run(const std::vector<std::string>& args) {
        const char* path = std::getenv("PATH");
        return testing::RunProgram(work.path(), args, "run",
                                   {"PATH=" + bin.path().string() + ":" + (path ? path : "")});
    }
};

TEST(ResultsOutput, JsonHoldsTheReportedNuclidesAndReplacesAnOldFile) {
    ExampleRun run;
    std::ofstream(run.work / "Results.json") << "stale";
    ASSERT_EQ(run.Run({"/batch", "/file=SOIL0001.dat", "/json"}), 1);

    const auto doc = nlohmann::json::parse(ReadText(run.work / "Results.json"));
    EXPECT_EQ(doc.at("schemaVersion"), 1);
    EXPECT_EQ(doc.at("spectrum").at("file"), "SOIL0001.dat");
    bool potassium = false;
    for (const auto& nuclide : doc.at("nuclides")) {
        if (nuclide.at("name") == "K-40") potassium = true;
    }
    EXPECT_TRUE(potassium) << doc.at("nuclides").dump();

    // A path of the caller's choosing, relative to the working directory.
    fs::create_directory(run.work / "lims");
    ASSERT_EQ(run.Run({"/batch", "/file=SOIL0001.dat", "--json=lims/soil.json"}), 1);
    EXPECT_TRUE(nlohmann::json::accept(ReadText(run.work / "lims/soil.json")));
}

// The analysis goes on without its peak fitting report, but the run fails.
TEST(ResultsOutput, APeakFitReportThatCannotBeWrittenFailsTheRun) {
    ExampleRun run;
    fs::create_directories(run.work / "Peak Fit Report.txt" / "held");
    EXPECT_EQ(run.Run({"/batch", "/file=SOIL0001.dat", "/json"}), 0);
    EXPECT_NE(ReadText(run.work / "corvalites.log")
                  .find("The file Peak Fit Report.txt could not be written"),
              std::string::npos);
    EXPECT_NE(ReadText(run.work / "Activity Report.txt").find("K-40"), std::string::npos);
    EXPECT_FALSE(fs::exists(run.work / "Results.json"));
}

// Any file the run was to write and could not fails the run, whatever stage
// it belongs to, and the run's summary names it.
TEST(ResultsOutput, EveryOutputThatCannotBeWrittenFailsTheRun) {
    for (const char* name :
         {"Main Report.txt", "Activity Report.txt", "Diagnostic Report.txt", "Header Report.txt",
          "LOD Diagnostic.txt", "Peak Database.csv", "Peak data.bin", "QuanMat.bin"}) {
        ExampleRun run;
        fs::create_directories(run.work / name / "held");
        EXPECT_EQ(run.Run({"/batch", "/file=SOIL0001.dat"}), 0) << name;
        const std::string summary = ReadText(run.work / "run.out");
        EXPECT_NE(summary.find("Not written   " + (run.work / name).string()), std::string::npos)
            << name << "\n" << summary;
        EXPECT_NE(summary.find("failed (exit code 0)"), std::string::npos) << name;
    }
}

// A file-size limit fails the writes that pass it instead of killing the
// run, and no temporary file is left behind.
TEST(ResultsOutput, AFileSizeLimitFailsTheRunCleanly) {
    ExampleRun run;
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 8 * 1024;  // the peak list (36 kB) cannot be written
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const pid_t pid = testing::StartProgram(run.work.path(), {"/batch", "/file=SOIL0001.dat"}, "run");
    ::setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(testing::WaitProgram(pid), 0) << "ended by its exit code, not by SIGXFSZ";
    EXPECT_NE(ReadText(run.work / "run.out").find("Peak data.bin"), std::string::npos);
    for (const auto& entry : fs::directory_iterator(run.work.path()))
        EXPECT_FALSE(entry.path().filename().string().ends_with(".$$$"))
            << entry.path() << " left behind";
}

TEST(ResultsOutput, PrintSendsTheMainReportToTheDefaultPrinter) {
    ExampleRun run;
    const fs::path job = run.work / "lp-job.txt";
    run.StandIn("lpstat", "echo 'system default destination: lab'\n");
    run.StandIn("lp", "printf '%s\\n' \"$@\" > '" + job.string() + "'\n");
    ASSERT_EQ(run.Run({"/batch", "/file=SOIL0001.dat", "/print"}), 1);
    EXPECT_NE(ReadText(job).find((run.work / "Main Report.txt").string()), std::string::npos);
}

TEST(ResultsOutput, NoPrinterIsToldButDoesNotFailTheRun) {
    ExampleRun run;
    run.StandIn("lpstat", "echo 'no system default destination'\n");
    run.StandIn("lp", "exit 1\n");
    ASSERT_EQ(run.Run({"/batch", "/file=SOIL0001.dat", "/print"}), 1);
    EXPECT_NE(ReadText(run.work / "corvalites.log").find("No default printer is configured"),
              std::string::npos);
}

TEST(ResultsOutput, APrinterThatRefusesTheJobFailsTheRun) {
    ExampleRun run;
    run.StandIn("lpstat", "echo 'system default destination: lab'\n");
    run.StandIn("lp", "echo 'lp: Forbidden' >&2; exit 1\n");
    EXPECT_EQ(run.Run({"/batch", "/file=SOIL0001.dat", "/print"}), 0);
}

}  // namespace
}  // namespace corvalites
