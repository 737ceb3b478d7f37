// The less used binary formats, each read from an image written from the
// layout its reader documents.

#include "minor_format_builders.h"
#include "reader_fixture.h"

namespace corvalites {
namespace {

using namespace testing;

struct MinorFormats : ReaderTest {
    // Each builder's image must yield the same shared values for this helper to pass:
    // kMinorChannels channels, live 600 s, true 610 s, a start of 12 March 2024 at 10:30, the
    // title "Minor format" and no message at all.
    void ExpectCommon(int format, const Bytes& image) {
        // An ASSERT failing here returns only from this helper, so the calling test goes on with
        // its own checks after the failure is recorded.
        ASSERT_EQ(Read(format, image), kMinorChannels) << FormatName(format);
        EXPECT_EQ(info().NumChannels, kMinorChannels);
        // The last channel must hold its pattern value and the channel just past the count must
        // stay zero, which shows the reader stores exactly NumChannels counts.
        EXPECT_EQ(counts()[kMinorChannels - 1], PatternCount(kMinorChannels - 1));
        EXPECT_EQ(counts()[kMinorChannels], 0.0);
        EXPECT_FLOAT_EQ(info().LiveTime, 600.0f);
        EXPECT_FLOAT_EQ(info().TrueTime, 610.0f);
        EXPECT_EQ(info().CollectDate, (DateStamp{12, 3, 2024}));
        EXPECT_EQ(info().CollectTime, (TimeStamp{10, 30}));
        EXPECT_EQ(info().Title.str(), "Minor format");
        // On failure the message shows the first warning, or the error when there is no warning.
        EXPECT_TRUE(NothingTold()) << FirstTold();
    }
};

// Spectran is checked on its own rather than through ExpectCommon, because it also carries sample
// dates, detector and geometry numbers, and a second record of counts.
TEST_F(MinorFormats, Spectran) {
    auto image = SpectranImage();
    ASSERT_EQ(Read(kFormatSpectran, image), kMinorChannels);
    EXPECT_EQ(counts()[2], PatternCount(2));
    EXPECT_EQ(info().LiveTime, 600.0f);  // channels 0 and 1
    EXPECT_EQ(info().TrueTime, 610.0f);
    EXPECT_EQ(info().CollectDate, (DateStamp{12, 3, 2024}));
    EXPECT_EQ(info().SampleDate, (DateStamp{10, 3, 2024}));
    EXPECT_EQ(info().SampleTime, (TimeStamp{10, 30}));
    EXPECT_EQ(info().DetNum, 3);
    EXPECT_EQ(info().GeomNum, 2);
    EXPECT_EQ(info().User.str(), "Analyst");
    EXPECT_EQ(info().SizeUnits.str(), "kg");
    EXPECT_FLOAT_EQ(info().CorrFactor, 0.9f);
    // energyTerms is a float holding the number of energy coefficients, so 3.0 means a quadratic.
    EXPECT_EQ(cal().energyTerms, 3.0f);
    EXPECT_FLOAT_EQ(cal().energyCoeff[1], 0.5f);
    EXPECT_EQ(cal().highOrder, 2.0f);
    EXPECT_EQ(cal().geometryDescription.str(), "Beaker 1 l");
    EXPECT_EQ(points().count, 1);
    EXPECT_EQ(counts()[300], PatternCount(300));  // second record, past its frame
}

TEST_F(MinorFormats, CanberraS100) {
    ExpectCommon(kFormatS100, S100Image());
    EXPECT_EQ(info().DetNum, 5);
    // The S100 image gives no date to the sample; its extra checks are the detector number and the
    // calibration.
    EXPECT_EQ(cal().energyTerms, 3.0f);  // order byte 2 + 1
    EXPECT_EQ(cal().energyCoeff, (std::array<float, 3>{0.1f, 0.5f, 1e-7f}));
    // Time-zone handling: the 16-bit word at offset 42 gives minutes west of UTC, and the start
    // time moves by it: 10:30 minus 300 minutes is 5:30.
    auto zoned = S100Image();
    ByteWriter(zoned).i16(42, 300);  // minutes west of UTC
    ASSERT_EQ(Read(kFormatS100, zoned), kMinorChannels);
    EXPECT_EQ(info().CollectTime, (TimeStamp{5, 30}));
    // The same image is kept, so the 300-minute offset still applies; with the daylight-saving
    // word set the start comes out one hour later, at 6:30.
    ByteWriter(zoned).i16(44, 1);  // daylight saving
    ASSERT_EQ(Read(kFormatS100, zoned), kMinorChannels);
    EXPECT_EQ(info().CollectTime, (TimeStamp{6, 30}));
    auto bytes = S100Image();
    // Putting 3 in the first 16-bit word makes the image fail the reader's validity check, so Read
    // returns -1 together with the error text.
    ByteWriter(bytes).i16(0, 3);
    EXPECT_LT(Read(kFormatS100, bytes), 1);
    EXPECT_TRUE(Told("This is not a valid Spectrum File."));
}

TEST_F(MinorFormats, Aptec) {
    ExpectCommon(kFormatAptec, AptecImage());
    EXPECT_EQ(info().SamLocat.str(), "Site 9");
    EXPECT_EQ(info().User.str(), "Analyst");
    EXPECT_EQ(info().SamType.str(), "AIR");
    EXPECT_EQ(info().SizeUnits.str(), "cubi");
    EXPECT_FLOAT_EQ(info().SampleSize, 12.5f);
    EXPECT_EQ(cal().geometryDescription.str(), "Filter paper");
    // Aptec gives two energy terms but a width type and high order of 2.
    EXPECT_EQ(cal().energyTerms, 2.0f);
    EXPECT_EQ(cal().widthType, 2.0f);
    EXPECT_EQ(cal().highOrder, 2.0f);
    ASSERT_EQ(points().count, 1);
    EXPECT_FLOAT_EQ(points().uncertainty[0], 0.03f);
}

// The PCA2 image dates the sample an hour before collection, and its width coefficient is written
// as the quotient the reader should form.
TEST_F(MinorFormats, OxfordNucleusPca2) {
    ExpectCommon(kFormatNucleusPca2, NucleusPca2Image());
    EXPECT_EQ(info().SampleTime, (TimeStamp{9, 30}));  // an hour of decay
    EXPECT_EQ(cal().energyTerms, 2.0f);
    EXPECT_FLOAT_EQ(cal().widthCoeff[1], 0.001f / 0.5f / 2.355f);
    auto pm = NucleusPca2Image();
    // The time text at offset 388 ends with "p", so hour 1 becomes 13: 01:30 pm is 13:30.
    PutText(pm, 388, "01:30:00 p");
    ASSERT_EQ(Read(kFormatNucleusPca2, pm), kMinorChannels);
    EXPECT_EQ(info().CollectTime, (TimeStamp{13, 30}));
}

TEST_F(MinorFormats, PgtQuantum) {
    ExpectCommon(kFormatQuantum, QuantumImage());
    EXPECT_EQ(info().SampleDate, (DateStamp{10, 3, 2024}));
}

TEST_F(MinorFormats, LaboratoryEquipment) {
    // This format is checked field by field, because its image carries no title for ExpectCommon
    // to check.
    ASSERT_EQ(Read(kFormatLabEquipment, LabEquipmentImage()), kMinorChannels);
    EXPECT_EQ(info().LiveTime, 600.0f);
    EXPECT_EQ(info().TrueTime, 610.0f);
    EXPECT_EQ(info().CollectDate, (DateStamp{12, 3, 2024}));
    EXPECT_EQ(cal().energyCoeff, (std::array<float, 3>{0.1f, 0.5f, 1e-7f}));
    // Not a power of two: a native file, or just an odd count.
    auto odd = LabEquipmentImage();
    // 500 channels at offset 54 is not a power of two; the word at offset 148 decides which
    // warning explains it, and all 500 channels are still read.
    ByteWriter(odd).i16(54, 500);
    ByteWriter(odd).i16(148, 2);
    EXPECT_EQ(Read(kFormatLabEquipment, odd), 500);
    EXPECT_TRUE(Told("This could be a Corvalites file"));
    // With that word cleared the reader only reports the odd count.
    ByteWriter(odd).i16(148, 0);
    EXPECT_EQ(Read(kFormatLabEquipment, odd), 500);
    EXPECT_TRUE(Told("Number of channels is 500"));
}

TEST_F(MinorFormats, OxfordPca3) {
    ExpectCommon(kFormatPca3, Pca3Image());
    EXPECT_EQ(info().AdcNum, 3);
    EXPECT_EQ(cal().energyTerms, 3.0f);
    EXPECT_EQ(cal().energyCoeff[1], 0.5f);
    // The second builder argument clears the calibration flag, so the reader takes no energy
    // terms.
    ASSERT_EQ(Read(kFormatPca3, Pca3Image(kMinorChannels, false)), kMinorChannels);
    EXPECT_EQ(cal().energyTerms, 0.0f);  // the flag is clear

    // A 100-channel image makes the reader fail without any channel data.
    EXPECT_LT(Read(kFormatPca3, Pca3Image(100)), 1);
    EXPECT_TRUE(Told("No channel data read"));
    auto noStart = Pca3Image();
    // With 1014 in the first word the reader cannot find where the file begins.
    ByteWriter(noStart).i16(0, 1014);
    EXPECT_LT(Read(kFormatPca3, noStart), 1);
    EXPECT_TRUE(Told("Beginning of File was not found"));
    auto noEnd = Pca3Image();
    // The last 6 bytes are not needed for the counts: all channels are still read and only a
    // warning is raised.
    noEnd.resize(noEnd.size() - 6);
    EXPECT_EQ(Read(kFormatPca3, noEnd), kMinorChannels);
    EXPECT_TRUE(Told("End of file reached"));
    auto cut = Pca3Image();
    // Cutting 100 bytes reaches into the channel data, so the read fails.
    cut.resize(cut.size() - 100);
    EXPECT_LT(Read(kFormatPca3, cut), 1);
    EXPECT_TRUE(Told("Error reading channel data"));
}

TEST_F(MinorFormats, Sampo90) {
    ExpectCommon(kFormatSampo90, Sampo90Image());
    EXPECT_EQ(info().IrradDate, (DateStamp{1, 3, 2024}));
    EXPECT_EQ(info().SampleDate, (DateStamp{10, 3, 2024}));
    EXPECT_EQ(info().SaveDate, (DateStamp{13, 3, 2024}));
    EXPECT_EQ(info().User.str(), "Analyst");
    EXPECT_EQ(info().SizeUnits.str(), "gram");
    auto cut = Sampo90Image();
    // Even 4 missing bytes at the end of a Sampo90 image fail the whole read.
    cut.resize(cut.size() - 4);
    EXPECT_LT(Read(kFormatSampo90, cut), 1);
    EXPECT_TRUE(Told("Error reading channel data"));
}

TEST_F(MinorFormats, Aspect) {
    ExpectCommon(kFormatAspect, AspectImage());
    EXPECT_EQ(info().SampleDate, (DateStamp{10, 3, 2024}));
    EXPECT_EQ(info().SampleTime, (TimeStamp{8, 0}));
    EXPECT_FLOAT_EQ(info().SampleSize, 1.25f);
    EXPECT_EQ(info().SizeUnits.str(), "kg.");
    EXPECT_EQ(info().AdcNum, 2);
    // The second builder argument sets the sample day to 0.
    ASSERT_EQ(Read(kFormatAspect, AspectImage(kMinorChannels, 0)), kMinorChannels);
    EXPECT_EQ(info().SampleDate, (DateStamp{12, 3, 2024}));  // day 0: the collection date
    auto wide = AspectImage();
    // With 16640 at offset 40 the image no longer holds the channel data the reader looks for, so
    // the read fails.
    ByteWriter(wide).i16(40, 16640);
    EXPECT_LT(Read(kFormatAspect, wide), 1);
    EXPECT_TRUE(Told("Error reading channel data"));
}

// "With IgnoreHeader on, a foreign spectrum keeps empty title and user
// texts", for every binary format that carries them.
TEST_F(MinorFormats, IgnoreHeaderKeepsTextsEmpty) {
    // The option stays set for every Read in the loop; Read itself only resets detectorFile to 0.
    options.ignoreHeader = true;
    const std::pair<int, Bytes> images[] = {
        {kFormatSpectran, SpectranImage()},
        {kFormatS100, S100Image()},
        {kFormatChn, ChnImage(512)},
        {kFormatOrtecSpc, SpcImage()},
        {kFormatGenieCnf, CnfImage()},
        {kFormatAptec, AptecImage()},
        {kFormatNucleusPca2, NucleusPca2Image()},
        {kFormatQuantum, QuantumImage()},
        {kFormatLabEquipment, LabEquipmentImage()},
        {kFormatPca3, Pca3Image()},
        {kFormatSampo90, Sampo90Image()},
        {kFormatAspect, AspectImage()},
    };
    // ASSERT_GE ends the whole test at the first format that fails to read, naming that format.
    for (const auto& [format, image] : images) {
        ASSERT_GE(Read(format, image), 1) << FormatName(format);
        EXPECT_TRUE(info().Title.empty()) << FormatName(format);
        EXPECT_TRUE(info().User.empty()) << FormatName(format);
        EXPECT_TRUE(info().SamLocat.empty()) << FormatName(format);
    }
}

}  // namespace
}  // namespace corvalites
