// Efficiency points from source lines and fitted peaks (units, decay,
// library matching), and the commands of the "Efficiency Calibration"
// dialogue core.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "analysis/calibration/efficiency_points.h"
#include "analysis/calibration/efficiency_session.h"
#include "analysis/calibration/source_editing.h"
#include "calibration/current_calibration.h"
#include "platform/file_io.h"
#include "support/shell_fixture.h"

namespace corvalites {
namespace {

namespace fs = std::filesystem;

// Answers the save and open file dialogues with whatever paths the test has put in save and open.
// An empty optional leaves the choice unmade, so a test decides the chosen file by assigning a
// field before the call that asks.
class ChosenFiles : public FileDialogs {
  public:
    std::optional<fs::path> open;
    std::optional<fs::path> save;
    std::optional<fs::path> ChooseSaveFile(const std::string&, const std::string&, const fs::path&,
                                           const std::string&) override {
        return save;
    }
    std::optional<fs::path> ChooseOpenFile(const std::string&, const std::string&, const fs::path&,
                                           const std::string&) override {
        return open;
    }
};

// Stages each (energy, emission) pair with a zero third field and appends the nuclide. Nuclides
// keep the order of the calls, and the prefix case of the first test depends on Ba-133m coming
// before Ba-133.
void AddNuclide(NuclideLibrary& library, const char* name, float halfLife, char unit,
                std::initializer_list<std::pair<float, float>> lines) {
    NuclideRecord record;
    SetNuclideName(record, name);
    record.halfLife = halfLife;
    record.halfLifeUnit = unit;
    std::vector<StagedLine> staged;
    for (const auto& [energy, emission] : lines) staged.push_back({energy, emission, 0.0f});
    AppendNuclide(library, record, staged);
}

// A spectrum at 1 keV per channel with fitted peaks at 500, 661.7 and
// 1332.5 keV, counted 3600 s at the reference date of the sources.
struct SourceSpectrum : testing::ShellFixture, ::testing::Test {
    ChosenFiles files;
    SourceSpectrum() {
        // Pins the workspace clock so that no run depends on the real time.
        ws.fixedNow = 1706868000;
        ws.dialogs = &files;
        DetectorCalibration& cal = ws.spectrum.calibration;
        cal.energyTerms = 2.0f;
        // With two terms and coefficients {0, 1, 0}, energy equals channel, so a centroid can be
        // written directly in keV.
        cal.energyCoeff = {0.0f, 1.0f, 0.0f};
        cal.widthType = 1.0f;
        // Peaks within 1 keV of a line match it. This is why moving peak 1 to 661.0 keV later puts
        // two peaks near 661.7.
        ws.params.EnergyTol = 1.0f;
        SampleInfo& info = ws.spectrum.info;
        // The count rate is netArea / LiveTime = 36000 / 3600 = 10 per second, which is the
        // numerator of every expected efficiency below.
        info.LiveTime = 3600.0f;
        info.TrueTime = 3600.0f;
        // Collection starts at the lines' reference date of 1-Jan-24, so the only decay in the
        // first cases is the decay during the hour of counting.
        info.CollectDate = {1, 1, 2024};
        info.CollectTime = {12, 0};
        info.GeomNum = 1;
        info.DetNum = 1;
        ws.spectrum.fileName = "STD.dat";
        const float centroids[] = {500.0f, 661.7f, 1332.5f};
        ws.peaks.count = 3;
        for (int p = 1; p <= 3; ++p) {
            ws.peaks[p].centroid = centroids[p - 1];
            ws.peaks[p].fitted = 1;
            ws.peaks[p].netArea = 36000.0f;  // 10 per second
            ws.peaks[p].netAreaUncert = 1.0f;
        }
        // Both Ba nuclides carry a line at 1332.5 keV, with different emissions, so the choice
        // between them shows in the result. "Short" has a one-hour half-life, equal to the count
        // time.
        AddNuclide(ws.library, "Ba-133m", 38.9f, 'H', {{1332.5f, 0.5f}});
        AddNuclide(ws.library, "Ba-133", 10.5f, 'Y', {{1332.5f, 0.25f}});
        AddNuclide(ws.library, "Cs-137", 30.0f, 'Y', {{661.66f, 0.85f}});
        AddNuclide(ws.library, "Short", 60.0f, 'M', {{500.0f, 1.0f}});
    }
    // Every line gets uncertainty 1 and the collection date as its reference date. Callers set
    // only type, energy, nuclide, value and units.
    SourceLine Line(const char* type, float energy, const char* nuclide, float value,
                    const char* units = "Bq") {
        SourceLine line;
        line.type = type;
        line.energy = energy;
        line.nuclide = nuclide;
        line.value = value;
        line.uncertainty = 1.0f;
        line.units = units;
        line.referenceDate = "1-Jan-24";
        return line;
    }
    // Replaces the job's lines with the one given, so a single job can be reused across cases.
    // Returns -1 unless exactly one point was built, and otherwise the first point's value.
    float PointValue(EfficiencyCalibrationJob& job, const SourceLine& line) {
        job.source.lines = {line};
        if (BuildEfficiencyPoints(ws, job) != 1) return -1.0f;
        return ws.calibrationState.points.points[0].value;
    }
};

TEST_F(SourceSpectrum, PointsFromActivitiesRatesAndEfficiencies) {
    EfficiencyCalibrationJob job;
    struct Case {
        SourceLine line;
        double efficiency;
    };
    // Expected value is rate / (activity in Bq × emission). For example, 1 uCi = 37000 Bq gives 10
    // / (37000 × 0.85), and 0.037 kBq = 37 Bq. The "cs-137" case shows that the name match ignores
    // case.
    const std::vector<Case> cases = {
        {Line("ACT", 661.7f, "Cs-137", 1.0f, "uCi"), 10.0 / (37000.0 * 0.85)},
        {Line("ACT", 661.7f, "Cs-137", 0.037f, "kBq"), 10.0 / (37.0 * 0.85)},
        {Line("ACT", 661.7f, "cs-137", 2.0f, "MBq"), 10.0 / (2e6 * 0.85)},
        // The exact name first: "Ba-133" is not the earlier "Ba-133m".
        {Line("ACT", 1332.5f, "Ba-133", 100.0f), 10.0 / (100.0 * 0.25)},
        // ... while a prefix takes the first; Ba-133m decays over the hour.
        {Line("ACT", 1332.5f, "BA", 100.0f),
         10.0 / (100.0 * 0.5 * -std::expm1(-std::log(2.0) / 38.9) * 38.9 / std::log(2.0))},
        // Emission rates need no line of the library.
        {Line("GPS", 1332.5f, "Ba-133", 40.0f, ""), 10.0 / 40.0},
        // A one-hour half-life decays over the one-hour count:
        // x = ln 2, mean factor (1 - 1/2) / ln 2.
        {Line("ACT", 500.0f, "Short", 100.0f), 10.0 / (100.0 * 0.5 / std::log(2.0))},
        // An efficiency needs no peak and no nuclide.
        {Line("EFF", 2000.0f, "", 1.5f, ""), 0.015},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.nuclide + " " + c.line.units);
        // The tolerance is relative, 1e-5 of the expected efficiency, so small and large values
        // are held to the same precision.
        EXPECT_NEAR(PointValue(job, c.line), c.efficiency, 1e-5 * c.efficiency);
    }
    // A year's decay of Cs-137 since the reference date.
    ws.spectrum.info.CollectDate = {1, 1, 2025};
    // 2024 is a leap year, so 366 days pass before 1-Jan-25. The 30-year half-life is 30 × 365.25
    // days, and the factor is exp(-t/T½ · ln 2).
    const double decayed = std::exp(-366.0 / (30.0 * 365.25) * std::log(2.0));
    EXPECT_NEAR(PointValue(job, Line("ACT", 661.7f, "Cs-137", 1000.0f)),
                10.0 / (1000.0 * 0.85 * decayed), 1e-5 * 10.0 / 850.0);
    // Peaks are numbered from 1, and the 661.7 keV peak is the second.
    EXPECT_EQ(ws.calibrationState.points.points[0].peakIndex, 2);
}

TEST_F(SourceSpectrum, UnusableLinesAreToldAndSkipped) {
    EfficiencyCalibrationJob job;
    struct Case {
        SourceLine line;
        const char* message;
    };
    // Expected texts are matched as given, spacing included. The empty nuclide leaves two spaces
    // where its name would go. Cs-137 has only a 661.66 keV line, so a 500 keV line is not found
    // for it.
    const std::vector<Case> cases = {
        {Line("ACT", 800.0f, "Cs-137", 1.0f), "Warning - no peak was found at  800.0 keV"},
        {Line("ACT", 661.7f, "", 1.0f), "Isotope  was not in the Library"},
        {Line("ACT", 661.7f, "Co-60", 1.0f), "Isotope Co-60 was not in the Library"},
        {Line("ACT", 500.0f, "Cs-137", 1.0f), "Line at  500.0 was not in the Library"},
        {Line("XYZ", 500.0f, "Short", 1.0f), "A for Activity, G for GPS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Clearing before each case makes Saw see only the messages of this case.
        prompt.Clear();
        EXPECT_EQ(PointValue(job, c.line), -1.0f);
        EXPECT_TRUE(prompt.Saw(c.message));
    }
    // An unfitted peak and a peak with zero net area are each refused, even at an energy that
    // matches.
    ws.peaks[2].fitted = 0;
    EXPECT_EQ(PointValue(job, Line("ACT", 661.7f, "Cs-137", 1.0f)), -1.0f);
    EXPECT_TRUE(prompt.Saw("The Peak at  661.7 keV has not been fitted"));
    ws.peaks[2].fitted = 1;
    ws.peaks[2].netArea = 0.0f;
    EXPECT_EQ(PointValue(job, Line("ACT", 661.7f, "Cs-137", 1.0f)), -1.0f);
    EXPECT_TRUE(prompt.Saw("has no net counts"));
    // A peak beside the one wanted: warned, the nearest used.
    ws.peaks[2].netArea = 36000.0f;
    // With peak 1 moved to 661.0, two peaks now lie within 1 keV of 661.7 (0.7 and 0.0 away). A
    // warning is given, and peak 2, the nearer one, is used.
    ws.peaks[1].centroid = 661.0f;
    EXPECT_GT(PointValue(job, Line("ACT", 661.7f, "Cs-137", 1.0f)), 0.0f);
    EXPECT_TRUE(prompt.Saw("Warning, more than one Peak was found near  661.7 keV"));
    EXPECT_EQ(ws.calibrationState.points.points[0].peakIndex, 2);
}

TEST_F(SourceSpectrum, FewerThanSixPointsMakeOneSection) {
    EfficiencyCalibrationJob job;
    // The crossover set here is expected to come back as 0 with three points, leaving lowOrder 0
    // and a single section of order 2.
    job.crossover = 200.0f;
    job.source.lines = {Line("EFF", 100.0f, "", 3.0f), Line("EFF", 300.0f, "", 2.0f),
                        Line("EFF", 1000.0f, "", 1.0f)};
    ASSERT_EQ(BuildEfficiencyPoints(ws, job), 3);
    EXPECT_EQ(job.crossover, 0.0f);
    EXPECT_EQ(job.lowOrder, 0);
    EXPECT_EQ(job.highOrder, 2);
}

// The dialogue over a source file of efficiency lines and one activity.
struct Dialogue : SourceSpectrum {
    EfficiencyCalibrationSession session{ws};
    Dialogue() {
        // Four EFF lines and one ACT line give five points. Going by the 1.5 → 0.015 case, EFF
        // values are percentages. The Cs-137 line gives 10 / (1000 × 0.85) ≈ 1.18 %, which lies
        // between the 1.3 at 600 keV and the 0.6 at 1500 keV.
        const std::string text =
            "Std\r\nCrossover 0\r\nDescription pot\r\nStandard Weight 450 gram\r\n"
            "EFF  100.0 4.0 2\r\nEFF  300.0 2.2 2\r\nEFF  600.0 1.3 2\r\n"
            "ACT  661.7 Cs-137 1000 1 Bq 1-Jan-24 12:00 N\r\nEFF 1500.0 0.6 2\r\n";
        WriteText(dir / "STD.efc", text);
        // The open dialogue now returns this file, so session.Open() reads it.
        files.open = dir / "STD.efc";
    }
    // An ASSERT inside this void helper returns only from the helper. The calling test carries on,
    // but the failure is still recorded.
    static void WriteText(const fs::path& path, const std::string& text) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
        ASSERT_TRUE(WriteFileAtomically(path, {bytes, text.size()}));
    }
};

TEST_F(Dialogue, OpenCalibrateDeleteAndTheListLines) {
    ASSERT_TRUE(session.Open());
    ASSERT_EQ(session.pointLines().size(), 5u);
    EXPECT_EQ(session.pointLines()[0], " 100.0  4.000");
    // With five points, the order box starts at 3.
    EXPECT_EQ(session.highOrderBox, "3");  // five points: three terms
    EXPECT_TRUE(session.goodnessText().empty());
    EXPECT_TRUE(session.linearPlot);

    // Calibrate reads the order from the box, so the typed "2" becomes highOrder 2.0.
    session.highOrderBox = "2";
    ASSERT_TRUE(session.Calibrate());
    EXPECT_TRUE(session.calibrated());
    EXPECT_EQ(ws.spectrum.calibration.highOrder, 2.0f);
    EXPECT_EQ(session.pointLines()[0].substr(0, 13), " 100.0  4.000");
    // After calibration, each line gains fitted-value and deviation columns. Only the length is
    // compared against a sample layout, because the fitted numbers depend on the fit.
    EXPECT_EQ(session.pointLines()[0].size(), std::string(" 100.0  4.000  4.000   0.00").size());
    EXPECT_EQ(session.goodnessText().size(), 11u);
    EXPECT_EQ(session.goodnessText().find("nan"), std::string::npos);

    // The index is 0-based in energy order (100, 300, 600, 661.7, 1500), so 3 is the Cs-137 point,
    // whose peak is number 2.
    session.Select(3);  // the Cs-137 point: its peak becomes current
    EXPECT_EQ(ws.peaks.currentPeak, 2);
    // Deleting a point refits at once, so the spectrum's stored points drop to four without
    // another Calibrate.
    session.DeletePoint();
    EXPECT_EQ(session.pointLines().size(), 4u);
    EXPECT_EQ(ws.spectrum.efficiencyPoints.count, 4);  // refitted

    // A non-numeric order is refused with a message instead of being read.
    session.highOrderBox = "x";
    EXPECT_FALSE(session.Calibrate());
    EXPECT_TRUE(prompt.Saw("The Orders of Fit should be whole numbers"));
}

TEST_F(Dialogue, SwitchesRefuseEachOther) {
    ASSERT_TRUE(session.Open());
    // Turning on density calibration enables the weight box and lets all weights be viewed.
    session.ToggleDensityCalibrate();
    EXPECT_TRUE(session.densityCalibrate());
    EXPECT_TRUE(session.weightBoxEnabled());
    EXPECT_TRUE(session.ViewAllWeights());
    // The two options exclude each other in both directions. Whichever is on refuses the other and
    // leaves it off.
    session.SetInterpolated(true);
    EXPECT_TRUE(
        prompt.Saw("The Interpolated option cannot be used when the Density Calibrate is enabled"));
    EXPECT_FALSE(session.interpolated());

    // Once density is off again, viewing weights is refused with its own message.
    session.ToggleDensityCalibrate();
    EXPECT_FALSE(session.ViewAllWeights());
    EXPECT_TRUE(prompt.Saw("Density Calibrate is not enabled"));
    session.SetInterpolated(true);
    EXPECT_TRUE(session.interpolated());
    session.ToggleDensityCalibrate();
    EXPECT_TRUE(
        prompt.Saw("The Density Calibrate option cannot be used when the Interpolated "
                   "Efficiency option is enabled"));
    EXPECT_FALSE(session.densityCalibrate());
    EXPECT_EQ(
        session.statusText(),
        "After checking the Geometry number, select  'OK'  to complete the Calibration routine");
}

TEST_F(Dialogue, LinearEnergyPolynomialFitsWhatTheEvaluationUses) {
    ASSERT_TRUE(session.Open());
    ASSERT_TRUE(session.Calibrate());
    session.SetLinearEnergy(true);
    const DetectorCalibration& r = ws.spectrum.calibration;
    // Turning on linear energy copies the high order into linearPolyOrder. Turning it off resets
    // that order to 0.
    EXPECT_EQ(r.linearPolyOrder, static_cast<std::int16_t>(r.highOrder));
    EXPECT_EQ(r.highOrder, 3.0f);
    // Fitted and evaluated in the same form the curve follows the points; in
    // different forms it would miss them by orders of magnitude.
    const EfficiencyPoints& p = ws.spectrum.efficiencyPoints;
    for (int i = 0; i < p.count; ++i)
        EXPECT_NEAR(PolynomialEfficiency(ws, p.energy[i], r), p.efficiency[i],
                    0.3 * p.efficiency[i]);
    session.SetLinearEnergy(false);
    EXPECT_EQ(ws.spectrum.calibration.linearPolyOrder, 0);
}

TEST_F(Dialogue, OkAndCancelFollowTheirRules) {
    ASSERT_TRUE(session.Open());
    // Not calibrated with points: asked; Cancel stays, No abandons.
    prompt.Queue(kAnswerCancel);
    session.Cancel();
    EXPECT_TRUE(prompt.Saw("Do you want to perform the Calibration ?"));
    EXPECT_FALSE(session.closed());
    prompt.Queue(kAnswerNo);
    session.Ok();
    EXPECT_TRUE(session.closed());
    EXPECT_EQ(session.statusText(), "Efficiency Calibration was abandoned");

    // A changed box: its geometry taken, recalibrated, the dialogue stays.
    EfficiencyCalibrationSession again{ws};
    ASSERT_TRUE(again.Open());
    // A changed geometry box makes Ok take the geometry and recalibrate, and the dialogue stays
    // open. The next Ok refuses geometry 0.
    again.geometryBox = "0";
    again.Ok();
    EXPECT_FALSE(again.closed());
    EXPECT_TRUE(again.calibrated());
    EXPECT_EQ(ws.spectrum.info.GeomNum, 0);
    again.Ok();
    EXPECT_TRUE(prompt.Saw("There is currently no Geometry number set"));
    EXPECT_FALSE(again.closed());

    // This Ok only takes the new geometry and stays open. The following Ok asks about saving the
    // detector file and then closes.
    again.geometryBox = "2";
    again.Ok();
    prompt.Clear();
    prompt.Queue(kAnswerNo);  // not saved to a detector file
    again.Ok();
    EXPECT_TRUE(prompt.Saw("Save changes to a Detector file ?"));
    EXPECT_TRUE(again.closed());
    EXPECT_EQ(again.statusText(), "Efficiency Calibration completed");
    // Both files are expected even after No to the detector-file question. The name pairs detector
    // 1 with geometry 2.
    EXPECT_TRUE(fs::exists(dir / "Det_01_002.txt"));
    EXPECT_TRUE(fs::exists(dir / "STD.edf"));
}

TEST_F(Dialogue, MergeAsksOnceAndRefits) {
    ASSERT_TRUE(session.Open());
    WriteText(dir / "OTHER.edf",
              "EFF  600.3  1.20000e-02  2.00000e-02\r\nEFF  661.9  1.10000e-02  2.00000e-02\r\n"
              "EFF 2000.0  5.00000e-03  2.00000e-02\r\n");
    files.open = dir / "OTHER.edf";
    // One Yes is queued. The question must be asked exactly once even though three points are
    // merged.
    prompt.Queue(kAnswerYes);
    session.MergeCalibration();
    int asked = 0;
    for (const auto& p : prompt.prompts())
        asked += p.text == "Do you want to combine Efficiency values ?";
    EXPECT_EQ(asked, 1);
    // Five points plus three give six lines, so two merged values joined existing ones. The 600.3
    // and 661.9 keV points lie within a keV of the 600.0 and 661.7 points.
    EXPECT_EQ(session.pointLines().size(), 6u);
    EXPECT_TRUE(session.calibrated());
}

TEST(SourceEditing, ChecksGiveTheirMessages) {
    SourceLine line = NewSourceLine();
    EXPECT_EQ(line.referenceTime, "12:00");
    // Checks run in a fixed order: energy, value, type, then units. Each step repairs one field so
    // that the next check becomes the first to fail.
    line.value = 1.0f;
    EXPECT_EQ(CheckSourceLine(line), "The Energy should be greater than 0");
    line.energy = 661.7f;
    line.value = 0.0f;
    EXPECT_EQ(CheckSourceLine(line), "The Activity should be greater than 0");
    line.value = 1.0f;
    line.type = "X";
    EXPECT_EQ(CheckSourceLine(line),
              "A for Activity, G for GPS, or E for an Efficiency value should be used");
    line.type = "ACT";
    line.units = "Ci";
    EXPECT_EQ(CheckSourceLine(line),
              "The Activity units should be B,K,M or U for Bq,KBq,MBq or uCi");
    line.units = "uCi";
    EXPECT_EQ(CheckSourceLine(line), std::nullopt);

    // This name has 17 characters and fails on length before its extension is examined.
    // "BKGD0001.BKG" has exactly 12 characters and passes.
    EXPECT_EQ(CheckBackgroundFileName("BACKGROUND001.bkg"),
              "The Background filename name should be 12 or less characters");
    EXPECT_EQ(CheckBackgroundFileName("BKG.dat"),
              "The Background filename extension:- BKG should be used");
    EXPECT_EQ(CheckBackgroundFileName("../a.bkg"),
              "The Background filename should be a plain file name");
    EXPECT_EQ(CheckBackgroundFileName("BKGD0001.BKG"), std::nullopt);
    EXPECT_EQ(CheckStandardWeightUnits("lb"), "The Standard Weight should be in Gram or Kg.");
    // "KG" in capitals is accepted, so the unit check ignores case at least here.
    EXPECT_EQ(CheckStandardWeightUnits("KG"), std::nullopt);
}

TEST_F(Dialogue, EditedSourceIsSavedAfterItsQuestions) {
    EfficiencyCalibrationJob job;
    job.source.title = "Edited";
    job.source.lines = {Line("ACT", 661.7f, "Cs-137", 5.0f)};
    files.save = dir / "STD.efc";
    // Yes to updating and No to overwriting the existing file gives 0, and nothing is written.
    prompt.Queue(kAnswerYes);  // update the data file
    prompt.Queue(kAnswerNo);   // not over the existing one
    EXPECT_EQ(SaveEditedSource(ws, job), 0);
    EXPECT_TRUE(prompt.Saw("Update Source data file STD.efc ?"));
    prompt.Queue(kAnswerYes);
    prompt.Queue(kAnswerYes);
    EXPECT_EQ(SaveEditedSource(ws, job), 1);
    const auto bytes = ReadWholeFile(dir / "STD.efc");
    ASSERT_TRUE(bytes);
    // The title is written first, ended by CR LF.
    EXPECT_EQ(std::string(bytes->begin(), bytes->begin() + 8), "Edited\r\n");
    EXPECT_EQ(SourceListLine(job.source.lines[0]),
              " ACT   661.7  Cs-137     5.0000   1.00   Bq     1-Jan-24 12:00    N");
}

}  // namespace
}  // namespace corvalites
