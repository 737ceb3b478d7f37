// The calibration of the example detector from its calibration source, as a
// newcomer runs it from the command line: calibrated, saved, and the standard
// analysed with the calibration just made gives back its certificate.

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

// The certificate of the example standard (Bq at its reference date, which
// is the spectrum's sample date), for the nuclides whose lines the source
// data file lists.
const std::map<std::string, double> kCertificate = {
    {"Am-241", 1450}, {"Cd-109", 9000}, {"Co-57", 720},   {"Ce-139", 850},  {"Hg-203", 2100},
    {"Sn-113", 2400}, {"Sr-85", 3100},  {"Cs-137", 1900}, {"Y-88", 5600},   {"Co-60", 2900}};
constexpr double kStandardGrams = 450.0;

TEST(ExampleCalibrationRun, CalibratesTheDetectorAndAnalysesWithIt) {
    ExampleLab lab;
    const std::string calibrationBefore = ReadText(lab.dir / "Det_01.cal");
    // Calibrations first, then /batch: the same run analyses with the result.
    ASSERT_EQ(lab.Run({"/enecal", "/shape", "/effcal", "/batch", "/json", "/src=CALS0001",
                       "/file=CALS0001.dat"},
                      "calibrate"),
              1)
        << ReadText(lab.dir / "calibrate.out");
    for (const char* report : {"Det_01_ene.txt", "Det_01_shp.txt", "Det_01_001.txt"}) {
        const std::string text = ReadText(lab.dir / report);
        EXPECT_NE(text.find("Calibration Report for Detector"), std::string::npos) << report;
        EXPECT_EQ(text.find("Failed"), std::string::npos) << report << "\n" << text;
    }
    EXPECT_NE(ReadText(lab.dir / "Det_01.cal"), calibrationBefore);
    const std::string summary = ReadText(lab.dir / "calibrate.out");
    EXPECT_NE(summary.find("Efficiency calibration completed and saved"), std::string::npos)
        << summary;

    const auto reported = ByName(lab.Results());
    for (const auto& [name, activity] : kCertificate) {
        ASSERT_TRUE(reported.count(name)) << name << " is not reported";
        const auto& r = reported.at(name);
        const double expected = activity / kStandardGrams;
        EXPECT_LE(std::fabs(r.value - expected), r.sigma)
            << name << ": " << r.value << " +/- " << r.sigma << " against " << expected;
    }
}

// With /batch first the run only calibrates.
TEST(ExampleCalibrationRun, BatchFirstOnlyCalibrates) {
    ExampleLab lab;
    ASSERT_EQ(lab.Run({"/batch", "/enecal", "/src=CALS0001", "/file=CALS0001.dat"}, "energy"), 1);
    EXPECT_TRUE(fs::exists(lab.dir / "Det_01_ene.txt"));
    EXPECT_FALSE(fs::exists(lab.dir / "Main Report.txt"));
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
