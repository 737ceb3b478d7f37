// Ortec SPC: record pointers, the sample record, calibration records,
// efficiency pairs grouping and the geometry correction factors.

#include "image_builders.h"
#include "platform/file_io.h"
#include "reader_fixture.h"
#include "spectrum/readers/readers.h"
#include "spectrum/spectrum_file.h"

namespace corvalites {
namespace {

using testing::PatternCount;
using testing::SpcImage;
using testing::SpcOptions;

// The SPC tests need nothing beyond the reader fixture.
struct Spc : testing::ReaderTest {};

// The default SPC image has 1024 channels and reaches each record through the pointer that names
// it.
TEST_F(Spc, ReadsRecordsThroughTheirPointers) {
    ASSERT_EQ(Read(kFormatOrtecSpc, SpcImage()), 1024);
    EXPECT_EQ(info().DetNum, 4);
    EXPECT_EQ(info().TrueTime, 1210.5f);
    EXPECT_EQ(info().LiveTime, 1200.0f);
    EXPECT_EQ(info().CollectDate, (DateStamp{12, 3, 2024}));
    EXPECT_EQ(info().CollectTime, (TimeStamp{10, 30}));
    EXPECT_EQ(info().Title.str(), "Water sample");
    EXPECT_EQ(info().User.str(), "J. Doe");
    EXPECT_EQ(detectorDescription(), "GEM-40 coaxial");
    EXPECT_EQ(counts()[999], PatternCount(999));
    // The analysis record: size over the unit divisor, units, sample date.
    EXPECT_FLOAT_EQ(info().SampleSize, 2.5f);
    EXPECT_EQ(info().QuantityUnits.str(), "Litre");
    // The size units come out as one space, not as an empty text.
    EXPECT_EQ(info().SizeUnits.str(), " ");
    EXPECT_EQ(info().SampleDate, (DateStamp{1, 3, 2024}));
    EXPECT_EQ(info().SampleTime, (TimeStamp{9, 15}));
    // Calibration record, dated by the calibration dates record.
    EXPECT_EQ(cal().energyTerms, 3.0f);
    EXPECT_EQ(cal().energyCoeff, (std::array<float, 3>{0.2f, 0.25f, 2e-8f}));
    EXPECT_EQ(cal().energyDate, (DateStamp{20, 2, 2024}));
    EXPECT_EQ(cal().energyTime, (TimeStamp{8, 0}));
    EXPECT_EQ(cal().widthType, 3.0f);
    // The 0.25 in the expected value is the same as the energyCoeff[1] checked above, and 2.355 is
    // the usual ratio of a Gaussian's full width at half maximum to its standard deviation.
    EXPECT_FLOAT_EQ(cal().widthCoeff[1], 0.001f / 0.25f / 2.355f);
    EXPECT_EQ(cal().crossoverEnergy, 200.0f);
    EXPECT_EQ(cal().lowCoeff[0], -4.0f);
    EXPECT_EQ(cal().highCoeff[0], -5.0f);
    EXPECT_EQ(cal().totalUncertainty, 3.5f);
    // A complete image raises no warning at all.
    EXPECT_TRUE(NothingTold());
}

// With float counts the image keeps half counts: channel 5 reads its pattern value plus 0.5.
TEST_F(Spc, FloatCountsKeepFractions) {
    SpcOptions o;
    o.floats = true;
    ASSERT_EQ(Read(kFormatOrtecSpc, SpcImage(o)), 1024);
    EXPECT_EQ(counts()[5], PatternCount(5) + 0.5);
}

// The default image gives pairs that fold into two points, at 121.7 and 344.3 keV, each carrying
// its averaged efficiency and no uncertainty.
TEST_F(Spc, EfficiencyPairsWithin1KevAreAveraged) {
    ASSERT_EQ(Read(kFormatOrtecSpc, SpcImage()), 1024);
    const auto& p = points();
    ASSERT_EQ(p.count, 2);
    EXPECT_FLOAT_EQ(p.energy[0], 121.7f);
    EXPECT_FLOAT_EQ(p.efficiency[0], 0.15f);
    EXPECT_FLOAT_EQ(p.energy[1], 344.3f);
    EXPECT_FLOAT_EQ(p.efficiency[1], 0.05f);
    EXPECT_EQ(p.uncertainty[0], 0.0f);

    // Exactly 1.0 keV apart is not "within": a new point.
    SpcOptions o;
    o.pairs = {{100.0f, 0.1f}, {101.0f, 0.2f}};
    ASSERT_EQ(Read(kFormatOrtecSpc, SpcImage(o)), 1024);
    EXPECT_EQ(points().count, 2);

    // At most 39 points; further distinct energies are dropped.
    o.pairs.clear();
    // 45 energies from 100 to 540 keV, 10 keV apart, are all distinct, so the point limit alone
    // decides the count.
    for (int i = 0; i < 45; ++i) o.pairs.emplace_back(100.0f + 10.0f * i, 0.01f);
    ASSERT_EQ(Read(kFormatOrtecSpc, SpcImage(o)), 1024);
    EXPECT_EQ(points().count, 39);

    ASSERT_EQ(Read(kFormatOrtecSpc, SpcImage(), 1), 1024);  // a detector file: none taken
    EXPECT_EQ(points().count, 0);
}

TEST_F(Spc, GeometryCorrectionFromRecordsOrFile) {
    SpcOptions o;
    o.geometryRecords = true;
    ASSERT_EQ(Read(kFormatOrtecSpc, SpcImage(o)), 1024);
    // geometryCorrection is only filled when the image carries the factors record; the table then
    // has three rows.
    ASSERT_TRUE(read.geometryCorrection);
    const auto& table = *read.geometryCorrection;
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[2].energy, 300.0f);
    EXPECT_FLOAT_EQ(table[1].factor, 1.1f);
    EXPECT_EQ(cal().geometryDescription.str(), "Petri dish on endcap");
    // When the table comes from the records, no file name is reported.
    EXPECT_FALSE(read.geometryCorrectionFile);

    // Without the factors record the table is in the file the record names.
    o.geometryRecords = false;
    o.geometryFile = "geom1.txt";
    ASSERT_EQ(Read(kFormatOrtecSpc, SpcImage(o)), 1024);
    EXPECT_FALSE(read.geometryCorrection);
    EXPECT_EQ(read.geometryCorrectionFile, "geom1.txt");
    ASSERT_EQ(Read(kFormatOrtecSpc, SpcImage(o), 1), 1024);  // a detector file: none taken
    EXPECT_FALSE(read.geometryCorrectionFile);

    const std::string text =
        "Geometry factors\r\nE  x  y  f\r\n 59.5  0 0 1.20\r\nshort\r\n661.7 0 0 1.05\r\n";
    const auto fromText =
        ReadGeometryCorrectionText(std::vector<std::uint8_t>(text.begin(), text.end()));
    ASSERT_EQ(fromText.size(), 2u);
    EXPECT_FLOAT_EQ(fromText[1].energy, 661.7f);
    EXPECT_FLOAT_EQ(fromText[0].factor, 1.2f);
}

// Opening takes the table into the workspace, or reads the file an SPC file
// names from CalibrationDir; a correction file chosen in the parameters keeps
// its table.
TEST_F(Spc, OpeningTakesTheCorrectionTableUnlessAFileIsChosen) {
    ws.spectrum.format = kFormatOrtecSpc;
    SpcOptions o;
    o.geometryRecords = true;
    testing::WriteBytes(dir / "records.spc", SpcImage(o));
    // ReadSpectrumFile returns 1 on success and copies the records' table into the workspace.
    ASSERT_EQ(ReadSpectrumFile(ws, dir / "records.spc"), 1);
    ASSERT_EQ(ws.geometryCorrection.count, 3);
    EXPECT_EQ(ws.geometryCorrection.energy[2], 300.0f);
    EXPECT_FLOAT_EQ(ws.geometryCorrection.factor[1], 1.1f);

    // A geomCorrMarker of -1 stands for a correction file chosen in the parameters; the preset
    // count of 1 must then survive the read. The marker is set back to 0 so the later reads take
    // tables again.
    ws.geometryCorrection.count = 1;
    ws.params.geomCorrMarker = -1;
    ASSERT_EQ(ReadSpectrumFile(ws, dir / "records.spc"), 1);
    EXPECT_EQ(ws.geometryCorrection.count, 1);
    ws.params.geomCorrMarker = 0;

    o.geometryRecords = false;
    o.geometryFile = "geom1.txt";
    testing::WriteBytes(dir / "named.spc", SpcImage(o));
    const std::string text =
        "Geometry factors\r\nE  x  y  f\r\n 59.5  0 0 1.20\r\n661.7 0 0 1.05\r\n";
    // The named file is written beside the SPC files, in the test directory.
    testing::WriteBytes(dir / "geom1.txt", {text.begin(), text.end()});
    ASSERT_EQ(ReadSpectrumFile(ws, dir / "named.spc"), 1);
    ASSERT_EQ(ws.geometryCorrection.count, 2);
    EXPECT_FLOAT_EQ(ws.geometryCorrection.energy[1], 661.7f);
    EXPECT_FLOAT_EQ(ws.geometryCorrection.factor[0], 1.2f);

    o.geometryFile = "../escape.txt";  // names from files never leave the directory
    testing::WriteBytes(dir / "escape.spc", SpcImage(o));
    ASSERT_EQ(ReadSpectrumFile(ws, dir / "escape.spc"), 1);
    // The read still succeeds; only a warning naming the file is shown.
    EXPECT_TRUE(prompt.Saw("Warning, could not open Geometry Correction file:- ../escape.txt"));
}

using SpcRealData = Spc;

TEST_F(SpcRealData, FileCarriesSampleAndCalibrationRecords) {
    std::filesystem::path path;
    ASSERT_TRUE(testing::FindTestData("formats/spc/8H4275_float.Spc", &path));
    ASSERT_EQ(Read(kFormatOrtecSpc, *ReadWholeFile(path)), 8192);
    EXPECT_EQ(info().DetNum, 1);
    // The quantity units keep their trailing spaces.
    EXPECT_EQ(info().QuantityUnits.str(), "Bq.  ");
    EXPECT_EQ(info().SampleSize, 1.0f);
    EXPECT_EQ(info().SampleDate, (DateStamp{1, 5, 1981}));
    EXPECT_EQ(info().SampleTime, (TimeStamp{12, 0}));
    EXPECT_EQ(cal().energyDate, (DateStamp{20, 3, 1987}));
    EXPECT_EQ(cal().energyTime, (TimeStamp{15, 1}));
    EXPECT_EQ(points().count, 17);
    EXPECT_NEAR(points().energy[0], 86.54, 0.01);
    EXPECT_EQ(detectorDescription().substr(0, 19), "EG&G ORTEC GEM PLUS");
}

}  // namespace
}  // namespace corvalites
