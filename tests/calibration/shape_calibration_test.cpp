// The shape calibration kernels: the fit of the shape functions against
// energy, the report, the list file and the width estimate from counts.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "calibration/calibration_report_heading.h"
#include "calibration/current_calibration.h"
#include "calibration/shape_calibration.h"
#include "calibration/shape_list_file.h"
#include "calibration/shape_report.h"
#include "peaks/peak_width_estimate.h"
#include "platform/file_io.h"
#include "support/shell_fixture.h"

namespace corvalites {
namespace {

// One calibration peak: its energy, the fitted width and the two tail values, and the peak area,
// which SetPoints uses as the fit weight.
struct ShapePoint {
    float energy, width, lowTail, highTail, area;
};

struct ShapeFixture : testing::ShellFixture {
    // A linear energy calibration of 0.5 per channel with no offset, detector 3 so the report is
    // named Det_03_shp.txt, and a fixed clock so dates and headings can be predicted.
    ShapeFixture() {
        ws.spectrum.calibration.energyTerms = 2;
        ws.spectrum.calibration.energyCoeff = {0.0f, 0.5f, 0.0f};
        ws.spectrum.info.NumChannels = 4096;
        ws.spectrum.info.DetNum = 3;
        ws.spectrum.fileName = "CALS0001.dat";
        ws.fixedNow = 1700000000;
    }
    // Replaces the whole list: count restarts at 0 and each point is reset, so fields from an
    // earlier list do not linger, and the area goes into weight, which is how the fits are
    // weighted by area.
    void SetPoints(const std::vector<ShapePoint>& list) {
        CalibrationPoints& points = ws.calibrationState.points;
        points.count = 0;
        for (const ShapePoint& s : list) {
            CalibrationPoint& p = points.points[points.count++];
            p = CalibrationPoint{};
            p.energy = s.energy;
            p.channel = EnergyToChannel(ws, s.energy);
            p.width = s.width;
            p.lowTail = s.lowTail;
            p.highTail = s.highTail;
            p.weight = s.area;
        }
    }
    const DetectorCalibration& cal() const { return ws.spectrum.calibration; }
};

TEST(CalibrateShape, FitsEachFunctionAgainstEnergyWeightedByArea) {
    ShapeFixture f;
    // Weighted by area 1:2:1; by hand: slope 70 / 20000, intercept 1.425 - 0.7.
    f.SetPoints(
        {{100, 1.0f, 2.0f, 10, 1000}, {200, 1.5f, 2.2f, 15, 2000}, {300, 1.7f, 2.4f, 17, 1000}});
    ShapeForms forms;
    forms.highTailing = true;
    ASSERT_TRUE(CalibrateShape(f.ws, forms));
    // The default width form is first order, recorded as type 2, and the unused third coefficient
    // is written as 0.
    EXPECT_EQ(f.cal().widthType, 2.0f);
    EXPECT_NEAR(f.cal().widthCoeff[0], 0.725, 1e-5);
    EXPECT_NEAR(f.cal().widthCoeff[1], 0.0035, 1e-7);
    EXPECT_EQ(f.cal().widthCoeff[2], 0.0f);
    EXPECT_EQ(f.cal().lowTailTerms, 2.0f);
    // Low tail by the same sums: the weighted mean is 8.8 / 4 = 2.2 and Sxy = 40, so the slope is
    // 0.002 and the intercept is 2.2 - 0.4 = 1.8.
    EXPECT_NEAR(f.cal().lowTailCoeff[0], 1.8, 1e-5);
    EXPECT_NEAR(f.cal().lowTailCoeff[1], 0.002, 1e-7);
    // The high tail is fitted only because highTailing is on.
    EXPECT_EQ(f.cal().highTailTerms, 2.0f);
    // The record is dated and marked for saving.
    EXPECT_EQ(f.cal().shapeDate, DateOf(1700000000));
    EXPECT_TRUE(f.ws.calibrationState.shapeModified);
    EXPECT_TRUE(f.ws.calibrationModified);
    EXPECT_TRUE(f.ws.calibrationState.points.calibrated);
    // The rms of the width residuals at the three points.
    const auto rms = ShapeGoodnessOfFit(f.ws, ShapeFunction::Width);
    ASSERT_TRUE(rms.has_value());
    // Residuals 1.0-1.075, 1.5-1.425, 1.7-1.775.
    EXPECT_NEAR(*rms, 0.075, 1e-4);
}

TEST(CalibrateShape, FormsAndPointCounts) {
    struct Case {
        std::string name;
        std::vector<ShapePoint> points;
        int widthForm;
        float widthType;
        std::array<float, 3> width;
        float lowTerms;
    };
    // Both the width and the low tail ask for form 3, and the number of points lowers it: one
    // point keeps only the constant term.
    const std::vector<Case> cases = {
        {"a single point gives constants",
         {{500, 1.6f, 3.0f, 16, 900}},
         3,
         1.0f,
         {1.6f, 0, 0},
         1.0f},
        {"square root with two points",
         {{100, 1.0f, 2, 10, 1}, {400, 1.5f, 3, 15, 1}},
         kSquareRootTerms,
         -3.0f,
         {0.5f, 0.05f, 0},
         2.0f},
        {"second order with two points drops to first",
         {{100, 1.2f, 2.5f, 12, 10}, {400, 1.8f, 3.1f, 18, 40}},
         3,
         2.0f,
         {1.0f, 0.002f, 0},
         2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShapeFixture f;
        f.SetPoints(c.points);
        ShapeForms forms;
        forms.width = c.widthForm;
        forms.lowTail = 3;
        ASSERT_TRUE(CalibrateShape(f.ws, forms));
        EXPECT_EQ(f.cal().widthType, c.widthType);
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(f.cal().widthCoeff[j], c.width[j], 1e-5);
        EXPECT_EQ(f.cal().lowTailTerms, c.lowTerms);
    }
}

TEST(CalibrateShape, FailureLeavesTheRecordAsItWas) {
    struct Case {
        std::string name;
        std::vector<ShapePoint> points;
        int widthForm;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"an unfitted point",
         {{100, 1.2f, 2.5f, 12, 10}, {400, 0, 0, 0, 1}},
         2,
         "Not all of the Peaks have been fitted yet"},
        {"no points", {}, 2, "Need at least 2 Peaks for Calibration"},
        // The square root of 0 keV is no point: one usable point is left.
        {"square root of 0 keV",
         {{0, 1.2f, 2.5f, 12, 10}, {400, 1.8f, 3.1f, 18, 40}},
         kSquareRootTerms,
         "Need at least 2 Peaks for Calibration"},
        {"one energy twice",
         {{400, 1.2f, 2.5f, 12, 10}, {400, 1.8f, 3.1f, 18, 40}},
         2,
         "Could not fit the Calibration points: too few distinct points"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShapeFixture f;
        // Known earlier coefficients, copied into before, show that a failed fit writes nothing,
        // not even a partial block.
        f.ws.spectrum.calibration.widthType = 3;
        f.ws.spectrum.calibration.widthCoeff = {1.1f, 1e-3f, -1e-7f};
        f.ws.spectrum.calibration.lowTailTerms = 2;
        f.ws.spectrum.calibration.lowTailCoeff = {3.5f, 2e-3f, 0};
        const DetectorCalibration before = f.cal();
        f.SetPoints(c.points);
        ShapeForms forms;
        forms.width = c.widthForm;
        forms.highTailing = true;
        EXPECT_FALSE(CalibrateShape(f.ws, forms));
        EXPECT_TRUE(f.cal() == before);
        EXPECT_FALSE(f.ws.calibrationModified);
        EXPECT_TRUE(f.prompt.Saw(c.message));
    }
}

TEST(CalibrateShape, HighTailBlockOnlyWithTheSwitch) {
    ShapeFixture f;
    f.ws.spectrum.calibration.highTailTerms = 1;
    f.ws.spectrum.calibration.highTailCoeff = {7, 0, 0};
    f.SetPoints({{100, 1.2f, 2.5f, 4, 10}, {400, 1.8f, 3.1f, 5, 40}});
    // Default forms leave highTailing off, so the old high-tail block survives even though the
    // points carry high-tail values.
    ASSERT_TRUE(CalibrateShape(f.ws, ShapeForms{}));
    EXPECT_EQ(f.cal().highTailTerms, 1.0f);
    EXPECT_EQ(f.cal().highTailCoeff[0], 7.0f);
}

TEST(ShapeReport, MatchesTheReportLayoutByteForByte) {
    ShapeFixture f;
    f.SetPoints({{100, 1.2f, 2.5f, 12, 10}, {400, 1.8f, 3.1f, 18, 40}});
    ShapeForms forms;
    ASSERT_TRUE(CalibrateShape(f.ws, forms));
    // Lines end in CR LF; the points print with fixed widths and the coefficients in scientific
    // form with four decimals; the low-tail line through (100, 2.5) and (400, 3.1) gives 2.3 +
    // 0.002 En.
    const std::string expected =
        CalibrationReportHeading(1700000000, true) +
        "        Peak Shape Calibration Report for Detector number 3\r\n\r\n"
        "                Peak        Low Energy   High Energy\r\n"
        "         Energy      Width         Tailing\r\n\r\n"
        "           100.0      1.200      2.500     12.000\r\n"
        "           400.0      1.800      3.100     18.000\r\n"
        "\r\n Peak Width - Order of Fit used:- 2\r\n"
        " Width =  1.0000e+00 +  2.0000e-03*En +  0.0000e+00*En^2\r\n"
        "\r\n Low Energy Tailing - Order of Fit used:- 2\r\n"
        " Tailing =  2.3000e+00 +  2.0000e-03*En +  0.0000e+00*En^2\r\n"
        "\r\n Spectrum data file used:- CALS0001.dat\r\n";
    // true marks a successful calibration; the file goes to the working directory under the
    // detector's two-digit name.
    ASSERT_TRUE(WriteShapeReport(f.ws, forms, true));
    const auto bytes = ReadWholeFile(f.dir / "Det_03_shp.txt");
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), expected);

    // The square-root width, the high tail and the failure forms.
    forms.width = kSquareRootTerms;
    forms.highTailing = true;
    ASSERT_TRUE(CalibrateShape(f.ws, forms));
    // Builds the same text in memory with an explicit time, so parts can be searched without
    // writing a file.
    const std::string text = ShapeReportText(f.ws, forms, true, 1700000000);
    EXPECT_NE(text.find("\r\n Peak Width - Square Root of Energy function used\r\n"
                        " Width = "),
              std::string::npos);
    EXPECT_NE(text.find("*SQRT( En )\r\n\r\n Low Energy Tailing"), std::string::npos);
    EXPECT_NE(text.find("\r\n High Energy Tailing - Order of Fit used:- 2\r\n Tailing = "),
              std::string::npos);
    // A failed calibration keeps the heading and the data file line but replaces the points and
    // fits with one failure line.
    EXPECT_EQ(ShapeReportText(f.ws, forms, false, 1700000000),
              CalibrationReportHeading(1700000000, true) +
                  "        Peak Shape Calibration Report for Detector number 3\r\n\r\n"
                  " Shape Calibration Failed\r\n\r\n"
                  "\r\n Spectrum data file used:- CALS0001.dat\r\n");
}

TEST(ShapeReport, AReportThatCannotBeWrittenIsToldAndNoted) {
    ShapeFixture f;
    // A working directory that does not exist makes the write fail; the intended path is recorded
    // in unwrittenFiles for later notice.
    f.ws.workingDir = f.dir / "missing";
    EXPECT_FALSE(WriteShapeReport(f.ws, ShapeForms{}, false));
    ASSERT_EQ(f.ws.unwrittenFiles.size(), 1u);
    EXPECT_EQ(f.ws.unwrittenFiles[0].filename(), "Det_03_shp.txt");
}

// Files made on Windows may differ in letter case: the one there is
// rewritten, no second spelling appears beside it.
TEST(ShapeFiles, ReuseTheFileOfAnotherLetterCase) {
    ShapeFixture f;
    const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
    ASSERT_TRUE(WriteFileAtomically(f.dir / "DET_03_SHP.TXT", old));
    ASSERT_TRUE(WriteFileAtomically(f.dir / "LINES.SHP", old));
    ASSERT_TRUE(WriteShapeReport(f.ws, ShapeForms{}, false));
    const std::vector<float> energies = {661.655f};
    ASSERT_TRUE(WriteShapeList(f.dir / "lines.shp", energies));
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(f.dir.path()))
        files += entry.is_regular_file() ? 1 : 0;
    // Only the two upper-case files exist afterwards, so each write found and reused the file
    // spelled in another case.
    EXPECT_EQ(files, 2);
    EXPECT_NE(ReadWholeFile(f.dir / "DET_03_SHP.TXT"), old);
    EXPECT_EQ(ReadShapeList(f.dir / "LINES.SHP"), energies);
}

TEST(ShapePointLine, FittedAndUnfittedPoints) {
    CalibrationPoint p;
    p.energy = 661.66f;
    // A point without a width prints only its energy, with one decimal in seven columns.
    EXPECT_EQ(ShapePointLine(p), "  661.7");
    p.width = 1.7f;
    p.lowTail = 4.25f;
    p.highTail = 17.0f;
    // A fitted point adds the width and low tail with three decimals and the high tail with three
    // decimals in a wider column.
    EXPECT_EQ(ShapePointLine(p), "  661.7  1.700  4.250  17.000");
}

TEST(ShapeListFile, WritesAndReadsItsEnergies) {
    testing::ShellFixture f;
    const std::vector<float> energies = {122.061f, 0.0f, 1332.492f};
    // The zero energy is not written; two title lines come before one energy per line.
    ASSERT_TRUE(WriteShapeList(f.dir / "list.shp", energies));
    const auto bytes = ReadWholeFile(f.dir / "list.shp");
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()),
              "Energies Used for Shape Calibration\r\n\r\n 122.061\r\n1332.492\r\n");
    // Reading through another letter case finds the same file, and an absent file gives no value
    // rather than an empty list.
    const auto read = ReadShapeList(f.dir / "LIST.SHP");
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, (std::vector<float>{122.061f, 1332.492f}));
    EXPECT_FALSE(ReadShapeList(f.dir / "absent.shp").has_value());
}

TEST(ShapeListFile, SkipsTitleLinesAndWhatIsNoNumber) {
    // Two title lines whatever they hold; LF or CR LF; words, nan, inf and
    // energies not above 0 are no energies; only the first number of a line
    // counts.
    const std::string text =
        "59.5\n88.0\n 122.06 keV Co-57\r\nnan\ninf\nCs-137\n\n1e60\n0\n1e-60\n-5.2\n661.66 1.0\n";
    // 59.5 and 88.0 are the title lines; 1e60 exceeds the float range, 1e-60 is below the smallest
    // float, and 0 and -5.2 are not above zero, so only 122.06 and 661.66 are left.
    EXPECT_EQ(ParseShapeList(text), (std::vector<float>{122.06f, 661.66f}));
}

TEST(EstimatePeakWidth, CountsChannelsAboveSeventyPercent) {
    struct Case {
        std::string name;
        std::vector<double> counts;
        int first, last;
        float width;
    };
    // The expected widths equal one plus half the channels counted on both sides, a channel
    // counting when it is at least min + 0.7 x (max - min) of its side; the spike counts none,
    // giving 1.0.
    const std::vector<Case> cases = {
        {"an isolated spike", {10, 10, 10, 1000, 10, 10, 10}, 0, 6, 1.0f},
        // Levels 10 + 0.7 x 990 = 703: one channel on the left, two on the right.
        {"neighbours above 70 %", {10, 10, 800, 1000, 710, 705, 100, 10}, 0, 7, 2.5f},
        {"just below 70 % does not count", {10, 702, 1000, 702, 10}, 0, 4, 1.0f},
        // Each side takes its own lowest count: 0 on the left, 500 on the right.
        {"sides measured from their own minimum", {0, 600, 1000, 900, 500}, 0, 4, 1.5f},
        {"the first maximum on ties", {10, 1000, 1000, 10, 10}, 0, 4, 1.5f},
        {"limits clamped to the counts", {10, 1000, 10}, -5, 50, 1.0f},
        {"an empty window", {10, 1000, 10}, 2, 2, 1.0f},
        // The walk stops at the window edges even on a plateau.
        {"a plateau", {5, 5, 5, 5, 5}, 0, 4, 3.0f},
    };
    // On the plateau the level equals every count, and the first channel is the maximum, so four
    // channels count on the right and the width is 1 + 4 / 2 = 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(EstimatePeakWidth(c.counts, c.first, c.last), c.width);
    }
}

}  // namespace
}  // namespace corvalites
