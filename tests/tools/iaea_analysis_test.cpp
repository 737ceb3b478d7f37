// The whole automated analysis of the IAEA 1995 test spectra, run by the
// real program in a copy of the example working directory and scored
// against the reference peak lists (from the test data).

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "analysis/parameters/defaults_load.h"
#include "scoring/analysis_scoring.h"
#include "support/process.h"
#include "support/shell_fixture.h"
#include "support/test_data.h"

namespace corvalites::scoring {
namespace {

namespace fs = std::filesystem;

struct Bounds {
    const char* spectrum;
    int largeMatched;       // at least
    double largeChiSquare;  // at most
    int misses;             // at most
    int falseHits;          // at most
    double total;           // reduced chi-square of all peaks, at most
};

// Analyses one spectrum in a scratch copy of the examples whose defaults
// take the calibration from the spectrum file itself, and scores it.
Score AnalyseAndScore(const fs::path& spectrum, const fs::path& referenceList, std::string* log) {
    testing::ShellFixture f;
    Workspace& ws = f.ws;
    fs::copy(fs::path(CORVALITES_SOURCE_DIR) / "examples", f.dir.path(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    EXPECT_EQ(LoadDefaults(ws, 0), 1);
    ws.params.DefaultDetFile = 0;  // the calibration in the CHN trailer
    EXPECT_EQ(SaveDefaults(ws), 1);

    const int exitCode =
        testing::RunProgram(f.dir.path(), {"/batch", "/file=" + spectrum.string()}, "iaea");
    EXPECT_EQ(exitCode, 1) << spectrum;

    std::string text, error;
    EXPECT_TRUE(ReadText(referenceList, &text, &error)) << error;
    auto reference = ParseReferenceList(text, &error);
    EXPECT_EQ(reference.size(), 173u) << error;
    EXPECT_TRUE(ReadScoredSpectrum(ws, spectrum, &error)) << error;
    SetGrossCounts(ws, reference);
    const double sigma = ws.params.AreaSigma;
    const auto fromList = ReadFoundPeaks(ws, f.dir / "Peak data.bin", sigma, &error);
    const auto fromCsv = ReadFoundPeaks(ws, f.dir / "Peak Database.csv", sigma, &error);
    EXPECT_FALSE(fromList.empty()) << error;
    // The two result files list the same peaks; the CSV rounds the values.
    EXPECT_EQ(fromCsv.size(), fromList.size());
    const Score score = ScorePeaks(reference, fromList);
    *log = FormatScore(score);
    return score;
}

class IaeaAnalysisRealData : public ::testing::TestWithParam<Bounds> {};

TEST_P(IaeaAnalysisRealData, ScoresWithinItsBounds) {
    const Bounds& b = GetParam();
    fs::path spectrum, referenceList;
    ASSERT_TRUE(testing::FindTestData(std::string("iaea1995/") + b.spectrum, &spectrum));
    ASSERT_TRUE(testing::FindTestData("iaea1995/STRAIGHT.REF", &referenceList));
    std::string table;
    const Score s = AnalyseAndScore(spectrum, referenceList, &table);
    RecordProperty("score", table);
    std::printf("%s\n%s", b.spectrum, table.c_str());
    EXPECT_GE(s[PeakGroup::Large].count, b.largeMatched) << table;
    EXPECT_LE(s[PeakGroup::Large].ReducedChiSquare(), b.largeChiSquare) << table;
    EXPECT_LE(s[PeakGroup::Miss].count, b.misses) << table;
    EXPECT_LE(s[PeakGroup::FalseHit].count, b.falseHits) << table;
    EXPECT_LE(s.total.ReducedChiSquare(), b.total) << table;
}

// Bounds set loosely around the figures when this was written, so that a
// fault in the search or the fit shows and ordinary tuning does not.
// STRAIGHT: 72 large peaks at 0.64, 94 misses, 1 false hit, 3.8 in total.
// DISTORT: 65 large peaks at 16 (its pile-up tails are not in the peak
// model and take a tenth of the strong peaks' areas), 103 misses, 13 false
// hits (mostly the Am-241 lines the reference leaves out), 63 in total.
INSTANTIATE_TEST_SUITE_P(TestSpectra, IaeaAnalysisRealData,
                         ::testing::Values(Bounds{"STRAIGHT_cal.CHN", 66, 1.3, 105, 5, 5.0},
                                           Bounds{"DISTORT_cal.CHN", 58, 25.0, 115, 20, 90.0}),
                         [](const auto& info) {
                             const std::string name = info.param.spectrum;
                             return name.substr(0, name.find('_'));
                         });

}  // namespace
}  // namespace corvalites::scoring
