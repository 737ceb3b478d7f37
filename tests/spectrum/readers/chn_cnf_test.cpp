// Ortec CHN and Canberra Genie CNF: the formats told in full, on images
// written from their layouts and on sample files of the test data.

#include <cmath>

#include "image_builders.h"
#include "platform/file_io.h"
#include "reader_fixture.h"
#include "spectrum/spectrum_file.h"

namespace corvalites {
namespace {

using testing::ChnImage;
using testing::CnfImage;
using testing::CnfOptions;
using testing::PatternCount;

// Checks the CHN and CNF readers by building byte images with the image builders, reading them
// through the ReaderTest fixture and comparing each header, count, calibration and text field with
// the value the builder wrote. Read takes a format, the bytes and an optional third argument,
// which the tests' own comments describe as a detector file being in use. It returns the channel
// count, or less than 1 when the file is refused. Told and NothingTold then check which messages
// the read produced. Sample files located with FindTestData exercise the same paths on real data.
// One test loads through ReadSpectrumFile to show the Add and Overlay load modes.
struct Chn : testing::ReaderTest {};

TEST_F(Chn, ReadsHeaderCountsCalibrationAndTexts) {
    // The builder stores 3650*50 and 3600*50 in the time fields, so the expected 3650 s and 3600 s
    // show that the reader divides the stored values by 50.
    ASSERT_EQ(Read(kFormatChn, ChnImage(1024)), 1024);
    EXPECT_EQ(info().NumChannels, 1024);
    EXPECT_EQ(info().DetNum, 7);
    EXPECT_EQ(info().AdcNum, 2);
    EXPECT_EQ(info().TrueTime, 3650.0f);
    EXPECT_EQ(info().LiveTime, 3600.0f);
    EXPECT_EQ(info().CollectDate, (DateStamp{12, 3, 2024}));
    EXPECT_EQ(info().SampleDate, (DateStamp{12, 3, 2024}));
    EXPECT_EQ(info().CollectTime, (TimeStamp{10, 30}));
    // Channel 1023 holds PatternCount(1023) = 100 + 1023 % 37 = 124. The slot one past the last
    // channel must still read 0, so nothing is placed beyond the data.
    EXPECT_EQ(counts()[1023], PatternCount(1023));
    EXPECT_EQ(counts()[1024], 0.0);
    EXPECT_EQ(cal().energyTerms, 3.0f);
    EXPECT_EQ(cal().energyCoeff, (std::array<float, 3>{1.5f, 0.5f, 1e-6f}));
    EXPECT_EQ(cal().energyDate, info().CollectDate);
    // FWHM in channels: f1 refers to energy through the gain, all to sigma.
    EXPECT_EQ(cal().widthType, 3.0f);
    // Worked: f0 = 2.0 gives 2.0 / 2.355 ≈ 0.849. f1 = 0.002 is divided by the gain 0.5 and then
    // by 2.355, giving ≈ 0.0017. f2 is divided by the gain squared, 0.25.
    EXPECT_FLOAT_EQ(cal().widthCoeff[0], 2.0f / 2.355f);
    EXPECT_FLOAT_EQ(cal().widthCoeff[1], 0.002f / 0.5f / 2.355f);
    EXPECT_FLOAT_EQ(cal().widthCoeff[2], 1e-7f / 0.25f / 2.355f);
    EXPECT_EQ(detectorDescription(), "HPGe 40% #3");
    // The image stores a 60-character title, and only 47 characters survive.
    EXPECT_EQ(info().Title.str(), std::string(47, 'S'));
    EXPECT_TRUE(NothingTold());
}

TEST_F(Chn, LinearTrailerAndPlaceholderWidth) {
    // Marker -101 gives a linear trailer, so only two energy terms are read; f0 alone decides the
    // width type.
    ASSERT_EQ(Read(kFormatChn, ChnImage(512, -101, 1.0f)), 512);
    EXPECT_EQ(cal().energyTerms, 2.0f);
    EXPECT_EQ(cal().widthType, 0.0f);  // f0 of exactly 1.0: no shape calibration
    // Any f0 other than 1.0, here 1.5, keeps a width calibration, but of type 2 rather than the
    // type 3 that the -102 trailer gives.
    ASSERT_EQ(Read(kFormatChn, ChnImage(512, -101, 1.5f)), 512);
    EXPECT_EQ(cal().widthType, 2.0f);
}

TEST_F(Chn, AFileWithoutTheCalibrationTrailerIsRefused) {
    // Marker 0 builds no trailer at all. The damaged image instead writes -103 where the marker
    // goes, at 32 + 4 * 512 = 2080. Both images are refused.
    EXPECT_LT(Read(kFormatChn, ChnImage(512, 0)), 1);
    auto damaged = ChnImage(512);
    ByteWriter(damaged).i16(32 + 4 * 512, -103);
    EXPECT_LT(Read(kFormatChn, damaged), 1);
    EXPECT_TRUE(Told("trailer"));
}

TEST_F(Chn, NotAChnFile) {
    auto bytes = ChnImage(512);
    // A valid image has -1 in its first 16-bit word; changing it to 1 makes the reader refuse the
    // file.
    ByteWriter(bytes).i16(0, 1);
    EXPECT_LT(Read(kFormatChn, bytes), 1);
    EXPECT_TRUE(Told("This is not a valid Spectrum File."));
}

// The gates every reader shares, shown on CHN.
TEST_F(Chn, CalibrationGatesFollowTheDetectorFileChoice) {
    // A third argument of 3 makes the reader drop both calibrations of the file, leaving
    // energyTerms and widthType at 0.
    ASSERT_EQ(Read(kFormatChn, ChnImage(512), 3), 512);  // a detector file is used
    EXPECT_EQ(cal().energyTerms, 0.0f);
    EXPECT_EQ(cal().widthType, 0.0f);
    // With this option the file's energy calibration comes through even while a detector file is
    // used, but its width calibration still does not.
    options.useSpectrumEnergyCalibration = true;
    ASSERT_EQ(Read(kFormatChn, ChnImage(512), 3), 512);
    EXPECT_EQ(cal().energyTerms, 3.0f);  // the energy calibration only
    EXPECT_EQ(cal().widthType, 0.0f);
}

using ChnRealData = Chn;

TEST_F(ChnRealData, IAEASpectrumWithCalibrationTrailer) {
    std::filesystem::path path, original;
    ASSERT_TRUE(testing::FindTestData("iaea1995/STRAIGHT_cal.CHN", &path));
    ASSERT_TRUE(testing::FindTestData("iaea1995/STRAIGHT.CHN", &original));
    // The calibrated sample gives width type 3, with coefficients scaled as in the built image:
    // each is divided by 2.355, f1 once by the gain and f2 twice.
    ASSERT_EQ(Read(kFormatChn, *ReadWholeFile(path)), 8192);
    const float gain = 0.39697862f;
    EXPECT_EQ(cal().widthType, 3.0f);
    EXPECT_NEAR(cal().widthCoeff[0], 2.161163f / 2.355f, 1e-5);
    EXPECT_NEAR(cal().widthCoeff[1], 5.785063e-04f / gain / 2.355f, 1e-9);
    EXPECT_NEAR(cal().widthCoeff[2], 4.266411e-09f / gain / gain / 2.355f, 1e-13);
    ASSERT_EQ(Read(kFormatChn, *ReadWholeFile(original)), 8192);
    EXPECT_EQ(cal().widthType, 0.0f);  // the placeholder f0 = 1.0
}

TEST_F(ChnRealData, OldOrtecFileCarriesDescriptions) {
    std::filesystem::path path;
    ASSERT_TRUE(testing::FindTestData("formats/chn/8H4275.Chn", &path));
    ASSERT_EQ(Read(kFormatChn, *ReadWholeFile(path)), 8192);
    EXPECT_EQ(detectorDescription(), "P-40WA 28% 1.85KEV @1332.5 2500V BIAS");
    EXPECT_EQ(info().Title.str(), "NBS SRM 4275-24 SN:1141 MIXED CLB SOURCE");
    EXPECT_EQ(cal().widthType, 2.0f);
    // ignoreHeader drops the title and the detector description but, as the last check shows,
    // keeps the collection date.
    options.ignoreHeader = true;
    ASSERT_EQ(Read(kFormatChn, *ReadWholeFile(path)), 8192);
    EXPECT_TRUE(info().Title.empty());
    EXPECT_FALSE(read.detectorDescription);
    EXPECT_EQ(info().CollectDate, (DateStamp{30, 5, 1985}));  // dates are not gated here
}

// Through the common frame: an Add sums two foreign files, an Overlay shows
// one without touching the current spectrum or what its file carried.
TEST_F(Chn, AddAndOverlayThroughTheFrame) {
    // Both files go into the fixture's temporary directory; ReadSpectrumFile returns 1 on success.
    testing::WriteBytes(dir / "a.chn", ChnImage(1024));
    testing::WriteBytes(dir / "b.cnf", CnfImage());
    ws.spectrum.format = kFormatChn;
    ASSERT_EQ(ReadSpectrumFile(ws, dir / "a.chn"), 1);
    // Add mode loads the same file again on top of the current spectrum, so counts double and live
    // times sum: 3600 + 3600 = 7200.
    ws.spectrum.loadMode = LoadMode::Add;
    ASSERT_EQ(ReadSpectrumFile(ws, dir / "a.chn"), 1);
    EXPECT_EQ(ws.spectrum.counts[1000], 2 * PatternCount(1000));
    EXPECT_EQ(ws.spectrum.info.LiveTime, 7200.0f);

    // Overlay mode reads the CNF into the overlay buffer only. The doubled counts, the CHN's
    // truncated title and its description in foreignDetectorDescription all stay as they were.
    ws.spectrum.loadMode = LoadMode::Overlay;
    ws.spectrum.format = kFormatGenieCnf;
    ASSERT_EQ(ReadSpectrumFile(ws, dir / "b.cnf"), 1);
    EXPECT_EQ(ws.spectrum.counts[1000], 2 * PatternCount(1000));
    EXPECT_EQ(ws.spectrum.overlay[1000], PatternCount(1000));
    EXPECT_EQ(ws.foreignDetectorDescription, "HPGe 40% #3");
    EXPECT_EQ(ws.spectrum.info.Title.str(), std::string(47, 'S'));
}

struct Cnf : testing::ReaderTest {};

TEST_F(Cnf, ReadsBlocksThroughTheDirectory) {
    // The built image puts acquisition data at 1024, sample data at 2048, efficiency at 3072 and
    // channels at 4096. The reader finds each block through the directory entries that start at
    // 112.
    ASSERT_EQ(Read(kFormatGenieCnf, CnfImage()), 1024);
    EXPECT_EQ(info().CollectDate, (DateStamp{12, 3, 2024}));
    EXPECT_EQ(info().CollectTime, (TimeStamp{10, 30}));
    EXPECT_FLOAT_EQ(info().TrueTime, 3650.0f);
    EXPECT_FLOAT_EQ(info().LiveTime, 3600.0f);
    // The detector number is taken from the digits of the detector name field.
    EXPECT_EQ(info().DetNum, 12);  // "DET12"
    EXPECT_EQ(detectorDescription(), "DET12");
    EXPECT_EQ(counts()[700], PatternCount(700));
    // Channels counted from 1 in the file: intercept a + b + c.
    EXPECT_EQ(cal().energyTerms, 3.0f);
    // With a = -1, b = 0.5 and c = 0, the intercept is -1 + 0.5 + 0 = -0.5, and the slope stays b
    // = 0.5.
    EXPECT_FLOAT_EQ(cal().energyCoeff[0], -0.5f);
    EXPECT_FLOAT_EQ(cal().energyCoeff[1], 0.5f);
    EXPECT_EQ(cal().energyDate, (DateStamp{1, 3, 2024}));
    // The width coefficients 0.8 and 0.03 pass through unchanged, with type -2.
    EXPECT_EQ(cal().widthType, -2.0f);
    EXPECT_FLOAT_EQ(cal().widthCoeff[0], 0.8f);
    EXPECT_FLOAT_EQ(cal().widthCoeff[1], 0.03f);
    EXPECT_EQ(cal().lowTailTerms, 2.0f);
    // The file stores 1.0, and 1.0 divided by the gain 0.5 gives 2.0.
    EXPECT_FLOAT_EQ(cal().lowTailCoeff[0], 2.0f);  // divided by the gain
    // Sample block.
    EXPECT_EQ(info().Title.str(), "Soil core 7");
    EXPECT_EQ(info().SamID.str(), "S-7");
    EXPECT_EQ(info().SamType.str(), "SOIL");
    EXPECT_FLOAT_EQ(info().SampleSize, 0.25f);
    // Both unit fields come from one 16-character text, "kilogram" padded with spaces.
    EXPECT_EQ(info().QuantityUnits.str(), "kilogram");
    EXPECT_EQ(info().SizeUnits.str(), "kilo");
    EXPECT_EQ(info().SampleDate, (DateStamp{8, 3, 2024}));
    EXPECT_EQ(info().SamLocat.str(), "Field 4");
    EXPECT_EQ(info().User.str(), "A. Analyst");
    EXPECT_EQ(cal().geometryDescription.str(), "MARINELLI");
    // Efficiency points, sorted, with relative uncertainties.
    ASSERT_EQ(points().count, 2);
    // The image lists 1332.5 before 122 and has an empty third entry. Only two points remain, and
    // 122 comes first.
    EXPECT_FLOAT_EQ(points().energy[0], 122.0f);
    // The stored uncertainty over the efficiency gives the relative value: 0.001 / 0.05 = 0.02.
    EXPECT_FLOAT_EQ(points().uncertainty[0], 0.02f);
    EXPECT_EQ(cal().efficiencyDate, (DateStamp{1, 3, 2024}));
    EXPECT_TRUE(NothingTold());
}

TEST_F(Cnf, EnergySlopeZeroWarnsAndKeepsNoCalibration) {
    CnfOptions o;
    // A zero slope b counts as no energy calibration found.
    o.b = 0.0f;
    ASSERT_EQ(Read(kFormatGenieCnf, CnfImage(o)), 1024);
    EXPECT_TRUE(Told("Warning, Energy Calibration not found"));
    EXPECT_EQ(cal().energyTerms, 0.0f);
    EXPECT_EQ(cal().widthType, 0.0f);  // a width in keV needs a gain
}

TEST_F(Cnf, MissingBlocksAndBadCounts) {
    CnfOptions o;
    o.efficiency = false;
    ASSERT_EQ(Read(kFormatGenieCnf, CnfImage(o)), 1024);
    EXPECT_TRUE(Told("Error finding Efficiency data"));      // a warning only
    EXPECT_EQ(Read(kFormatGenieCnf, CnfImage(o), 2), 1024);  // a detector file: not looked for
    EXPECT_TRUE(NothingTold());

    o.sample = false;
    // Without the sample block, even a read with a detector file fails; setting ignoreHeader then
    // lets the same image read.
    EXPECT_LT(Read(kFormatGenieCnf, CnfImage(o), 2), 1);
    EXPECT_TRUE(Told("Error finding Sample data"));
    options.ignoreHeader = true;
    EXPECT_EQ(Read(kFormatGenieCnf, CnfImage(o), 2), 1024);

    CnfOptions wide;
    // 65 blocks of 256 channels make 16640 channels, which the reader refuses and reports.
    wide.channelBlocks = 65;
    EXPECT_LT(Read(kFormatGenieCnf, CnfImage(wide)), 1);
    EXPECT_TRUE(Told("Number of channels is 16640"));

    auto bytes = CnfImage();
    bytes.resize(2000);  // the channel block is gone
    EXPECT_LT(Read(kFormatGenieCnf, bytes), 1);
    // A 100-byte image of zeros is refused, and the message reports the acquisition data as
    // missing.
    EXPECT_LT(Read(kFormatGenieCnf, testing::Bytes(100, 0)), 1);
    EXPECT_TRUE(Told("Error finding Acquisition data"));
}

using CnfRealData = Cnf;

TEST_F(CnfRealData, FileCarriesSampleAndEfficiencyData) {
    std::filesystem::path path;
    ASSERT_TRUE(testing::FindTestData("formats/cnf/LaBr.CNF", &path));
    // A real 1024-channel file; its efficiency points are checked at both ends of the 18.
    ASSERT_EQ(Read(kFormatGenieCnf, *ReadWholeFile(path)), 1024);
    EXPECT_EQ(info().Title.str(), "InSpector 1000 spectrum");
    EXPECT_EQ(info().User.str(), "Brice");
    EXPECT_EQ(detectorDescription(), "IN1K1937");
    EXPECT_EQ(cal().geometryDescription.str(), "2X2_UNSHIELDED");
    EXPECT_EQ(cal().widthType, -2.0f);
    EXPECT_FLOAT_EQ(cal().widthCoeff[0], -5.0f);
    EXPECT_FLOAT_EQ(cal().widthCoeff[1], 1.9f);
    ASSERT_EQ(points().count, 18);
    EXPECT_FLOAT_EQ(points().energy[0], 50.0f);
    EXPECT_NEAR(points().efficiency[0], 0.00113429, 1e-8);
    EXPECT_NEAR(points().uncertainty[0], 0.25, 1e-4);
    EXPECT_FLOAT_EQ(points().energy[17], 7000.0f);
}

}  // namespace
}  // namespace corvalites
