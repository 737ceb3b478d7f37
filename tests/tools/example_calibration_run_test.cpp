// The calibration of the example detector from its calibration source, as a
// newcomer runs it from the command line, and the soil analysed with the
// calibration just made.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>

#include "scoring/analysis_scoring.h"
#include "scoring/results_json.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace corvalites {
namespace {

namespace fs = std::filesystem;
using testing::ReadText;

struct ExampleLab {
    ExampleLab() {
        fs::copy(fs::path(CORVALITES_SOURCE_DIR) / "examples", dir.path(),
                 fs::copy_options::recursive);
    }
    int Run(const std::vector<std::string>& args, const std::string& tag) {
        return testing::RunProgram(dir.path(), args, tag);
    }
    scoring::AnalysisResults Results() {
        scoring::AnalysisResults results;
        std::string error;
        EXPECT_TRUE(scoring::ParseResultsJson(ReadText(dir / "Results.json"), 1.0, &results,
                                              &error))
            << error;
        return results;
    }
    testing::TempDir dir;
};

std::map<std::string, scoring::ReportedActivity> ByName(const scoring::AnalysisResults& r) {
    std::map<std::string, scoring::ReportedActivity> out;
    for (const auto& n : r.nuclides) out[n.name] = n;
    return out;
}

TEST(ExampleCalibrationRun, CalibratesTheDetectorAndAnalysesWithIt) {
    ExampleLab shipped;
    ASSERT_EQ(shipped.Run({"/batch", "/json", "/file=SOIL0001.dat"}, "shipped"), 1);
    const auto before = ByName(shipped.Results());

    ExampleLab lab;
    const std::string calibrationBefore = ReadText(lab.dir / "Det_01.cal");
    ASSERT_EQ(lab.Run({"/batch", "/enecal", "/shape", "/effcal", "/src=CALS0001",
                       "/file=CALS0001.dat"},
                      "calibrate"),
              1)
        << ReadText(lab.dir / "corvalites.log");
    for (const char* report : {"Det_01_ene.txt", "Det_01_shp.txt", "Det_01_001.txt"}) {
        const std::string text = ReadText(lab.dir / report);
        EXPECT_NE(text.find("Calibration Report for Detector"), std::string::npos) << report;
        EXPECT_EQ(text.find("Failed"), std::string::npos) << report << "\n" << text;
    }
    EXPECT_NE(ReadText(lab.dir / "Det_01.cal"), calibrationBefore);
    // Only calibrated: /batch came first, so no analysis reports.
    EXPECT_FALSE(fs::exists(lab.dir / "Main Report.txt"));

    ASSERT_EQ(lab.Run({"/batch", "/json", "/file=SOIL0001.dat"}, "analyse"), 1)
        << ReadText(lab.dir / "corvalites.log");
    const auto after = ByName(lab.Results());
    ASSERT_FALSE(before.empty());
    for (const auto& [name, shippedResult] : before) {
        if (!(shippedResult.sigma > 0.0)) continue;
        ASSERT_TRUE(after.count(name)) << name << " is no longer reported";
        const auto& ours = after.at(name);
        const double combined = std::hypot(shippedResult.sigma, ours.sigma);
        EXPECT_LE(std::fabs(ours.value - shippedResult.value), combined)
            << name << ": " << ours.value << " against " << shippedResult.value;
    }
}

// A failed calibration leaves the detector file as it was and fails the run.
TEST(ExampleCalibrationRun, AFailedCalibrationLeavesTheDetectorFileAlone) {
    ExampleLab lab;
    const std::string calibrationBefore = ReadText(lab.dir / "Det_01.cal");
    EXPECT_EQ(lab.Run({"/batch", "/enecal", "/src=missing", "/file=CALS0001.dat"}, "missing"), 0);
    EXPECT_NE(ReadText(lab.dir / "corvalites.log").find("Calibration was not completed"),
              std::string::npos);
    EXPECT_EQ(ReadText(lab.dir / "Det_01.cal"), calibrationBefore);
}

}  // namespace
}  // namespace corvalites
