// The example working directory in the repository: made by make_examples
// exactly as committed, and analysed by the program to the activities its
// simulated spectra were drawn with.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace corvalites {
namespace {

namespace fs = std::filesystem;
const fs::path kExamples = fs::path(CORVALITES_SOURCE_DIR) / "examples";

using testing::ReadText;

// Runs make_examples into `out`; its exit code, or -1.
int RunMakeExamples(const fs::path& out) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::execl(MAKE_EXAMPLES_PROGRAM, MAKE_EXAMPLES_PROGRAM, out.c_str(), nullptr);
        ::_exit(127);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Files under `root`, relative, leaving out what is kept by hand (the
// templates and the calibration source's energy and shape lists) and the
// reference results database, which make_reference_database writes.
std::set<std::string> GeneratedFiles(const fs::path& root) {
    static const std::set<std::string> kByHand = {".tpl", ".enc", ".shp", ".sqlite"};
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file() && !kByHand.count(entry.path().extension().string()))
            names.insert(fs::relative(entry.path(), root).generic_string());
    return names;
}

TEST(ExampleDirectory, ToolReproducesTheCommittedFiles) {
    testing::TempDir out;
    // The libraries come from make_libraries; the spectra are drawn with them.
    fs::copy(kExamples / "LIBRARIES", out / "LIBRARIES", fs::copy_options::recursive);
    ASSERT_EQ(RunMakeExamples(out.path()), 0);

    const std::set<std::string> made = GeneratedFiles(out.path());
    EXPECT_EQ(made, GeneratedFiles(kExamples));
    for (const char* name :
         {"Det_01.cal", "Det_01.efp", "SOIL0001.dat", "SOIL0001.truth.csv", "WATR0001.dat",
          "CALS0001.dat", "BKGD0001.dat", "SOIL0002.dat", "SOIL0003.dat", "PCAL0001.dat",
          "DET_01.EFF", "Pulser01.cal", "DefaultFiles/Density.001", "DefaultFiles/Pulser.001"})
        EXPECT_TRUE(made.contains(name)) << name;
    for (const std::string& name : made) {
        SCOPED_TRACE(name);
        EXPECT_EQ(testing::ReadBytes(out / name), testing::ReadBytes(kExamples / name));
    }
}

TEST(ExampleDirectory, ToolRefusesAnOutputWithoutLibraries) {
    testing::TempDir out;
    EXPECT_EQ(RunMakeExamples(out.path()), 1);
    EXPECT_FALSE(fs::exists(out / "SOIL0001.dat"));
}

// Activity at the sample date of every nuclide in a truth file, Bq.
std::map<std::string, double> TrueActivities(const fs::path& truth) {
    std::map<std::string, double> activities;
    std::istringstream in(ReadText(truth));
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> cells;
        std::istringstream row(line);
        for (std::string cell; std::getline(row, cell, ',');) cells.push_back(cell);
        if (cells.size() == 7 && cells[0] == "nuclide") activities[cells[1]] = std::stod(cells[4]);
    }
    return activities;
}

struct Reported {
    double activity = 0.0;  // decay corrected, per unit of sample size
    double sigma = 0.0;
};

// The activity table of the main report ("report.tpl" of the examples):
// nuclide, confidence, activity, %, decay-corrected activity, its uncertainty.
std::map<std::string, Reported> ReportedActivities(const std::string& report) {
    std::map<std::string, Reported> result;
    const auto from = report.find("Nuclide   Conf.");
    const auto to = report.find("Limits of detection");
    if (from == std::string::npos || to == std::string::npos) return result;
    std::istringstream in(report.substr(from, to - from));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream row(line);
        std::string name, flag;
        double confidence = 0.0, activity = 0.0, percent = 0.0;
        Reported r;
        if (!(row >> name)) continue;
        if (!(row >> confidence)) {  // "?" after the name
            row.clear();
            row >> flag >> confidence;
        }
        if (row >> activity >> percent >> r.activity >> r.sigma) result[name] = r;
    }
    return result;
}

// The soil spectrum, analysed as shipped, reports its natural and fallout
// nuclides within three stated sigmas of what was drawn (no background is
// subtracted: the shield's room lines add about 1 % to K-40 and Ra-226).
TEST(ExampleDirectory, SoilAnalysisMatchesTheTruth) {
    testing::TempDir work;
    fs::copy(kExamples, work.path(), fs::copy_options::recursive);
    ASSERT_EQ(testing::RunProgram(work.path(), {"/batch", "/file=SOIL0001.dat"}, "run"), 1)
        << ReadText(work / "run.err");
    const std::string report = ReadText(work / "Main Report.txt");
    ASSERT_NE(report.find("Sample size       :  450.0000 gram"), std::string::npos) << report;
    const auto reported = ReportedActivities(report);
    const auto truth = TrueActivities(work / "SOIL0001.truth.csv");
    constexpr double kGrams = 450.0;
    for (const char* name : {"K-40", "Cs-137", "Ra-226", "Th-232"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(truth.contains(name));
        ASSERT_TRUE(reported.contains(name)) << report;
        const Reported& r = reported.at(name);
        const double expected = truth.at(name) / kGrams;
        EXPECT_GT(r.sigma, 0.0);
        EXPECT_LT(r.sigma, 0.1 * r.activity);
        EXPECT_LT(std::abs(r.activity - expected), 3.0 * r.sigma)
            << "reported " << r.activity << " +/- " << r.sigma << ", true " << expected;
    }
}

// Reported against true activities per gram, for the closing figures and
// the test messages.
struct Comparison {
    double ratio = 0.0;  // reported / true
    double pulls = 0.0;  // (reported - true) / sigma
};

std::map<std::string, Comparison> Compare(const std::map<std::string, Reported>& reported,
                                          const std::map<std::string, double>& truth,
                                          double grams) {
    std::map<std::string, Comparison> out;
    for (const auto& [name, r] : reported) {
        if (!truth.contains(name) || !(r.sigma > 0.0)) continue;
        const double expected = truth.at(name) / grams;
        out[name] = {r.activity / expected, (r.activity - expected) / r.sigma};
    }
    return out;
}

std::string Figures(const std::map<std::string, Comparison>& c) {
    std::ostringstream text;
    for (const auto& [name, x] : c) text << name << " " << x.ratio << " (" << x.pulls << " sigma) ";
    return text.str();
}

// Analyses one example spectrum in a fresh copy of the examples, with extra
// keywords; the main report and what the truth says.
struct ExampleRun {
    ExampleRun(const char* spectrum, const std::vector<std::string>& extra, double grams) {
        fs::copy(kExamples, work.path(), fs::copy_options::recursive);
        std::vector<std::string> args{"/batch"};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(std::string("/file=") + spectrum);
        exitCode = testing::RunProgram(work.path(), args, "run");
        report = ReadText(work / "Main Report.txt");
        const std::string stem = fs::path(spectrum).stem().string();
        comparison = Compare(ReportedActivities(report),
                             TrueActivities(work / (stem + ".truth.csv")), grams);
    }
    testing::TempDir work;
    int exitCode = -1;
    std::string report;
    std::map<std::string, Comparison> comparison;
};

// 300 g of soil in the pot calibrated with 450 g: the thinner layer absorbs
// less, most at low energies. The density correction interpolates between
// the pot's standards of 200, 450 and 700 g and gives the truth back;
// without it the activities are high, by a third at 46 and 63 keV.
TEST(ExampleDirectory, DensityCorrectionRecoversALightSample) {
    ExampleRun corrected("SOIL0002.dat", {"/app=Density"}, 300.0);
    ASSERT_EQ(corrected.exitCode, 1) << ReadText(corrected.work / "run.err");
    EXPECT_NE(corrected.report.find("A density correction was applied"), std::string::npos);
    ExampleRun plain("SOIL0002.dat", {}, 300.0);
    ASSERT_EQ(plain.exitCode, 1) << ReadText(plain.work / "run.err");
    EXPECT_EQ(plain.report.find("density correction"), std::string::npos) << plain.report;
    RecordProperty("corrected", Figures(corrected.comparison));
    RecordProperty("uncorrected", Figures(plain.comparison));

    for (const char* name : {"K-40", "Ra-226", "Th-232", "Pb-210", "Th-234", "Cs-137"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(corrected.comparison.contains(name)) << corrected.report;
        ASSERT_TRUE(plain.comparison.contains(name)) << plain.report;
        EXPECT_LT(std::abs(corrected.comparison.at(name).pulls), 2.0)
            << Figures(corrected.comparison);
        EXPECT_GT(plain.comparison.at(name).ratio, corrected.comparison.at(name).ratio * 1.03)
            << Figures(plain.comparison);
    }
    for (const char* low : {"Pb-210", "Th-234"})
        EXPECT_GT(plain.comparison.at(low).ratio, 1.2) << low << ": " << Figures(plain.comparison);
}

// A fifth of all pulses lost where the live time does not see it: the
// pulser peak, measured against the pulser calibration, puts the counts back.
TEST(ExampleDirectory, PulserCorrectionRecoversCountsLostToDeadTime) {
    ExampleRun corrected("SOIL0003.dat", {"/app=Pulser", "/json"}, 450.0);
    ASSERT_EQ(corrected.exitCode, 1) << ReadText(corrected.work / "run.err");
    EXPECT_NE(corrected.report.find("Pulser count-rate correction applied"), std::string::npos)
        << corrected.report;
    // The pulser's count rate against the calibration's: the fifth lost and
    // the dead time the live time does count (13 %), since rates are then
    // taken per real time.
    const auto results = nlohmann::json::parse(ReadText(corrected.work / "Results.json"));
    const auto& pulser = results["calibration"]["pulserCorrection"];
    EXPECT_EQ(pulser["applied"], true);
    EXPECT_NEAR(pulser["countRateFactor"].get<double>(), 4150.0 / 3600.0 / 0.8, 0.01);
    EXPECT_NEAR(pulser["gainShiftChannels"].get<double>(), 0.0, 0.1);
    ExampleRun plain("SOIL0003.dat", {}, 450.0);
    ASSERT_EQ(plain.exitCode, 1) << ReadText(plain.work / "run.err");
    EXPECT_EQ(plain.report.find("Pulser"), std::string::npos) << plain.report;
    RecordProperty("corrected", Figures(corrected.comparison));
    RecordProperty("uncorrected", Figures(plain.comparison));

    for (const char* name : {"Cs-137", "Co-60", "Am-241", "K-40"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(corrected.comparison.contains(name)) << corrected.report;
        ASSERT_TRUE(plain.comparison.contains(name)) << plain.report;
        EXPECT_LT(std::abs(corrected.comparison.at(name).pulls), 2.0)
            << Figures(corrected.comparison);
        // The pulser measures the loss to its own counting statistics (0.3 %).
        EXPECT_NEAR(corrected.comparison.at(name).ratio / plain.comparison.at(name).ratio,
                    1.0 / 0.8, 0.01)
            << Figures(plain.comparison);
    }
}

}  // namespace
}  // namespace corvalites
