// The peak fitting report: lines of a hand-built region byte for byte, the
// marks and legends, the empty report, background elimination and
// "Peak Database.csv".

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "peaks/fit_region.h"
#include "peaks/peak_list_file.h"
#include "peaks/region_completion.h"
#include "reports/peak_fit_report.h"
#include "support/shell_fixture.h"
#include "support/temp_dir.h"
#include "workspace/nuclide_library.h"

namespace corvalites {
namespace {

using testing::ReadBytes;
using testing::WriteBytes;

const std::string kTitle =
    "\r\n             Peak Fitting Report for Spectrum File :- TEST.DAT\r\n\r\n";
const std::string kHeads =
    " Peak   Centre   FW@HM         Goodness   Peak      %      Gammas       %      2 Sigma\r\n"
    "Energy  Channel  (KeV)  Signif  of Fit    Area   Uncert.  per sec.   Uncert. "
    "Background\r\n\r\n";
const std::string kDetailHead =
    "         Fitting Region:- Start   Stop           Possible Nuclides\r\n\r\n";
const std::string kLibraryLegend =
    "\r\n + indicates the Peak was added during Library Peak Search,\r\n * indicates the Peak "
    "was found at a Peak Search Library Energy.\r\n";
const std::string kWidthLegend =
    "\r\n ! indicates the Iterative Peak Width fitting reached a limiting value.\r\n";

// The line of the standard peak: 1000 keV at channel 1000, sigma 2 (FWHM
// 4.71 keV), 12345 counts at 2.5 %, 12.345 gammas per second (live time
// 1000 s, efficiency 1) and 90 counts of continuum under +-2 sigma.
std::string StandardLine(char libraryMark = ' ', char widthMark = ' ') {
    return std::string(1, libraryMark) + "1000.0" + " " + " 1000.0" + " " + "  4.71" + widthMark +
           "   45.6" + " " + "   1.23" + " " + "    12345" + " " + "   2.5" + "  " +
           "  1.2345e+01" + " " + "   2.5" + " " + "      90" + "\r\n";
}

struct PeakFitReportTest : ::testing::Test {
    PeakFitReportTest() {
        ws.spectrum.fileName = "TEST.DAT";
        SetTitleAndDescription(ws.spectrum.info, "Soil sample", "");
        ws.spectrum.info.LiveTime = 1000.0f;
        DetectorCalibration& cal = ws.spectrum.calibration;
        cal.energyTerms = 2.0f;
        cal.energyCoeff = {0.0f, 1.0f, 0.0f};  // keV = channel
        cal.widthType = 1.0f;
        cal.widthCoeff = {2.0f, 0.0f, 0.0f};  // expected sigma 2 channels
        ws.workingMaxWidthChange = 0.2f;
        ws.params.EnergyTol = 1.0f;
        ws.params.MaxAreaUncert = 50;
    }

    // One fitted peak in a region of channels 980-1020 whose continuum is
    // 10 + 0.5 (channel - 1000).
    PeakRecord& AddStandardPeak() {
        ws.peaks.count = 1;
        PeakRecord& p = ws.peaks[1];
        p.centroid = 1000.0f;
        p.nearestChannel = 1000;
        p.significance = 45.6f;
        p.fittedArea = 12345.0f;
        p.fittedAreaUncert = 2.5f;
        p.fitted = 1;
        ws.fitting.previousFirst = 1;
        ws.fitting.previousCount = 1;
        FitRegion& r = region;
        r.startChannel = 980;
        r.endChannel = 1020;
        r.centre = 1000.0f;
        r.continuumTerms = 2;
        r.width[0] = 2.0f;
        r.goodnessOfFit = 1.23f;
        r.solver.solution[0] = 10.0;
        r.solver.solution[1] = 0.5;
        r.haveSolution = true;
        return p;
    }

    // What the fitting driver does around one region, with the report as
    // its observer.
    void ReportOneRegion() {
        OpenFit(ws, report);
        CompleteRegion(ws, region, report);
        CloseFit(ws, report);
    }
    void StartAfresh() {
        ws.fitProgress = {};
        report = PeakFitReport{};
    }

    std::string ReadText(const char* name) {
        const auto bytes = ReadBytes(fx.dir.path() / name);
        return std::string(bytes.begin(), bytes.end());
    }
    std::string Report() { return ReadText(kPeakFitReportName); }

    testing::ShellFixture fx;
    Workspace& ws = fx.ws;
    PeakFitReport report;
    std::unique_ptr<FitRegion> ownedRegion = std::make_unique<FitRegion>();
    FitRegion& region = *ownedRegion;
};

TEST_F(PeakFitReportTest, OneRegionGivesTheExactReportPeakListAndDatabase) {
    AddStandardPeak();
    ReportOneRegion();
    EXPECT_EQ(Report(), kTitle + kHeads + StandardLine());

    const PeakRecord& p = ws.peaks[1];
    EXPECT_NEAR(p.fwhm, 4.71, 1e-5);
    EXPECT_FLOAT_EQ(p.netArea, 12345.0f);
    EXPECT_FLOAT_EQ(p.netAreaUncert, 2.5f);
    EXPECT_FLOAT_EQ(p.goodnessOfFit, 1.23f);
    EXPECT_NEAR(p.gammasPerSecond, 12.345, 1e-4);

    EXPECT_EQ(ReadText(kPeakDatabaseName),
              "\"TEST.DAT\",\"Soil sample\"\r\n"
              "\"Peak no.\",\"Energy\",\"Signif.\",\"Area\",\"% Uncert.\",\"GPS\",\"% "
              "Uncert.\",\"FWHM\"\r\n"
              "  1,1000.0,  45.6, 1.2345e+04, 2.5, 1.2345e+01, 2.5, 4.71\r\n");
    EXPECT_EQ(ReadBytes(fx.dir.path() / kPeakListFileName).size(), kPeakListFileSize);
    EXPECT_FALSE(ws.fitProgress.open);
    EXPECT_TRUE(ws.fitProgress.quantitativeCommandsEnabled);
}

TEST_F(PeakFitReportTest, TwoSigmaBackgroundSumsTheFittedContinuum) {
    AddStandardPeak();
    // Channels 996..1004: 9 x 10 + 0.5 x 0 (symmetric about the centre).
    EXPECT_DOUBLE_EQ(TwoSigmaBackground(region, 1000.0, 2.0), 90.0);
    // Channels 1007..1013 (trunc of 1007.5 and 1013.5) around a later peak.
    EXPECT_DOUBLE_EQ(TwoSigmaBackground(region, 1010.5, 1.5),
                     7 * 10.0 + 0.5 * (7 + 8 + 9 + 10 + 11 + 12 + 13));
    region.continuumTerms = 3;
    region.solver.solution[2] = 1.0;  // quadratic term in channel - centre
    EXPECT_DOUBLE_EQ(TwoSigmaBackground(region, 1000.0, 1.0), 5 * 10.0 + (4 + 1 + 0 + 1 + 4));
    // The step continuum is the region model less its peaks (here a peak of
    // 1000 counts per channel everywhere, and no step).
    region.continuumTerms = 2;
    region.stepContinuum = true;
    region.peakCount = 1;
    region.solver.solution[2] = 1000.0;
    for (auto& row : region.basis) row[0] = 1.0;
    EXPECT_DOUBLE_EQ(TwoSigmaBackground(region, 1000.0, 2.0), 90.0);
    region.haveSolution = false;
    EXPECT_DOUBLE_EQ(TwoSigmaBackground(region, 1000.0, 2.0), 0.0);
}

TEST_F(PeakFitReportTest, LibraryMarksPreferInsertedOverLibraryEnergy) {
    const struct {
        int inserted;
        int atLibraryEnergy;
        char mark;
    } cases[] = {{1, 1, '+'}, {1, 0, '+'}, {0, 1, '*'}, {0, 0, ' '}};
    ws.params.UnconditionalLibPeaks = 1;
    for (const auto& c : cases) {
        StartAfresh();
        PeakRecord& p = AddStandardPeak();
        p.libraryInserted = c.inserted;
        p.libraryEnergy = c.atLibraryEnergy;
        ReportOneRegion();
        EXPECT_EQ(Report(), kTitle + kHeads + StandardLine(c.mark) + kLibraryLegend) << c.mark;
    }
}

TEST_F(PeakFitReportTest, WidthAtItsLimitIsMarkedWithLegend) {
    PeakRecord& p = AddStandardPeak();
    region.width[0] = 2.5f;  // 25 % from the expected 2 channels, limit 0.98 x 20 %
    ReportOneRegion();
    const std::string line = Report().substr(kTitle.size() + kHeads.size());
    EXPECT_EQ(line.substr(0, 23), " 1000.0  1000.0   5.89!");
    EXPECT_TRUE(line.ends_with(kWidthLegend));
    // The peak keeps the mark for the results document.
    EXPECT_TRUE(ws.peaks[1].widthAtLimit);

    // At 511 keV a region with the double-width mark is judged by half its
    // width: sigma 4 counts as 2, no mark.
    StartAfresh();
    p.centroid = 511.0f;
    region.width[0] = 4.0f;
    region.doubleWidth511 = true;
    ReportOneRegion();
    std::string text = Report();
    EXPECT_EQ(text.find('!'), std::string::npos) << text;
    EXPECT_FALSE(ws.peaks[1].widthAtLimit);
    // Without the mark the same width is at its limit.
    StartAfresh();
    region.doubleWidth511 = false;
    ReportOneRegion();
    text = Report();
    EXPECT_NE(text.find("  9.42!"), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with(kWidthLegend));
}

// The file is replaced whole when the fit ends: during the fit it still holds
// the previous report, and a link put at its name meanwhile is replaced, never
// written through.
TEST_F(PeakFitReportTest, TheReportIsPutInPlaceWholeWhenTheFitEnds) {
    AddStandardPeak();
    const std::filesystem::path file = fx.dir.path() / kPeakFitReportName;
    const std::filesystem::path victim = fx.dir.path() / "victim.txt";
    testing::WriteBytes(file, {'o', 'l', 'd'});
    testing::WriteBytes(victim, {'k', 'e', 'e', 'p'});
    OpenFit(ws, report);
    CompleteRegion(ws, region, report);
    EXPECT_EQ(Report(), "old") << "nothing of the fit is on disk before it ends";
    std::filesystem::remove(file);
    std::filesystem::create_symlink(victim, file);
    CloseFit(ws, report);
    EXPECT_FALSE(std::filesystem::is_symlink(file));
    EXPECT_EQ(Report(), kTitle + kHeads + StandardLine());
    EXPECT_EQ(ReadText("victim.txt"), "keep");
    EXPECT_FALSE(report.writeFailed());
}

TEST_F(PeakFitReportTest, EmptyListReportsNoPeaks) {
    OpenFit(ws, report);
    EXPECT_EQ(Report(), kTitle + " No Significant Peaks were found\r\n\r\n");
    EXPECT_FALSE(ws.fitProgress.open);
    EXPECT_EQ(ReadText(kPeakDatabaseName),
              "\"TEST.DAT\",\"Soil sample\"\r\n"
              "\"Peak no.\",\"Energy\",\"Signif.\",\"Area\",\"% Uncert.\",\"GPS\",\"% "
              "Uncert.\",\"FWHM\"\r\n");

    // A template takes the place of the title line, copied as it stands.
    const std::string top = "Laboratory X\r\nSpectrum: SPEC\r\n";
    WriteBytes(fx.dir.path() / kPeakFitTemplateName,
               std::vector<std::uint8_t>(top.begin(), top.end()));
    OpenFit(ws, report);
    EXPECT_EQ(Report(), top + " No Significant Peaks were found\r\n\r\n");
}

TEST_F(PeakFitReportTest, CalibrationUncertaintyIsAddedInQuadrature) {
    PeakRecord& p = AddStandardPeak();
    p.fittedAreaUncert = 50.0f;
    DetectorCalibration& cal = ws.spectrum.calibration;
    cal.crossoverEnergy = 5000.0f;
    cal.lowOrder = 1.0f;
    cal.lowCoeff[0] = std::log(0.02f);  // efficiency 2 %
    cal.lowVariance[0] = 1e-4;          // relative uncertainty 1 %
    ws.params.IncludeCalUncert = 1;
    ReportOneRegion();
    EXPECT_NEAR(p.gammasPerSecondUncert, 100.0 * std::sqrt(0.01 * 0.01 + 0.5 * 0.5), 1e-3);
    EXPECT_NEAR(p.gammasPerSecondUncert, 50.01, 0.005);
    EXPECT_NEAR(p.gammasPerSecond, 12.345 / 0.02, 0.01);
    EXPECT_NE(Report().find("  6.1725e+02   50.0 "), std::string::npos) << Report();
}

TEST_F(PeakFitReportTest, DetailedReportListsRegionAndNuclides) {
    ws.params.DetailedFitReport = 1;
    NuclideLibrary& lib = ws.library;
    const auto add = [&](const char* name, float energy) {
        NuclideRecord record;
        SetNuclideName(record, name);
        const StagedLine line{energy, 0.5f, 0.01f};
        AppendNuclide(lib, record, std::span<const StagedLine>(&line, 1));
    };
    add("FAR", 1002.0f);  // outside tol(1000) = 1 keV
    for (const char* name : {"NUC1", "NUC2", "NUC3", "NUC4", "NUC5", "NUC6", "NUC7"})
        add(name, 1000.2f);
    AddStandardPeak();
    region.summation = true;
    region.criticalLimit = 37.4f;
    ReportOneRegion();
    const std::string limits = "                           980    1020      ";
    // 44 characters of region and six names of 8 pass 90: the list is cut.
    const std::string names = "NUC1    NUC2    NUC3    NUC4    NUC5    NUC6    ....";
    EXPECT_EQ(Report(), kTitle + kHeads + kDetailHead + StandardLine() + limits + names +
                            "\r\n The Currie Critical Limit is 37 counts\r\n\r\n");
}

TEST_F(PeakFitReportTest, EliminatedPeakKeepsItsLineButLeavesTheDatabase) {
    AddStandardPeak();
    ws.params.BkgSubtract = 1;
    BackgroundRecord& b = ws.spectrum.background;
    b.peakCount = 1;
    b.energy[0] = 1000.1f;
    b.rate[0] = 12.345f;  // the whole area in 1000 s
    b.rateUncert[0] = 0.5f;
    ReportOneRegion();
    EXPECT_EQ(Report(), kTitle + kHeads + StandardLine() +
                            " Background Peak found at 1000.1 keV,      12345    4.1\r\n"
                            " This Peak was Eliminated.\r\n");
    EXPECT_EQ(ws.peaks[1].gammasPerSecond, 0.0f);
    const std::string csv = ReadText(kPeakDatabaseName);
    EXPECT_EQ(csv.find("\r\n  1,"), std::string::npos) << csv;
}

TEST_F(PeakFitReportTest, DatabaseQuotesTheTitle) {
    SetTitleAndDescription(ws.spectrum.info, "Soil \"A\"", "");
    AddStandardPeak();
    ReportOneRegion();
    EXPECT_TRUE(ReadText(kPeakDatabaseName).starts_with("\"TEST.DAT\",\"Soil \"\"A\"\"\"\r\n"));
}

TEST_F(PeakFitReportTest, DatabaseInUseIsAskedUntilCancelled) {
    AddStandardPeak();
    // A directory in the file's place cannot be replaced, like a file held
    // open by another program.
    std::filesystem::create_directory(fx.dir.path() / kPeakDatabaseName);
    fx.prompt.Queue(kAnswerOk);
    fx.prompt.Queue(kAnswerCancel);
    ReportOneRegion();
    ASSERT_EQ(fx.prompt.prompts().size(), 2u);
    EXPECT_EQ(fx.prompt.prompts()[0].text,
              "The Peak Database file is in use by another application");
    EXPECT_EQ(fx.prompt.prompts()[0].style, kOkCancel);
    EXPECT_EQ(Report(), kTitle + kHeads + StandardLine());  // the report is complete
}

TEST_F(PeakFitReportTest, ReopenedReportIsAppendedAndNonFiniteValuesAreMarked) {
    AddStandardPeak();
    ReportOneRegion();
    // The driver reopens the report for a later region: no new title.
    PeakRecord& p = ws.peaks[1];
    p.fittedAreaUncert = std::nanf("");
    OpenFit(ws, report);
    ASSERT_TRUE(ws.fitProgress.open);
    CompleteRegion(ws, region, report);
    const std::string text = report.text();
    const std::string second = text.substr((kTitle + kHeads + StandardLine()).size());
    EXPECT_TRUE(
        second.starts_with(" 1000.0  1000.0   4.71    45.6    1.23     12345    n/a    1.2345e+01  "
                           "  n/a       90\r\n"))
        << second;
    EXPECT_EQ(second.find("nan"), std::string::npos) << second;
    EXPECT_EQ(second.find("inf"), std::string::npos) << second;

    // A report that cannot be read back gets nothing written, but the region
    // is still measured.
    ws.fitProgress.open = false;
    std::filesystem::remove(fx.dir.path() / kPeakFitReportName);
    OpenFit(ws, report);
    EXPECT_TRUE(report.writeFailed());
    ws.peaks[1].gammasPerSecond = 0.0f;
    CompleteRegion(ws, region, report);
    EXPECT_FALSE(std::filesystem::exists(fx.dir.path() / kPeakFitReportName));
    EXPECT_NEAR(ws.peaks[1].gammasPerSecond, 12.345f, 1e-3f);
}

}  // namespace
}  // namespace corvalites
