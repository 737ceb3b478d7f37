// What an unattended run hands to other programs besides the text reports:
// the JSON results and the printed main report.

#include <gtest/gtest.h>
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
