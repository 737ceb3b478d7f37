/*
 * Tests the density correction, which interpolates efficiency between standards of different
 * weight stored as geometry records in the detector's .EFF file. The tests cover reading and
 * updating that file, deciding whether the correction is in force, deleting a weight, and building
 * the density report and its view. FlatRecord builds records with a constant efficiency curve, so
 * each expected number follows from the standards' weights and efficiencies alone. DensitySetup
 * gives a native 200 g spectrum on detector 2, geometry 3, whose own curve gives 5 %. A test
 * writes DET_02.EFF and then checks what EfficiencyAt, CheckDensityCorrection, UpdateDensityFile
 * and the report produce from it.
 */
#include "calibration/density_correction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "calibration/calibration_file.h"
#include "calibration/current_calibration.h"
#include "calibration/density_report.h"
#include "calibration_fixture.h"
#include "platform/file_io.h"

namespace corvalites {
namespace {

using testing::RecordOf;

// A geometry record whose efficiency is the same at every energy, with a
// relative uncertainty of sqrt(variance).
DetectorCalibration FlatRecord(int geometry, float weight, float efficiency,
                               double variance = 4e-4) {
    // highCoeff[0] holds the natural log of the efficiency and highOrder is 1; the tests expect
    // EfficiencyAt to give back that efficiency, for example 0.05 for log(0.05).
    DetectorCalibration c;
    c.highOrder = 1.0f;
    c.highCoeff[0] = std::log(efficiency);
    // The default of 4e-4 gives a relative uncertainty of sqrt(4e-4) = 0.02, the 2 % seen in the
    // interpolation and report checks.
    c.highVariance[0] = variance;
    c.efficiencyDate = {5, 4, 2023};
    c.geometryDescription.set("Beaker " + std::to_string(geometry));
    c.geometryNumber = static_cast<std::int16_t>(geometry);
    // The test with densityCalibrate set to 0 shows that the spectrum's own record must carry this
    // flag for the correction to be in force.
    c.densityCalibrate = 1;
    c.standardWeight = weight;
    c.standardWeightUnits.setUnterminated("gram");
    return c;
}

std::vector<std::uint8_t> DensityImage(const std::vector<DetectorCalibration>& records,
                                       int size = kNewDensityFileRecords) {
    // Slots past the given records stay zero, and a zeroed record has geometry 0, which ends the
    // list ReadDensityRecords returns.
    std::vector<std::uint8_t> image(static_cast<std::size_t>(size) * kCalibrationRecordSize, 0);
    for (std::size_t k = 0; k < records.size(); ++k) {
        const auto bytes = EncodeCalibration(records[k]);
        std::copy(bytes.begin(), bytes.end(), image.begin() + k * kCalibrationRecordSize);
    }
    return image;
}

DetectorCalibration Deleted(DetectorCalibration c) {
    // ReadDensityRecords skips records marked this way and keeps reading past them.
    c.geometryNumber = kDensityDeleted;
    return c;
}

// A native spectrum of detector 2, geometry 3, a 200 g sample, density
// correction on; its own record is density calibrated at 100 g, efficiency 5 %.
struct DensitySetup {
    // Kept apart from DensityTest so the table-driven test below can build a fresh setup for each
    // case.
    DensitySetup() {
        s.format = kFormatNative;
        s.info.DetNum = 2;
        s.info.GeomNum = 3;
        s.info.SampleWht = 200.0f;
        s.info.WeightUnits.setUnterminated("gram");
        s.calibration = FlatRecord(3, 100.0f, 0.05f);
        f.ws.params.DensityCorr = 1;
    }
    void WriteDensityFile(const std::vector<DetectorCalibration>& records) {
        f.WriteFile("DET_02.EFF", DensityImage(records));
    }
    testing::CalibrationFixture f;
    SpectrumRecord& s = f.ws.spectrum;
};

struct DensityTest : ::testing::Test, DensitySetup {};

TEST(DensityInterpolation, ByWeightBetweenAndBeyondTheStandards) {
    // Each entry holds weight, efficiency and uncertainty, with standards at 100 and 300 g.
    const std::vector<DensityEntry> table = {{100.0f, 0.02f, 0.01f}, {300.0f, 0.01f, 0.03f}};
    struct Case {
        float weight, efficiency, uncertainty;
    };
    const Case cases[] = {
        {100.0f, 0.02f, 0.01f},   // at a node: that standard's values
        {300.0f, 0.01f, 0.03f},   // the heaviest, exactly
        {200.0f, 0.015f, 0.03f},  // between: linear, the heavier one's uncertainty
        {900.0f, 0.01f, 0.03f},   // heavier than every standard: no extrapolation
        {10.0f, 0.02f, 0.01f},    // lighter than every standard
        {NAN, 0.02f, 0.01f},      // a weight that is no number never gives one
    };
    for (const Case& c : cases) {
        // u starts at -1 so that a call which never writes it fails the check.
        float u = -1.0f;
        EXPECT_FLOAT_EQ(InterpolateDensity(table, c.weight, &u), c.efficiency) << c.weight;
        EXPECT_FLOAT_EQ(u, c.uncertainty) << c.weight;
    }
    float u = -1.0f;
    // A single standard cannot be interpolated: both the result and the uncertainty are 0.
    EXPECT_EQ(InterpolateDensity({table[0]}, 100.0f, &u), 0.0f);
    EXPECT_EQ(u, 0.0f);
}

// Deleted records are skipped and the list goes on after them; it ends at the
// first record of geometry 0; other geometries are not read.
TEST_F(DensityTest, FileRecordsOfTheGeometryUpToTheEnd) {
    // Traced: 100 g is kept, the deleted 150 g skipped, geometry 2 skipped and 300 g kept; the
    // empty record then stops the read, so the 500 g record after it is never returned.
    WriteDensityFile({FlatRecord(3, 100.0f, 0.02f), Deleted(FlatRecord(3, 150.0f, 0.5f)),
                      FlatRecord(2, 150.0f, 0.5f), FlatRecord(3, 300.0f, 0.01f),
                      DetectorCalibration{}, FlatRecord(3, 500.0f, 0.5f)});
    const auto records = ReadDensityRecords(f.ws, 3);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].standardWeight, 100.0f);
    EXPECT_EQ(records[1].standardWeight, 300.0f);
}

// Weights stored out of order, the sample weighed in kg.
TEST_F(DensityTest, CorrectedEfficiencyInterpolatesTheSampleWeight) {
    WriteDensityFile({FlatRecord(3, 300.0f, 0.01f), FlatRecord(3, 100.0f, 0.02f)});
    // 0.25 kg is 250 g, three quarters of the way from 100 to 300 g, so the expected value is 0.02
    // - 0.75 × 0.01 = 0.0125, with the 300 g standard's 2 % uncertainty.
    s.info.SampleWht = 0.25f;
    s.info.WeightUnits.setUnterminated("kg");
    float u = 0.0f;
    EXPECT_NEAR(DensityCorrectedEfficiency(f.ws, 661.7f, &u), 0.0125f, 1e-6);
    EXPECT_NEAR(u, 0.02f, 1e-6);
    std::filesystem::remove(f.Path("DET_02.EFF"));
    // Without the file there are no standards and the result is 0.
    EXPECT_EQ(DensityCorrectedEfficiency(f.ws, 661.7f, &u), 0.0f);
}

// In force, EfficiencyAt takes the interpolated efficiency in place of the
// record's own curve.
TEST_F(DensityTest, InForceTheEfficiencyFollowsTheSampleWeight) {
    WriteDensityFile({FlatRecord(3, 100.0f, 0.02f), FlatRecord(3, 300.0f, 0.01f)});
    float u = 0.0f;
    // Until CheckDensityCorrection has succeeded, the spectrum's own 5 % is returned even though
    // the file holds two standards.
    EXPECT_NEAR(EfficiencyAt(f.ws, 661.7f, &u), 0.05f, 1e-6);

    ASSERT_TRUE(CheckDensityCorrection(f.ws, false));
    EXPECT_TRUE(f.prompt.prompts().empty());
    // The 200 g sample sits midway between 100 and 300 g, giving 0.015.
    EXPECT_NEAR(EfficiencyAt(f.ws, 661.7f, &u), 0.015f, 1e-6);
    EXPECT_NEAR(u, 0.02f, 1e-6);
    // An empty string means nothing is missing.
    EXPECT_EQ(MissingDensityCorrection(f.ws), "");

    // Another geometry loaded since: the standards read were not its own.
    s.info.GeomNum = 4;
    // A null uncertainty pointer is accepted.
    EXPECT_NEAR(EfficiencyAt(f.ws, 661.7f, nullptr), 0.05f, 1e-6);
    s.info.GeomNum = 3;

    // Switched off in the parameters, the record's own curve is back.
    f.ws.params.DensityCorr = 0;
    EXPECT_NEAR(EfficiencyAt(f.ws, 661.7f, nullptr), 0.05f, 1e-6);
}

TEST_F(DensityTest, NotInForceSaysWhy) {
    struct Case {
        const char* name;
        std::function<void(DensitySetup&)> setUp;
        const char* told;    // nullptr: nothing told
        const char* reason;  // part of MissingDensityCorrection
    };
    // In every case the correction stays off; told is the prompt expected when not quiet, and
    // reason is a substring of MissingDensityCorrection.
    const Case cases[] = {
        {"one weight", [](DensitySetup& t) { t.WriteDensityFile({FlatRecord(3, 100.0f, 0.02f)}); },
         "There are not yet two Weights Calibrated on Detector 2 for Geometry 3",
         "There are not yet two Weights Calibrated on Detector 2 for Geometry 3"},
        {"no file", [](DensitySetup&) {},
         "There are not yet two Weights Calibrated on Detector 2 for Geometry 3", "two Weights"},
        {"uncertain", [](DensitySetup& t) {
             // A variance of 0.36 is a relative uncertainty of 0.6, or 60 %, which the check
             // rejects and answers with a request to check the sample weight.
             t.WriteDensityFile({FlatRecord(3, 100.0f, 0.02f, 0.36), FlatRecord(3, 300.0f, 0.01f, 0.36)});
         },
         "Check the Sample Weight entered", "uncertainty was high"},
        {"geometry not density calibrated", [](DensitySetup& t) {
             t.WriteDensityFile({FlatRecord(3, 100.0f, 0.02f), FlatRecord(3, 300.0f, 0.01f)});
             t.s.calibration.densityCalibrate = 0;
         },
         nullptr, "Density Calibration has not been performed on Detector 2 for Geometry 3"},
        {"foreign spectrum on its own calibration", [](DensitySetup& t) {
             t.WriteDensityFile({FlatRecord(3, 100.0f, 0.02f), FlatRecord(3, 300.0f, 0.01f)});
             // A CHN-format spectrum is refused even though the file holds two standards.
             t.s.format = kFormatChn;
         },
         nullptr, "native spectrum"},
    };
    for (const Case& c : cases) {
        // A fresh setup per case, so one case's file and prompts do not carry into the next.
        DensitySetup t;
        c.setUp(t);
        EXPECT_FALSE(CheckDensityCorrection(t.f.ws, false)) << c.name;
        // Whatever the reason, EfficiencyAt falls back to the record's own 5 %.
        EXPECT_NEAR(EfficiencyAt(t.f.ws, 661.7f, nullptr), 0.05f, 1e-6) << c.name;
        EXPECT_NE(MissingDensityCorrection(t.f.ws).find(c.reason), std::string::npos)
            << c.name << ": " << MissingDensityCorrection(t.f.ws);
        if (c.told) {
            EXPECT_TRUE(t.f.prompt.Saw(c.told)) << c.name;
        } else {
            EXPECT_TRUE(t.f.prompt.prompts().empty()) << c.name;
        }
        // Quiet, and in every automated run, nothing is asked.
        t.f.prompt.Clear();
        t.f.ws.run.automated = true;
        EXPECT_FALSE(CheckDensityCorrection(t.f.ws, false));
        EXPECT_TRUE(t.f.prompt.prompts().empty()) << c.name;
    }
}

TEST_F(DensityTest, UpdateFillsFreeSlotsAndAsksBeforeReplacingAWeight) {
    // With no file yet, the update creates one of 25600 bytes, 50 records, and puts the record in
    // slot 0.
    ASSERT_EQ(UpdateDensityFile(f.ws), 1);
    auto file = f.File("DET_02.EFF");
    ASSERT_EQ(file.size(), 25600u);
    EXPECT_EQ(RecordOf(file, 0), s.calibration);

    s.calibration = FlatRecord(3, 300.0f, 0.01f);
    // A new weight for the same geometry goes into the next free slot, 1.
    ASSERT_EQ(UpdateDensityFile(f.ws), 1);
    EXPECT_EQ(RecordOf(f.File("DET_02.EFF"), 1).standardWeight, 300.0f);

    // The same geometry and weight again: No keeps the file as it was.
    const auto before = f.File("DET_02.EFF");
    // The same geometry at 300 g again, so a question comes before slot 1 is replaced.
    s.calibration = FlatRecord(3, 300.0f, 0.03f);
    f.prompt.Queue(kAnswerNo);
    EXPECT_EQ(UpdateDensityFile(f.ws), 0);
    EXPECT_TRUE(f.prompt.Saw("Update the Calibration for the Weight of 300.00 gram ?"));
    EXPECT_TRUE(f.prompt.Saw("This Geometry is already Calibrated at this Weight"));
    EXPECT_EQ(f.File("DET_02.EFF"), before);

    f.prompt.Queue(kAnswerYes);
    // Yes overwrites slot 1 in place; slot 2 stays empty, so no further record is used.
    ASSERT_EQ(UpdateDensityFile(f.ws), 1);
    file = f.File("DET_02.EFF");
    EXPECT_EQ(RecordOf(file, 1), s.calibration);
    EXPECT_EQ(RecordOf(file, 2).geometryNumber, 0);
}

TEST_F(DensityTest, UpdateAppendsToAFullFileAndRefusesACutRecord) {
    // A file of one record with no free slot.
    f.WriteFile("DET_02.EFF", DensityImage({FlatRecord(3, 100.0f, 0.02f)}, 1));
    ASSERT_EQ(UpdateDensityFile(f.ws), 1);  // same weight: asked, default Yes
    s.calibration = FlatRecord(3, 300.0f, 0.01f);
    // 1024 bytes: the new weight is added as a single record, growing the file from 1 to 2 records
    // rather than to 50.
    ASSERT_EQ(UpdateDensityFile(f.ws), 1);
    EXPECT_EQ(f.File("DET_02.EFF").size(), 1024u);
    EXPECT_EQ(ReadDensityRecords(f.ws, 3).size(), 2u);

    auto cut = DensityImage({FlatRecord(3, 100.0f, 0.02f)}, 1);
    // 700 bytes is not a whole number of 512-byte records, so the update refuses and leaves the
    // file as it was.
    cut.resize(700, 0);
    f.WriteFile("DET_02.EFF", cut);
    EXPECT_EQ(UpdateDensityFile(f.ws), 0);
    EXPECT_TRUE(f.prompt.Saw("Error Reading Density Correction data"));
    EXPECT_EQ(f.File("DET_02.EFF"), cut);
}

// The detector file save writes the density file of a density-calibrated
// geometry.
TEST_F(DensityTest, DetectorFileSaveUpdatesTheDensityFile) {
    s.info.DetectorFile = 2;
    NoteCalibrationChanged(f.ws, CalibrationBlock::Efficiency);
    // The spectrum's record has densityCalibrate set, so the detector file save also writes it
    // into DET_02.EFF.
    ASSERT_EQ(SaveDetectorCalibration(f.ws, false), 1);
    const auto records = ReadDensityRecords(f.ws, 3);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0], s.calibration);
}

TEST_F(DensityTest, DeleteMarksTheShownWeight) {
    WriteDensityFile({FlatRecord(3, 100.0f, 0.02f), FlatRecord(3, 123.456f, 0.015f),
                      FlatRecord(3, 300.0f, 0.01f)});
    EXPECT_EQ(DeleteDensityWeight(f.ws, 3, 1, "  (Gram)      at 661.7 keV."), 0);
    EXPECT_TRUE(f.prompt.Saw("Select the Calibration Weight to be deleted"));

    f.prompt.Queue(kAnswerYes);
    // The weight is read from the line text as 123.46 and matches the stored 123.456 shown to two
    // decimals; the record is marked deleted, not removed.
    ASSERT_EQ(DeleteDensityWeight(f.ws, 3, 3, " 123.46     1.5000 +/- 2.0 %"), 1);
    EXPECT_TRUE(f.prompt.Saw("Delete the Calibration for the Weight of 123.46 gram?"));
    const auto file = f.File("DET_02.EFF");
    EXPECT_EQ(RecordOf(file, 1).geometryNumber, kDensityDeleted);
    const auto records = ReadDensityRecords(f.ws, 3);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].standardWeight, 300.0f);

    f.prompt.Queue(kAnswerYes);
    // Once marked, the weight is no longer found, so a second delete fails and the file is
    // unchanged.
    EXPECT_EQ(DeleteDensityWeight(f.ws, 3, 3, " 123.46     1.5000 +/- 2.0 %"), 0);
    EXPECT_TRUE(f.prompt.Saw("Could not delete the Calibration Weight of 123.46"));
    EXPECT_EQ(f.File("DET_02.EFF"), file);
}

TEST_F(DensityTest, ReportListsTheWeightsAndTheSample) {
    WriteDensityFile({FlatRecord(3, 300.0f, 0.01f), FlatRecord(3, 100.0f, 0.02f)});
    f.ws.fixedNow = 1700000000;  // 14-Nov-2023 22:13 UTC
    // An efficiency calibration in progress at 50 g, total uncertainty 3 %.
    s.calibration = FlatRecord(3, 50.0f, 0.04f);
    s.calibration.totalUncertainty = 3.0f;
    const DensityReport report = WriteDensityReport(f.ws, 661.7f, 3, true);

    const std::vector<std::string> lines = {
        "  Weight      % Efficiency", "  (Gram)      at 661.7 keV.",
        "  50.00     4.0000 +/- 3.6 %", " 100.00     2.0000 +/- 2.0 %",
        " 300.00     1.0000 +/- 2.0 %"};
    // Lines are sorted by weight with the 50 g record first; its 3.6 % equals sqrt(3² + 2²), from
    // the 3 % total and the 2 % curve uncertainty.
    EXPECT_EQ(report.listLines, lines);
    EXPECT_EQ(report.plotTitle, "Plot of Efficiency at  661.7 keV. versus weight");
    ASSERT_TRUE(report.sample);
    // The sample line is the in-force interpolation at 200 g, 1.5 %.
    EXPECT_NEAR(report.sample->efficiency, 0.015f, 1e-6);

    // The file written has CRLF line ends and equals report.text.
    const auto bytes = f.File("DenCorr.txt");
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text, report.text);
    EXPECT_NE(text.find("        Density Correction Report for Detector 2, Geometry 3 at 661.7 "
                        "keV.\r\n        Geometry Description: - Beaker 3\r\n\r\n  Weight"),
              std::string::npos);
    EXPECT_NE(text.find("\r\n  This Sample:-\r\n 200.00     1.5000 +/- 2.0 %\r\n"),
              std::string::npos);

    // Not calibrating, only the file's weights; one weight has no sample line.
    WriteDensityFile({FlatRecord(3, 100.0f, 0.02f)});
    const DensityReport one = BuildDensityReport(f.ws, 661.7f, 3, false);
    // Three lines: the two headers and the single weight.
    EXPECT_EQ(one.listLines.size(), 3u);
    EXPECT_FALSE(one.sample);
    EXPECT_EQ(one.plotTitle, "");
}

TEST_F(DensityTest, ViewDeletesTheSelectedWeightAndListsGeometries) {
    WriteDensityFile({FlatRecord(3, 100.0f, 0.02f), FlatRecord(5, 100.0f, 0.02f),
                      FlatRecord(3, 300.0f, 0.01f)});
    s.info.NumChannels = 4096;
    // The view takes its geometry, 3, from the spectrum.
    DensityCalibrationsView view(f.ws, false);
    EXPECT_EQ(view.geometry(), 3);
    // Distinct geometries in the file, in ascending order, each listed once even though geometry 3
    // has two records.
    EXPECT_EQ(DensityGeometries(f.ws), (std::vector<int>{3, 5}));
    // Text that is not a number is refused.
    EXPECT_FALSE(view.TypeEnergy("abc"));
    ASSERT_TRUE(view.TypeEnergy("1332.5"));
    EXPECT_EQ(view.report().listLines[1], "  (Gram)      at 1332.5 keV.");
    f.prompt.Queue(kAnswerYes);
    // The lines are two headers, 100 g at 2 and 300 g at 3; after the delete one weight remains
    // and DenCorr.txt is written.
    ASSERT_EQ(view.DeleteWeight(3), 1);  // 300 g
    EXPECT_EQ(view.report().listLines.size(), 3u);
    EXPECT_TRUE(FileExists(f.Path("DenCorr.txt")));
}

}  // namespace
}  // namespace corvalites
