// Counts no detector records, as a flipped byte leaves them in a spectrum
// file (a channel near -2^31, another near 2^23), must not keep the peak
// search and fit going: they end, within a bound far above their usual time,
// with the regions that could not be fitted told. A hang detector, not a
// benchmark: the bound only has to catch work that runs away.

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/full_analysis.h"
#include "analysis/peak_search_command.h"
#include "peaks/fitting_driver.h"
#include "reports/peak_fit_report.h"
#include "support/example_workspace.h"
#include "support/test_data.h"

namespace corvalites {
namespace {

namespace fs = std::filesystem;

// The sanitizers slow the fit down some tenfold.
#if defined(__SANITIZE_ADDRESS__)
constexpr double kSlowdown = 10.0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr double kSlowdown = 10.0;
#else
constexpr double kSlowdown = 1.0;
#endif
#else
constexpr double kSlowdown = 1.0;
#endif

// Far beyond the second a damaged spectrum takes, far below the minutes a
// fit without bounds spent on them.
constexpr double kHangSeconds = 10.0 * kSlowdown;

struct Damage {
    int channel;
    double counts;
};

struct DamagedSpectrum {
    const char* file;
    int format;
    std::vector<Damage> damage;
};

// Before the fit was bounded each took from half a minute to several.
const DamagedSpectrum kDamaged[] = {
    {"formats/cnf/BEGe.CNF", kFormatGenieCnf, {{141, -1845493108.0}, {6742, 8323100.0}}},
    {"formats/cnf/BEGe.CNF", kFormatGenieCnf, {{141, -1845493108.0}}},
    {"formats/cnf/falcon5000_20141201.cnf", kFormatGenieCnf, {{688, -1845493108.0}}},
};

class DamagedCountsRealData : public ::testing::TestWithParam<DamagedSpectrum> {};

// The damaged spectrum opened in the example working directory.
struct DamagedRun {
    explicit DamagedRun(const DamagedSpectrum& d) : f(SpectrumPath(d.file), d.format) {
        for (const Damage& damage : d.damage) f.ws.spectrum.counts[damage.channel] = damage.counts;
    }
    static fs::path SpectrumPath(const char* file) {
        fs::path path;
        EXPECT_TRUE(testing::FindTestData(file, &path));
        return path;
    }
    testing::ExampleWorkspace f;
};

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST_P(DamagedCountsRealData, SearchAndFitEnd) {
    DamagedRun run(GetParam());
    ASSERT_TRUE(run.f.opened);
    Workspace& ws = run.f.ws;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(PeakSearch(ws), 1);
    PeakFitReport report;
    EXPECT_EQ(FitAllPeaks(ws, report), 1);  // ran to its end, not stopped
    EXPECT_LT(SecondsSince(start), kHangSeconds);
    EXPECT_FALSE(ws.fitProgress.open);  // closed over the regions it fitted
    EXPECT_TRUE(fs::exists(ws.workingDir / kPeakFitReportName));
}

// The whole analysis goes on to its reports, well within the run's time limit.
TEST_P(DamagedCountsRealData, FullAnalysisEnds) {
    DamagedRun run(GetParam());
    ASSERT_TRUE(run.f.opened);
    Workspace& ws = run.f.ws;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(FullAnalysis(ws), 1);
    EXPECT_LT(SecondsSince(start), kHangSeconds);
    EXPECT_FALSE(run.f.prompt.Saw("time limit"));
    EXPECT_TRUE(fs::exists(ws.workingDir / "Activity Report.txt"));
}

// Named by the file and its damaged channels: BEGe_141_6742.
std::string CaseName(const ::testing::TestParamInfo<DamagedSpectrum>& info) {
    std::string name = fs::path(info.param.file).stem().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    for (const Damage& damage : info.param.damage) name += "_" + std::to_string(damage.channel);
    return name;
}

INSTANTIATE_TEST_SUITE_P(Damaged, DamagedCountsRealData, ::testing::ValuesIn(kDamaged), CaseName);

}  // namespace
}  // namespace corvalites
