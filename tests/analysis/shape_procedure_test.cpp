// The peak shape calibration procedure on the simulated calibration source
// of the example working directory: the unattended run end to end, its
// accuracy against the width the spectrum was simulated with, and its
// failures, which must leave the detector file as it was.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "analysis/calibration/shape_procedure.h"
#include "calibration/calibration_file.h"
#include "calibration/current_calibration.h"
#include "calibration/peak_shape.h"
#include "calibration/shape_calibration.h"
#include "peaks/shape_point_fit.h"
#include "platform/file_io.h"
#include "support/example_workspace.h"

namespace corvalites {
namespace {

namespace fs = std::filesystem;

// The full-energy lines of the simulated source that stand clear of others.
const std::vector<double> kCleanLines = {59.541,   88.034,   122.061, 136.474, 165.857,
                                         279.195,  391.698,  514.005, 661.655, 898.042,
                                         1173.228, 1332.492, 1836.070};

struct CalibrationSource : testing::ExampleWorkspace {
    CalibrationSource() : ExampleWorkspace(fs::path("CALS0001.dat"), kFormatNative) {
        truth = ws.spectrum.calibration;
        ws.fixedNow = 1700000000;
        WriteList("CALS0001.shp", kCleanLines);
        ws.run.sourcePath = "CALS0001";
    }
    void WriteList(const std::string& name, const std::vector<double>& energies) {
        std::ofstream out(dir / name, std::ios::binary);
        out << "Energies Used for Shape Calibration\r\n\r\n";
        for (double e : energies) out << e << "\r\n";
    }
    // The preparation's search and the points of the clean lines.
    bool Listed() {
        if (!PrepareShapeCalibration(ws)) return false;
        ClearShapePoints(ws);
        return ShapePointsFromList(ws, dir / "CALS0001.shp");
    }
    std::vector<std::uint8_t> DetectorFile() const {
        return ReadWholeFile(dir / "Det_01.cal").value_or(std::vector<std::uint8_t>{});
    }
    // The width (sigma, channels) the spectrum was simulated with.
    double TrueWidth(double e) const {
        return truth.widthCoeff[0] + truth.widthCoeff[1] * e + truth.widthCoeff[2] * e * e;
    }
    DetectorCalibration truth;
};

TEST(AutoShapeCalibration, CalibratesSavesAndReportsFromTheList) {
    CalibrationSource f;
    ASSERT_TRUE(f.opened);
    Workspace& ws = f.ws;
    // Options the calibration changes for its fits, set to values it never
    // uses: they must come back as they were.
    AnalysisParameters& p = ws.params;
    p.Double511 = 1;
    p.ContFindBest = 1;
    p.IterPosSingle = 0;
    p.IterWidth = 0;
    p.IterTailing = 0;
    p.ContLinear = 0;
    p.RegionEndChannels = 5;
    p.SearchDiscrim = 3.5f;
    const AnalysisParameters before = p;

    ASSERT_EQ(AutoShapeCalibration(ws), 1);
    EXPECT_TRUE(ws.params == before);
    EXPECT_FALSE(ws.calibrationState.regionWidthFactor.has_value());
    EXPECT_FALSE(f.prompt.Saw("Calibration was not completed"));

    const CalibrationPoints& points = ws.calibrationState.points;
    ASSERT_EQ(points.count, static_cast<int>(kCleanLines.size()));
    const DetectorCalibration& cal = ws.spectrum.calibration;
    // Unattended, the width is fitted in second order, the tails in first.
    EXPECT_EQ(cal.widthType, 3.0f);
    EXPECT_EQ(cal.lowTailTerms, 2.0f);
    EXPECT_EQ(cal.shapeDate, DateOf(1700000000));

    // Saved: record 0 of the detector file holds the new shape block.
    const auto saved = RecordAt(f.DetectorFile(), 0);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->widthType, cal.widthType);
    EXPECT_EQ(saved->widthCoeff, cal.widthCoeff);
    EXPECT_EQ(saved->lowTailCoeff, cal.lowTailCoeff);
    EXPECT_FALSE(ws.calibrationModified);

    const auto report = ReadWholeFile(f.dir / "Det_01_shp.txt");
    ASSERT_TRUE(report.has_value());
    const std::string text(report->begin(), report->end());
    EXPECT_NE(text.find("Peak Shape Calibration Report for Detector number 1"), std::string::npos);
    EXPECT_NE(text.find("\r\n            59.5      1."), std::string::npos);
    EXPECT_NE(text.find("\r\n          1836.1      2."), std::string::npos);
    EXPECT_NE(text.find(" Peak Width - Order of Fit used:- 3\r\n"), std::string::npos);
    EXPECT_NE(text.find(" Low Energy Tailing - Order of Fit used:- 2\r\n"), std::string::npos);
    EXPECT_EQ(text.find("nan"), std::string::npos);
}

// The width the unattended calibration finds is the width the simulator drew
// with, within 2 % from 60 to 2000 keV (the fitted points themselves lie
// within 1 % of the truth). The simulator still draws with the analysis' own
// peak shape, so this guards the procedure rather than proving accuracy;
// the real-data test does that.
TEST(ShapeCalibrationAccuracy, SimulatedWidthsReproduceTheTruth) {
    CalibrationSource f;
    ASSERT_TRUE(f.opened);
    ASSERT_EQ(AutoShapeCalibration(f.ws), 1);
    const CalibrationPoints& points = f.ws.calibrationState.points;
    double worstPoint = 0.0;
    for (int i = 0; i < points.count; ++i) {
        const CalibrationPoint& pt = points.points[i];
        worstPoint = std::max(worstPoint, std::fabs(pt.width / f.TrueWidth(pt.energy) - 1.0));
    }
    RecordProperty("worst_point_percent", std::to_string(100.0 * worstPoint));
    EXPECT_LT(worstPoint, 0.01);

    double worst = 0.0;
    for (int e = 60; e <= 2000; e += 10) {
        const auto width = CalibratedWidthAt(f.ws.spectrum.calibration, e);
        ASSERT_TRUE(width.has_value());
        worst = std::max(worst, std::fabs(*width / f.TrueWidth(e) - 1.0));
    }
    RecordProperty("worst_curve_percent", std::to_string(100.0 * worst));
    EXPECT_LT(worst, 0.02);
}

TEST(AutoShapeCalibration, FailuresLeaveTheDetectorFileAndRecord) {
    struct Case {
        std::string name;
        std::function<void(CalibrationSource&)> setUp;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"no list named", [](CalibrationSource& f) { f.ws.run.sourcePath.clear(); },
         "No Peak Shape List file was named"},
        {"a list that is not there", [](CalibrationSource& f) { f.ws.run.sourcePath = "NOLIST"; },
         "Could not open source file:- "},
        {"no energy near a peak",
         [](CalibrationSource& f) {
             f.WriteList("CALS0001.shp", {700.0, 1000.0, 1500.0});
         },
         "Need at least 2 Peaks for Calibration"},
        {"a single point",
         [](CalibrationSource& f) {
             f.WriteList("CALS0001.shp", {661.655, 700.0});
         },
         "Need at least 2 Peaks for Calibration"},
        {"a spectrum without peaks",
         [](CalibrationSource& f) {
             std::fill(f.ws.spectrum.counts.begin(), f.ws.spectrum.counts.end(), 0.0);
         },
         "Need at least 2 Peaks for Calibration"},
        // The calibration itself succeeds; a save that fails fails the run.
        {"a detector file that cannot be written",
         [](CalibrationSource& f) {
             fs::remove(f.dir / "Det_01.cal");
             fs::create_directory(f.dir / "Det_01.cal");
         },
         "Error Opening"},
        {"no energy calibration",
         [](CalibrationSource& f) { f.ws.spectrum.calibration.energyTerms = 0; },
         "The Energy Calibration should be performed first"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CalibrationSource f;
        ASSERT_TRUE(f.opened);
        c.setUp(f);
        const auto fileBefore = f.DetectorFile();
        const DetectorCalibration recordBefore = f.ws.spectrum.calibration;
        EXPECT_EQ(AutoShapeCalibration(f.ws), 0);
        EXPECT_TRUE(f.prompt.Saw(c.message));
        EXPECT_TRUE(f.prompt.Saw("Calibration was not completed"));
        EXPECT_EQ(f.DetectorFile(), fileBefore);
        EXPECT_TRUE(f.ws.spectrum.calibration == recordBefore);
        const auto report = ReadWholeFile(f.dir / "Det_01_shp.txt");
        ASSERT_TRUE(report.has_value());
        EXPECT_NE(std::string(report->begin(), report->end()).find(" Shape Calibration Failed"),
                  std::string::npos);
    }
}

// A peak whose fit gives no positive area (here a dip in the counts where
// the search found a peak) is no calibration point: the point stays
// unfitted and the calibration refuses to run, saving nothing.
TEST(AutoShapeCalibration, APointWithoutAreaIsLeftUnfitted) {
    CalibrationSource f;
    ASSERT_TRUE(f.opened);
    ASSERT_TRUE(f.Listed());
    Workspace& ws = f.ws;
    int cs = -1;
    for (int i = 0; i < ws.calibrationState.points.count; ++i)
        if (std::fabs(ws.calibrationState.points.points[i].energy - 661.655f) < 0.01f) cs = i;
    ASSERT_GE(cs, 0);
    const float centre = ws.peaks[ws.calibrationState.points.points[cs].peakIndex].centroid;
    for (int c = static_cast<int>(centre) - 20; c <= static_cast<int>(centre) + 20; ++c) {
        const double d = c - centre;
        ws.spectrum.counts[c] = 2000.0 - 1500.0 * std::exp(-0.5 * d * d / 2.9);
    }
    const auto fileBefore = f.DetectorFile();
    const DetectorCalibration recordBefore = ws.spectrum.calibration;
    EXPECT_FALSE(FitAllShapePoints(ws, ShapeForms{}));
    const CalibrationPoint& point = ws.calibrationState.points.points[cs];
    EXPECT_EQ(point.width, 0.0f);
    EXPECT_EQ(point.weight, 1.0f);
    EXPECT_TRUE(f.prompt.Saw("Not all of the Peaks have been fitted yet"));
    EXPECT_TRUE(ws.spectrum.calibration == recordBefore);
    EXPECT_EQ(f.DetectorFile(), fileBefore);
}

// A fit without a result (here stopped by the user) is no evidence against
// the point: what it held stays.
TEST(FitShapePoint, AFitWithoutSolutionChangesNothing) {
    CalibrationSource f;
    ASSERT_TRUE(f.opened);
    ASSERT_TRUE(f.Listed());
    Workspace& ws = f.ws;
    ASSERT_EQ(FitShapePoint(ws, 0, false), 0);
    const CalibrationPoint fitted = ws.calibrationState.points.points[0];
    ASSERT_GT(fitted.width, 0.0f);
    ws.stop.Request();
    EXPECT_EQ(FitShapePoint(ws, 0, false), -1);
    const CalibrationPoint& after = ws.calibrationState.points.points[0];
    EXPECT_EQ(after.width, fitted.width);
    EXPECT_EQ(after.weight, fitted.weight);
    ws.stop.Clear();
}

TEST(FitShapeRegion, LeavesThePeakListAndTheAnalysisFitAlone) {
    CalibrationSource f;
    ASSERT_TRUE(f.opened);
    Workspace& ws = f.ws;
    ASSERT_TRUE(PrepareShapeCalibration(ws));
    ASSERT_GT(ws.peaks.count, 10);
    ws.fitting.previousFirst = 3;
    ws.fitting.previousCount = 2;
    ws.fitting.searchLowLimit = 1234.0f;
    const PeakList listBefore = ws.peaks;
    const int peak = ws.peaks.count / 2;
    const auto shapes = FitShapeRegion(ws, peak, ShapeStart{2.0f, 4.0f, 20.0f}, 0.0f);
    ASSERT_TRUE(shapes.has_value() && !shapes->empty());
    EXPECT_EQ(shapes->front().peak, peak);
    EXPECT_GT(shapes->front().area, 0.0f);
    EXPECT_EQ(ws.peaks.count, listBefore.count);
    for (int k = 1; k <= ws.peaks.count; ++k) {
        EXPECT_EQ(ws.peaks[k].centroid, listBefore[k].centroid);
        EXPECT_EQ(ws.peaks[k].fittedArea, listBefore[k].fittedArea);
        EXPECT_EQ(ws.peaks[k].fitted, listBefore[k].fitted);
    }
    EXPECT_EQ(ws.fitting.previousFirst, 3);
    EXPECT_EQ(ws.fitting.previousCount, 2);
    EXPECT_EQ(ws.fitting.searchLowLimit, 1234.0f);
    EXPECT_FALSE(ws.calibrationState.regionWidthFactor.has_value());
    // Outside the list: nothing is fitted.
    EXPECT_FALSE(FitShapeRegion(ws, ws.peaks.count + 1, ShapeStart{2, 4, 20}, 0).has_value());
}

TEST(PrepareShapeCalibration, SearchesAnEmptyListAtDiscriminatorTwenty) {
    CalibrationSource f;
    ASSERT_TRUE(f.opened);
    Workspace& ws = f.ws;
    ws.params.SearchDiscrim = 3.0f;
    ASSERT_TRUE(PrepareShapeCalibration(ws));
    const int clearPeaks = ws.peaks.count;
    EXPECT_EQ(ws.params.SearchDiscrim, 3.0f);
    // A list that is already there is kept.
    ws.peaks.count = 5;
    ASSERT_TRUE(PrepareShapeCalibration(ws));
    EXPECT_EQ(ws.peaks.count, 5);
    // A search of its own at 20 finds the very same peaks.
    ws.peaks.count = 0;
    ws.params.SearchDiscrim = 20.0f;
    ASSERT_TRUE(PrepareShapeCalibration(ws));
    EXPECT_EQ(ws.peaks.count, clearPeaks);
    // An Ortec SPC spectrum without a detector file takes file 1.
    ws.spectrum.format = kFormatOrtecSpc;
    ws.spectrum.info.DetectorFile = 0;
    ASSERT_TRUE(PrepareShapeCalibration(ws));
    EXPECT_EQ(ws.spectrum.info.DetectorFile, 1);
}

TEST(ShapePointsFromList, MatchesWithinTwoKeVAndCapsAtAHundred) {
    CalibrationSource f;
    ASSERT_TRUE(f.opened);
    Workspace& ws = f.ws;
    ASSERT_TRUE(PrepareShapeCalibration(ws));
    // 661.655 + 2.5 keV lies beyond the 2 keV window; 661.655 + 1.5 inside it.
    f.WriteList("near.shp", {663.155, 664.155, 59.541});
    ClearShapePoints(ws);
    ASSERT_TRUE(ShapePointsFromList(ws, f.dir / "near.shp"));
    const CalibrationPoints& points = ws.calibrationState.points;
    ASSERT_EQ(points.count, 2);
    EXPECT_FLOAT_EQ(points.points[0].energy, 663.155f);
    EXPECT_FLOAT_EQ(points.points[0].channel, EnergyToChannel(ws, 663.155f));
    EXPECT_EQ(points.points[0].weight, 1.0f);
    EXPECT_NEAR(ChannelToEnergy(ws, ws.peaks[points.points[0].peakIndex].centroid), 661.655, 0.5);
    EXPECT_FLOAT_EQ(points.points[1].energy, 59.541f);

    f.WriteList("long.shp", std::vector<double>(120, 661.655));
    ClearShapePoints(ws);
    ASSERT_TRUE(ShapePointsFromList(ws, f.dir / "long.shp"));
    EXPECT_EQ(points.count, kMaxCalibrationPoints);
    EXPECT_TRUE(f.prompt.Saw("Warning, can only use 100 points"));

    ClearShapePoints(ws);
    ShapePointsFromPeaks(ws);
    EXPECT_EQ(points.count, std::min(ws.peaks.count, 99));
    EXPECT_EQ(points.points[0].channel, ws.peaks[1].centroid);
}

}  // namespace
}  // namespace corvalites
