// The accuracy of the whole automated analysis on the example spectra,
// which were simulated with known content: the real program runs in a copy
// of examples/ and writes its results document, which is scored against
// each spectrum's truth file (docs/accuracy.md). The bounds are loose, so
// that a fault in the search, the fit, the identification or the activity
// shows and ordinary tuning does not.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "scoring/analysis_scoring.h"
#include "support/process.h"
#include "support/shell_fixture.h"

namespace corvalites::scoring {
namespace {

namespace fs = std::filesystem;

const fs::path kExamples = fs::path(CORVALITES_SOURCE_DIR) / "examples";

struct Bounds {
    const char* spectrum;
    int largeMatched;       // at least
    double largeChiSquare;  // at most
    int misses;             // at most
    int falseHits;          // at most
    int falseIds;           // false identifications, at most
};

struct Scored {
    TruthPeakScore peaks;
    NuclideScores nuclides;
    std::string table;
};

// Runs the program on one example spectrum and scores its results.
Scored AnalyseAndScore(const std::string& name) {
    testing::ShellFixture f;
    fs::copy(kExamples, f.dir.path(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const fs::path json = f.dir / "results.json";
    const int exitCode = testing::RunProgram(
        f.dir.path(), {"/batch", "/file=" + name + ".dat", "/json=" + json.string()}, "accuracy");
    EXPECT_EQ(exitCode, 1) << name;

    Scored s;
    std::string text, error;
    EXPECT_TRUE(ReadText(kExamples / (name + ".truth.csv"), &text, &error)) << error;
    const Truth truth = ParseTruthFile(text, &error);
    EXPECT_FALSE(truth.nuclides.empty()) << error;
    EXPECT_TRUE(ReadScoredSpectrum(f.ws, kExamples / (name + ".dat"), &error)) << error;
    ExpectedPeaks expected = ExpectedPeaksOf(truth);
    SetGrossCounts(f.ws, expected);
    AnalysisResults results;
    // The shipped parameters quote peak areas at one standard deviation.
    EXPECT_TRUE(ReadAnalysisResults(json, 1.0, &results, &error)) << error;
    EXPECT_TRUE(results.performed);
    s.peaks = ScoreTruthPeaks(expected, results.peaks);
    s.nuclides = ScoreNuclides(truth, results);
    s.table = FormatTruthPeakScore(s.peaks) + "\n" + FormatNuclideScores(s.nuclides);
    return s;
}

class AccuracyHarness : public ::testing::TestWithParam<Bounds> {};

TEST_P(AccuracyHarness, ScoresWithinItsBounds) {
    const Bounds& b = GetParam();
    const Scored s = AnalyseAndScore(b.spectrum);
    RecordProperty("score", s.table);
    std::printf("%s\n%s", b.spectrum, s.table.c_str());

    const Score& p = s.peaks.score;
    EXPECT_GE(p[PeakGroup::Large].count, b.largeMatched) << s.table;
    EXPECT_LE(p[PeakGroup::Large].ReducedChiSquare(), b.largeChiSquare) << s.table;
    EXPECT_LE(p[PeakGroup::Miss].count, b.misses) << s.table;
    EXPECT_LE(p[PeakGroup::FalseHit].count, b.falseHits) << s.table;

    // A nuclide put in above its limit of detection is reported, within four
    // of its standard deviations; few that are not there are reported.
    EXPECT_EQ(s.nuclides.missed, 0) << s.table;
    EXPECT_LE(s.nuclides.falseIdentifications, b.falseIds) << s.table;
    for (const NuclideScore& n : s.nuclides.rows) {
        if (n.outcome != NuclideOutcome::Reported) continue;
        ASSERT_TRUE(std::isfinite(n.z)) << n.name << "\n" << s.table;
        EXPECT_LT(std::fabs(n.z), 4.0) << n.name << "\n" << s.table;
        EXPECT_GT(n.sigma, 0.0) << n.name;
    }
}

// Figures when this was written (docs/accuracy.md): SOIL0001 16 large peaks
// at 0.64, 3 misses, 2 false hits, 1 false identification (Ta-182 at 1.2
// sigma); WATR0001 2 large peaks at 0.87 (its 364 keV line once took the
// fitted width of a peak dropped before it and lost a fifth of its area),
// no miss or false hit; CALS0001 20 large peaks at 0.78, no miss, 4 false hits
// (at the Compton edges of its strongest lines).
INSTANTIATE_TEST_SUITE_P(Examples, AccuracyHarness,
                         ::testing::Values(Bounds{"SOIL0001", 14, 2.0, 6, 5, 2},
                                           Bounds{"WATR0001", 2, 3.0, 1, 2, 1},
                                           Bounds{"CALS0001", 18, 2.0, 1, 6, 1}),
                         [](const auto& info) { return std::string(info.param.spectrum); });

// The scoring program itself, on the example soil: both tables, exit 0; a
// results file it cannot read fails with exit 1.
TEST(ScoreAnalysisProgram, ScoresTruthAndReportsUnreadableResults) {
    testing::ShellFixture f;
    fs::copy(kExamples, f.dir.path(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    ASSERT_EQ(testing::RunProgram(f.dir.path(), {"/batch", "/file=SOIL0001.dat", "/json"}), 1);

    const std::string truth = (kExamples / "SOIL0001.truth.csv").string();
    const std::string spectrum = (kExamples / "SOIL0001.dat").string();
    const fs::path out = f.dir / "score.txt";
    const std::string command = std::string(SCORE_ANALYSIS_PROGRAM) + " --list '" + truth + "' '" +
                                spectrum + "' '" + (f.dir / "Results.json").string() + "' > '" +
                                out.string() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string text, error;
    ASSERT_TRUE(ReadText(out, &text, &error)) << error;
    EXPECT_NE(text.find("Large peaks"), std::string::npos) << text;
    EXPECT_NE(text.find("K-40      reported"), std::string::npos) << text;

    const std::string missing = std::string(SCORE_ANALYSIS_PROGRAM) + " '" + truth + "' '" +
                                spectrum + "' '" + (f.dir / "none.json").string() +
                                "' > /dev/null 2>&1";
    const int status = std::system(missing.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

}  // namespace
}  // namespace corvalites::scoring
