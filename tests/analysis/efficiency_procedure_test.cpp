// The unattended efficiency calibration on the example standard: the curve
// it fits reproduces the one the standard was simulated with, the detector
// file gets it, and a sample analysed with it gives the activities the
// example calibration gives. Bad source data fail cleanly and leave the
// detector file as it was.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>

#include "analysis/calibration/efficiency_procedure.h"
#include "analysis/calibration/unattended_calibration.h"
#include "analysis/full_analysis.h"
#include "calibration/calibration_file.h"
#include "calibration/current_calibration.h"
#include "platform/file_io.h"
#include "support/example_workspace.h"
#include "support/test_data.h"

namespace corvalites {
namespace {

namespace fs = std::filesystem;

// Path of a file in the source tree's examples directory.
fs::path Example(const char* name) {
    return fs::path(CORVALITES_SOURCE_DIR) / "examples" / name;
}

// 2 Feb 2024 10:00 UTC: a fixed calibration date.
constexpr std::time_t kFixedNow = 1706868000;

// Returns an empty string for a file that cannot be read, so find() on it gives npos.
std::string TextOf(const fs::path& path) {
    const auto bytes = ReadWholeFile(path);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// Each test opens the example standard CALS0001.dat in its own working directory. The source name
// is given without an extension (the report names CALS0001.efc). The clock is fixed, so the stored
// calibration date is DateOf(kFixedNow).
struct StandardCalibration : ::testing::Test {
    testing::ExampleWorkspace f{Example("CALS0001.dat"), kFormatNative};
    void SetUp() override {
        ASSERT_TRUE(f.opened);
        f.ws.run.sourcePath = "CALS0001";
        f.ws.fixedNow = kFixedNow;
    }
    fs::path InDir(const char* name) const { return f.dir.path() / name; }
    // Writes the text as BAD.efc in the working directory and points the run at source "BAD".
    void WriteSource(const std::string& text) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
        ASSERT_TRUE(WriteFileAtomically(InDir("BAD.efc"), {bytes, text.size()}));
        f.ws.run.sourcePath = "BAD";
    }
};

// The activities of SOIL0001.dat, analysed with the detector file of
// `calibrationDir` when given, else with the calibration the file carries.
std::map<std::string, std::pair<double, double>> SoilActivities(const fs::path* calibrationDir) {
    // Each call opens its own copy of the example sample. Given a directory, that directory's
    // Det_01.cal and Det_01.efp replace the copies in the sample's directory and are loaded before
    // the full analysis. The result maps each nuclide name to its activity and percent
    // uncertainty; a repeated name keeps its last entry.
    testing::ExampleWorkspace soil{Example("SOIL0001.dat"), kFormatNative};
    EXPECT_TRUE(soil.opened);
    if (calibrationDir) {
        for (const char* name : {"Det_01.cal", "Det_01.efp"})
            fs::copy_file(*calibrationDir / name, soil.dir.path() / name,
                          fs::copy_options::overwrite_existing);
        EXPECT_EQ(LoadDetectorCalibration(soil.ws, 1, 1, false), 1);
    }
    EXPECT_EQ(FullAnalysis(soil.ws), 1);
    std::map<std::string, std::pair<double, double>> found;
    for (const ReportedNuclide& r : soil.ws.quant.reported)
        found[r.name] = {r.activity, r.uncertaintyPercent};
    return found;
}

TEST_F(StandardCalibration, ReproducesTheSimulatedCurveAndTheSampleActivities) {
    // The standard was simulated with geometry 1 of the example detector.
    const DetectorCalibration truth = f.ws.spectrum.calibration;
    ASSERT_GT(truth.highOrder, 0.0f);
    ASSERT_EQ(AutoEfficiencyCalibration(f.ws), 1);
    const DetectorCalibration& fitted = f.ws.spectrum.calibration;
    const EfficiencyPoints& points = f.ws.spectrum.efficiencyPoints;
    ASSERT_EQ(points.count, 14);

    // Relative deviation of the fitted curve from the truth at one energy: 0.01 means the fit is 1
    // % above.
    const auto deviation = [&](double energy) {
        const double t = PolynomialEfficiency(f.ws, static_cast<float>(energy), truth);
        return (PolynomialEfficiency(f.ws, static_cast<float>(energy), fitted) - t) / t;
    };
    for (int i = 0; i < points.count; ++i)
        EXPECT_LT(std::fabs(deviation(points.energy[i])), 0.02) << points.energy[i] << " keV";
    const double first = points.energy[0];
    const double last = points.energy[points.count - 1];
    // 101 energies spaced evenly on a log scale: k = 0 gives the first point, k = 100 the last and
    // k = 50 their geometric mean. Between the fitted points 3 % is allowed, against 2 % at them.
    for (int k = 0; k <= 100; ++k) {
        const double energy = first * std::pow(last / first, k / 100.0);
        EXPECT_LT(std::fabs(deviation(energy)), 0.03) << energy << " keV";
    }

    // Saved without a question: geometry 1 of the file is the new curve.
    const auto image = ReadWholeFile(InDir("Det_01.cal"));
    ASSERT_TRUE(image);
    const auto stored = RecordAt(*image, 0);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->highCoeff, fitted.highCoeff);
    EXPECT_EQ(stored->lowCoeff, fitted.lowCoeff);
    EXPECT_EQ(stored->efficiencyDate, DateOf(kFixedNow));
    EXPECT_EQ(stored->geometryDescription.str(), "450 g resin soil pot");
    // The detector file was written during the calibration, so nothing is left marked as unsaved.
    EXPECT_FALSE(f.ws.calibrationModified);
    // The report Det_01_001.txt names the source file used, and CALS0001.edf lists the efficiency
    // points, 661.7 keV among them.
    EXPECT_NE(TextOf(InDir("Det_01_001.txt")).find("Source data file used: - CALS0001.efc"),
              std::string::npos);
    EXPECT_NE(TextOf(InDir("CALS0001.edf")).find("EFF  661.7 "), std::string::npos);

    // The sample gives the same activities with the new calibration.
    const fs::path dir = f.dir.path();
    // The same sample is analysed first with the calibration its own file carries, then with the
    // new detector file.
    const auto before = SoilActivities(nullptr);
    const auto after = SoilActivities(&dir);
    ASSERT_FALSE(before.empty());
    for (const auto& [name, value] : before) {
        const auto it = after.find(name);
        ASSERT_NE(it, after.end()) << name;
        // Each activity must agree within one standard uncertainty of the first result: 100 Bq at
        // 5 % allows a difference of 5 Bq.
        EXPECT_LE(std::fabs(it->second.first - value.first), value.first * value.second / 100.0)
            << name;
    }
}

// Source data that cannot give a calibration: each fails with its message,
// writes the failure report and leaves the detector file byte for byte.
TEST_F(StandardCalibration, BadSourceDataFailAndLeaveTheDetectorFile) {
    // Every source starts with the same three header lines; the cases differ only in the lines
    // after them.
    const std::string header = "Bad standard\r\nCrossover 0\r\nDescription pot\r\n";
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    };
    // "activities not above 0" has two lines, -5 and 0, both left unused. "missing fields and nan"
    // has an ACT line without time and flag and an EFF line with efficiency nan. "lines without
    // peaks" uses 700 and 1000 keV, and "unknown nuclide" puts Xx-999 beside a Co-60 line.
    const std::vector<Case> cases = {
        {"no lines", header, "has no usable lines"},
        {"activities not above 0",
         header + "ACT  661.7 Cs-137 -5 1.5 Bq 1-Jan-24 12:00 N\r\n"
                  "ACT 1332.5 Co-60 0 1.5 Bq 1-Jan-24 12:00 N\r\n",
         "2 source lines were not used"},
        {"missing fields and nan",
         header + "ACT  661.7 Cs-137 1900 1.5 Bq 1-Jan-24\r\nEFF 1000 nan 2\r\n",
         "has no usable lines"},
        {"lines without peaks",
         header + "ACT  700.0 Cs-137 1900 1.5 Bq 1-Jan-24 12:00 N\r\n"
                  "ACT 1000.0 Co-60 2900 1.5 Bq 1-Jan-24 12:00 N\r\n",
         "Warning - no peak was found at  700.0 keV"},
        {"one point only", header + "ACT  661.7 Cs-137 1900 1.5 Bq 1-Jan-24 12:00 N\r\n",
         kNeedTwoPeaksMessage},
        {"unknown nuclide",
         header + "ACT  661.7 Xx-999 1900 1.5 Bq 1-Jan-24 12:00 N\r\n"
                  "ACT 1332.5 Co-60 2900 1.5 Bq 1-Jan-24 12:00 N\r\n",
         "Isotope Xx-999 was not in the Library"},
    };
    // Read once from the fixture's copy; each case runs in a fresh workspace `g`, and that
    // workspace's Det_01.cal must still equal it byte for byte.
    const auto original = ReadWholeFile(InDir("Det_01.cal"));
    ASSERT_TRUE(original);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::ExampleWorkspace g{Example("CALS0001.dat"), kFormatNative};
        ASSERT_TRUE(g.opened);
        g.ws.fixedNow = kFixedNow;
        const std::string text = c.text;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
        ASSERT_TRUE(WriteFileAtomically(g.dir.path() / "BAD.efc", {bytes, text.size()}));
        g.ws.run.sourcePath = "BAD";
        const DetectorCalibration before = g.ws.spectrum.calibration;
        EXPECT_EQ(AutoEfficiencyCalibration(g.ws), 0);
        EXPECT_TRUE(g.prompt.Saw(c.message));
        EXPECT_TRUE(g.prompt.Saw(kNotCompletedMessage));
        EXPECT_EQ(ReadWholeFile(g.dir.path() / "Det_01.cal"), original);
        EXPECT_EQ(g.ws.spectrum.calibration, before);
        const std::string report = TextOf(g.dir.path() / "Det_01_001.txt");
        EXPECT_NE(report.find(" Efficiency Calibration Failed\r\n"), std::string::npos);
        // No "nan" may appear anywhere in the failure report.
        EXPECT_EQ(report.find("nan"), std::string::npos);
        // No efficiency data file is written when the calibration fails.
        EXPECT_FALSE(fs::exists(g.dir.path() / "CALS0001.edf"));
    }
}

TEST_F(StandardCalibration, NoSourceNameOrNoLiveTimeFails) {
    const auto original = ReadWholeFile(InDir("Det_01.cal"));
    // Without the energy or shape calibration nothing is searched or fitted.
    const DetectorCalibration calibrated = f.ws.spectrum.calibration;
    f.ws.spectrum.calibration.widthType = 0.0f;
    // widthType 0 counts as no shape calibration.
    EXPECT_EQ(AutoEfficiencyCalibration(f.ws), 0);
    EXPECT_TRUE(f.prompt.Saw("The Shape Calibration should be performed first"));
    // With energyTerms also 0 the energy message is shown; peaks.count stays 0, so no peak search
    // ran.
    f.ws.spectrum.calibration.energyTerms = 0.0f;
    EXPECT_EQ(AutoEfficiencyCalibration(f.ws), 0);
    EXPECT_TRUE(f.prompt.Saw("The Energy Calibration should be performed first"));
    EXPECT_EQ(f.ws.peaks.count, 0);
    f.ws.spectrum.calibration = calibrated;

    // An empty source name is refused before anything is read.
    f.ws.run.sourcePath.clear();
    EXPECT_EQ(AutoEfficiencyCalibration(f.ws), 0);
    EXPECT_TRUE(f.prompt.Saw("No source data file was given"));

    // Cleared so that the checks below see only the prompts of the calls that follow.
    f.prompt.Clear();
    f.ws.run.sourcePath = "CALS0001";
    f.ws.spectrum.info.LiveTime = 0.0f;
    EXPECT_EQ(AutoEfficiencyCalibration(f.ws), 0);
    EXPECT_TRUE(f.prompt.Saw("The spectrum has no Live Time"));
    EXPECT_EQ(ReadWholeFile(InDir("Det_01.cal")), original);

    // Calibrated, but no geometry to store it in: not saved, nothing kept.
    f.ws.spectrum.info.LiveTime = 3600.0f;
    // Geometry 0 in both the spectrum and the defaults leaves no record to store the curve in. The
    // run fails after fitting, the file stays as it was, the calibration in memory is put back and
    // nothing is marked modified.
    f.ws.spectrum.info.GeomNum = 0;
    f.ws.params.DefaultGeometry = 0;
    EXPECT_EQ(AutoEfficiencyCalibration(f.ws), 0);
    EXPECT_TRUE(f.prompt.Saw("There is currently no Geometry number set"));
    EXPECT_EQ(ReadWholeFile(InDir("Det_01.cal")), original);
    EXPECT_EQ(f.ws.spectrum.calibration, calibrated);
    EXPECT_FALSE(f.ws.calibrationModified);
}

TEST_F(StandardCalibration, ASpectrumWithoutPeaksFails) {
    const auto original = ReadWholeFile(InDir("Det_01.cal"));
    // With every channel at 0 no line is found: the warning for 59.5 keV is shown, then the
    // message that too few points remain for a fit.
    std::fill(f.ws.spectrum.counts.begin(), f.ws.spectrum.counts.end(), 0.0);
    EXPECT_EQ(AutoEfficiencyCalibration(f.ws), 0);
    EXPECT_TRUE(f.prompt.Saw("Warning - no peak was found at   59.5 keV"));
    EXPECT_TRUE(f.prompt.Saw(kNeedTwoPeaksMessage));
    EXPECT_TRUE(f.prompt.Saw(kNotCompletedMessage));
    EXPECT_EQ(ReadWholeFile(InDir("Det_01.cal")), original);
}

// A reference date after the count is told but the decay runs backwards
// correctly; a nuclide without a half-life is told and not decay corrected;
// 51 lines keep the first 50.
TEST_F(StandardCalibration, OddSourceDataAreToldAndStillCalibrate) {
    // Cs-137 has a reference date after the count. 3 ACT lines plus 48 EFF lines make 51, one over
    // the limit of 50.
    std::string text =
        "Odd standard\r\nCrossover 0\r\nDescription pot\r\n"
        "ACT  661.7 Cs-137 1900 1.5 Bq 1-Jan-25 12:00 N\r\n"
        "ACT 1332.5 Co-60 2900 1.5 Bq 1-Jan-24 12:00 N\r\n"
        "ACT 1173.2 Co-60 2900 1.5 Bq 1-Jan-24 12:00 N\r\n";
    for (int k = 0; k < 48; ++k) {
        // k = 0 gives 2000 keV and k = 47 gives 2940 keV, with efficiency 0.51 (1836/E)^0.8
        // falling as energy rises. std::to_string writes six decimals, such as "2000.000000".
        const double energy = 2000.0 + 20.0 * k;
        text += "EFF " + std::to_string(energy) + " " +
                std::to_string(0.51 * std::pow(1836.0 / energy, 0.8)) + " 2\r\n";
    }
    WriteSource(text);
    const int co60 = FindNuclide(f.ws.library, PaddedName("Co-60"));
    ASSERT_GE(co60, 0);
    // Only this workspace's copy of the library loses the Co-60 half-life, so the Co-60 lines are
    // used without decay correction.
    f.ws.library.records[co60].halfLife = 0.0f;
    EXPECT_EQ(AutoEfficiencyCalibration(f.ws), 1);
    EXPECT_TRUE(f.prompt.Saw("reference date of the source is after the collection date"));
    EXPECT_TRUE(f.prompt.Saw("Isotope Co-60 has no half-life"));
    EXPECT_TRUE(f.prompt.Saw("Only the first 50 source lines are used: 1 more were ignored"));
    EXPECT_EQ(TextOf(InDir("Det_01_001.txt")).find("nan"), std::string::npos);
}

}  // namespace
}  // namespace corvalites
