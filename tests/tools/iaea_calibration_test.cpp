// A laboratory's calibration workflow on real spectra: the IAEA 1995
// calibration spectrum (uncalibrated original) calibrated by the program's
// own energy and shape calibrations, then the STRAIGHT spectrum analysed
// with that peak shape and scored like the analysis with the independent
// shape calibration its file carries.
//
// The energy calibration of the STRAIGHT analysis stays the one in its file:
// STRAIGHT was counted at a gain 0.06 % above CALIB's, so a calibration that
// puts CALIB's lines within 0.04 keV of their energies puts STRAIGHT's
// Bi-214 lines 0.3 to 1.1 keV low, outside the matching window of the
// scoring. An energy re-calibration on the spectrum's own lines is how a
// laboratory follows such a drift.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "analysis/parameters/defaults_load.h"
#include "calibration/calibration_file.h"
#include "scoring/analysis_scoring.h"
#include "support/process.h"
#include "support/shell_fixture.h"
#include "support/test_data.h"

namespace corvalites::scoring {
namespace {

namespace fs = std::filesystem;

// Nuclear-data energies of the calibration source's single lines (keV). The
// annihilation line is left out: its Doppler broadening shifts neither the
// energy nor the width the way a gamma line's would, so it would only blur
// both curves.
constexpr double kLines[] = {122.0607, 136.4736, 661.657, 834.848,
                             1173.228, 1274.537, 1332.492};

void WriteList(const fs::path& path, const char* title, const char* format) {
    std::string text = std::string(title) + "\r\n\r\n";
    char line[32];
    for (double e : kLines) {
        std::snprintf(line, sizeof line, format, e);
        text += line;
    }
    std::ofstream(path, std::ios::binary) << text;
}

struct Lab : testing::ShellFixture {
    Lab() {
        fs::copy(fs::path(CORVALITES_SOURCE_DIR) / "examples", dir.path(),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        EXPECT_EQ(LoadDefaults(ws, 0), 1);
    }
    // Scores the peaks of the last analysis against the reference list.
    // With a detector file, its energy and shape calibration replace the
    // one the spectrum carries, as in the analysis.
    Score ScoreLastAnalysis(const fs::path& spectrum, int detectorFile, std::string* table) {
        fs::path referenceList;
        EXPECT_TRUE(testing::FindTestData("iaea1995/STRAIGHT.REF", &referenceList));
        std::string text, error;
        EXPECT_TRUE(ReadText(referenceList, &text, &error)) << error;
        auto reference = ParseReferenceList(text, &error);
        EXPECT_TRUE(ReadScoredSpectrum(ws, spectrum, &error)) << error;
        if (detectorFile > 0) EXPECT_EQ(LoadDetectorCalibration(ws, detectorFile, 0, false), 1);
        SetGrossCounts(ws, reference);
        const auto found = ReadFoundPeaks(ws, dir / "Peak data.bin", ws.params.AreaSigma, &error);
        EXPECT_FALSE(found.empty()) << error;
        const Score score = ScorePeaks(reference, found);
        *table = FormatScore(score);
        return score;
    }
};

// Within 10 %, or within one when the figure is a small count.
void ExpectClose(double ours, double reference, const char* what, const std::string& table) {
    EXPECT_LE(std::fabs(ours - reference), std::max(0.1 * reference, 1.0)) << what << "\n"
                                                                           << table;
}

TEST(IaeaCalibrationWorkflowRealData, ShapeFromTheSourceScoresLikeTheIndependentOne) {
    fs::path calib, straightCal;
    ASSERT_TRUE(testing::FindTestData("iaea1995/CALIB.CHN", &calib));
    ASSERT_TRUE(testing::FindTestData("iaea1995/STRAIGHT_cal.CHN", &straightCal));

    // The independent calibration, carried in the spectrum file.
    Lab independent;
    independent.ws.params.DefaultDetFile = 0;
    ASSERT_EQ(SaveDefaults(independent.ws), 1);
    ASSERT_EQ(testing::RunProgram(independent.dir.path(),
                                  {"/batch", "/file=" + straightCal.string()}, "reference"),
              1);
    std::string referenceTable;
    const Score reference = independent.ScoreLastAnalysis(straightCal, 0, &referenceTable);

    // Ours: detector 1's energy and shape made from the calibration source,
    // then the spectrum analysed with that shape and its own energy.
    Lab lab;
    lab.ws.params.UseSpecEnergyCal = 1;
    ASSERT_EQ(SaveDefaults(lab.ws), 1);
    WriteList(lab.dir / "iaea.enc", "Energies Used for Energy Calibration", "%8.2f\r\n");
    WriteList(lab.dir / "iaea.shp", "Energies Used for Shape Calibration", "%8.3f\r\n");
    const int calibrated = testing::RunProgram(
        lab.dir.path(), {"/batch", "/enecal", "/shape", "/src=iaea", "/file=" + calib.string()},
        "calibrate");
    ASSERT_EQ(calibrated, 1) << testing::ReadText(lab.dir / "corvalites.log");
    std::printf("%s%s", testing::ReadText(lab.dir / "Det_01_ene.txt").c_str(),
                testing::ReadText(lab.dir / "Det_01_shp.txt").c_str());
    ASSERT_EQ(testing::RunProgram(lab.dir.path(), {"/batch", "/file=" + straightCal.string()},
                                  "analyse"),
              1)
        << testing::ReadText(lab.dir / "corvalites.log");
    std::string table;
    const Score ours = lab.ScoreLastAnalysis(straightCal, 1, &table);
    std::printf("independent calibration:\n%s\nours:\n%s", referenceTable.c_str(), table.c_str());
    RecordProperty("score", table);

    ExpectClose(ours[PeakGroup::Large].ReducedChiSquare(),
                reference[PeakGroup::Large].ReducedChiSquare(), "large-peak chi-square", table);
    ExpectClose(ours[PeakGroup::Miss].count, reference[PeakGroup::Miss].count, "misses", table);
    ExpectClose(ours[PeakGroup::FalseHit].count, reference[PeakGroup::FalseHit].count,
                "false hits", table);
}

}  // namespace
}  // namespace corvalites::scoring
