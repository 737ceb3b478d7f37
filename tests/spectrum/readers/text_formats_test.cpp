// The text formats: the Text reader with its channels-per-line rules,
// Fieldspec, Exploranium and IEC 1455.

#include "reader_fixture.h"

namespace corvalites {
namespace {

// Drives the text-based spectrum readers through the shared ReaderTest fixture. Each test passes
// Read a format constant and the file text, checks the channel count it returns, then inspects
// what info(), counts(), cal() and points() hold after that read. A result below 1 marks a refused
// file, and Told checks the message the reader reported. The TextReader fixture sets two header
// lines and four channels per line, which single tests override before reading. The Iec fixture
// builds whole files record by record, so each test varies only the counts or the marker records.
struct TextReader : testing::ReaderTest {
    TextReader() {
        options.textHeaderLines = 2;
        options.textChannelsPerLine = 4;
    }
};

// The two header lines are skipped whole. The first data line holds 600, 610, 5 and 6, so 600 and
// 610 are both channels 0 and 1 and the live and true times, which puts 5 in channel 2. Four, four
// and two numbers give 10 channels, and channel 9 holds 12.
TEST_F(TextReader, SkipsTheHeaderAndReadsCountsSplitAtCommasAndBlanks) {
    ASSERT_EQ(Read(kFormatText, "title line\r\nsecond\r\n600, 610 5 6\r\n7,8,9,10\r\n11 12\r\n"),
              10);
    EXPECT_EQ(info().LiveTime, 600.0f);
    EXPECT_EQ(info().TrueTime, 610.0f);
    EXPECT_EQ(counts()[2], 5.0);
    EXPECT_EQ(counts()[9], 12.0);             // the short last line adds only its numbers
    EXPECT_TRUE(info().CollectDate.isSet());  // "now"
    EXPECT_EQ(info().SampleDate, info().CollectDate);
}

TEST_F(TextReader, LineEndsOfAnyKindAndAShortLineEndsTheData) {
    // The empty line after 5 6 7 8 counts as a short line, so the data stops there and the later 9
    // 9 9 9 is never read: 8 channels.
    EXPECT_EQ(Read(kFormatText, "h\nh\n1 2 3 4\n5 6 7 8\n\n9 9 9 9\n"), 8);
    // Bare carriage returns also split lines, and the last line needs no terminator.
    EXPECT_EQ(Read(kFormatText, "h\rh\r1 2 3 4\r5 6 7 8"), 8);
}

TEST_F(TextReader, ALeadingChannelColumnIsSkipped) {
    options.textHeaderLines = 0;
    options.textChannelsPerLine = 1;
    // With one channel per line, two numbers on the first line mean a leading channel number. So
    // 0, 1 and 2 are dropped and 600, 610 and 44 are the counts; the first count still gives the
    // live time.
    ASSERT_EQ(Read(kFormatText, "0 600\r\n1 610\r\n2 44\r\n"), 3);
    EXPECT_EQ(counts()[2], 44.0);
    EXPECT_EQ(info().LiveTime, 600.0f);
    // Once the first line shows a channel column, a short last line still
    // starts with its channel number.
    options.textChannelsPerLine = 4;
    ASSERT_EQ(Read(kFormatText, "    0 1 2 3 4\r\n    4 5 6\r\n"), 6);
    EXPECT_EQ(counts()[5], 6.0);
}

TEST_F(TextReader, RefusesWhatItCannotRead) {
    options.textChannelsPerLine = 0;
    EXPECT_LT(Read(kFormatText, "a\nb\n1 2\n"), 1);
    EXPECT_TRUE(Told("The channels per line is set to 0"));

    options.textChannelsPerLine = 4;
    // A first data line shorter than the channels per line is refused, unlike a short line later
    // on.
    EXPECT_LT(Read(kFormatText, "a\nb\n1 2 3\n"), 1);
    EXPECT_TRUE(Told("Only read 3 channels per line"));

    // The limit is the channels per line plus one for a channel column: 4 + 1 = 5, and this line
    // has 12.
    EXPECT_LT(Read(kFormatText, "a\nb\n1 2 3 4 5 6 7 8 9 10 11 12\n"), 1);
    EXPECT_TRUE(Told("More than 5 numbers on line 3"));

    // Five numbers on the first line read as a channel column plus counts, so 99999 is taken as a
    // channel number and checked against the spectrum.
    EXPECT_LT(Read(kFormatText, "a\nb\n99999 1 2 3 4\n"), 1);
    EXPECT_TRUE(Told("Channel number 99999 on line 3 lies outside the spectrum"));

    std::string huge = "a\nb\n";
    // 4100 lines of four counts make 16400 channels, past the 16384 the message names.
    for (int i = 0; i < 4100; ++i) huge += "1 2 3 4\n";
    EXPECT_LT(Read(kFormatText, huge), 1);
    EXPECT_TRUE(Told("more than 16384 channels"));

    // Header lines with nothing after them are refused too.
    EXPECT_LT(Read(kFormatText, "a\nb\n"), 1);
}

using TextFormats = testing::ReaderTest;

TEST_F(TextFormats, Fieldspec) {
    const std::string text =
        "[Spectrum]\r\nSpectrumName=Garden soil.spc\r\nRealtime=610.0\r\nLivetime=600.0\r\n"
        "Starttime=12.03.2024 10:30:05\r\n[DATA]\r\n1,2,3,4,5\r\n6,7,8,9,10\r\nshort\r\n";
    // Only the lines after [DATA] are counts, five per line here, and the line "short" ends them:
    // 10 channels.
    ASSERT_EQ(Read(kFormatFieldspec, text), 10);
    // The .spc ending of SpectrumName is dropped from the title.
    EXPECT_EQ(info().Title.str(), "Garden soil");
    EXPECT_EQ(info().TrueTime, 610.0f);
    EXPECT_EQ(info().LiveTime, 600.0f);
    // Starttime is read as day.month.year, and TimeStamp keeps only hour and minute, so the
    // seconds are lost.
    EXPECT_EQ(info().CollectDate, (DateStamp{12, 3, 2024}));
    EXPECT_EQ(info().CollectTime, (TimeStamp{10, 30}));
    // The file gives no size, so the sample size is 1.
    EXPECT_EQ(info().SampleSize, 1.0f);
    EXPECT_EQ(counts()[9], 10.0);
    // A file with no [DATA] section gives no channels.
    EXPECT_LT(Read(kFormatFieldspec, std::string("SpectrumName=x\r\n")), 1);
}

TEST_F(TextFormats, Exploranium) {
    const std::string text =
        "$SPEC_ID:\r\nGR-320\r\n_Offset= -2.0\r\n_Steigung= 3.0\r\n_Quadrat= 0.0\r\n"
        "FWHM_Energie1= 662\r\nFWHM_FWHM1= 50\r\nFWHM_Energie2= 1461\r\nFWHM_FWHM2= 80\r\n"
        "$DATA:\r\n0 3\r\n10\r\n20\r\n30\r\n40\r\n";
    // The collection date comes from options.saveDate, not from the file text.
    options.saveDate = {1, 2, 2024};
    // The line "0 3" after $DATA is read as the channel range 0 to 3, so the four values that
    // follow fill channels 0 to 3.
    ASSERT_EQ(Read(kFormatExploranium, text), 4);
    EXPECT_EQ(counts()[3], 40.0);
    EXPECT_EQ(info().CollectDate, (DateStamp{1, 2, 2024}));  // the file's date
    // _Offset and _Steigung give the constant and linear terms; with _Quadrat at zero the
    // calibration keeps two terms.
    EXPECT_EQ(cal().energyTerms, 2.0f);
    EXPECT_EQ(cal().energyCoeff[0], -2.0f);
    EXPECT_EQ(cal().energyCoeff[1], 3.0f);
    // Sigma in channels from the two widths: 50 keV at 662, 80 keV at 1461.
    EXPECT_EQ(cal().widthType, 2.0f);
    // Each width is scaled by 0.4246 and divided by the 3.0 linear energy coefficient. The width
    // fit is the straight line through the two points, so its slope is (s2 - s1) / (1461 - 662)
    // and at 662 it gives s1.
    const double s1 = 50 * 0.4246 / 3.0, s2 = 80 * 0.4246 / 3.0;
    EXPECT_NEAR(cal().widthCoeff[1], (s2 - s1) / (1461 - 662), 1e-6);
    EXPECT_NEAR(cal().widthCoeff[0] + cal().widthCoeff[1] * 662, s1, 1e-4);

    // The range promises four channels but only two values follow.
    EXPECT_LT(Read(kFormatExploranium, std::string("$DATA:\r\n0 3\r\n1\r\n2\r\n")), 1);
    EXPECT_TRUE(Told("Error reading channel data"));
    // A range ending at 20000 is refused.
    EXPECT_LT(Read(kFormatExploranium, std::string("$DATA:\r\n0 20000\r\n")), 1);
    EXPECT_LT(Read(kFormatExploranium, std::string("no data")), 1);
}

struct Iec : testing::ReaderTest {
    // Every record is A004, then its text, then CRLF.
    static std::string Line(const std::string& body) { return "A004" + body + "\r\n"; }
    static std::string File(bool userDefined, const std::string& counts) {
        // The four header records give the live time, true time and 256 channels; the collection
        // and sample dates with times; and three energy coefficients.
        std::string f = Line("Test         HPGE   0   4     0") +
                        Line("      600.00      610.00   256") +
                        Line("12/03/24 10:30:00 10/03/24 08:00:00") +
                        Line(" 1.00000000E-01 5.00000000E-01-2.00000000E-07 0.00000000E+00");
        // Records 5 to 9 are blank, and the tenth holds SPARE only in the user-defined variant.
        for (int i = 5; i <= 9; ++i) f += Line("");
        f += Line(userDefined ? "SPARE" : "");
        for (int i = 0; i < 24; ++i) f += Line(" 0.0 0.0 0.0 0.0");
        // The only non-zero efficiency record holds two energy and uncertainty pairs: 122 with
        // 0.05 and 662 with 0.02.
        f += Line(" 1.22000000E+02 5.00000000E-02 6.62000000E+02 2.00000000E-02");
        for (int i = 1; i < 12; ++i) f += Line(" 0.0 0.0 0.0 0.0");
        // The user-defined variant ends the header with a USERDEFINED record before the counts.
        if (userDefined) f += Line("USERDEFINED");
        return f + counts;
    }
    // Each count record starts with its first channel number in six columns, then five counts ten
    // columns wide. Each count equals its channel, so counts()[255] is 255.
    static std::string Counts(int channels) {
        std::string text;
        for (int c = 0; c < channels; c += 5) {
            char line[80];
            std::snprintf(line, sizeof line, "%6d%10d%10d%10d%10d%10d", c, c, c + 1, c + 2, c + 3,
                          c + 4);
            text += Line(line);
        }
        return text;
    }
};

TEST_F(Iec, ReadsHeaderLinesEfficiencyPairsAndCounts) {
    for (bool marked : {true, false}) {
        // Both variants read alike. Records for 260 channels are given, but the header's 256
        // limits the read.
        ASSERT_EQ(Read(kFormatIec1455, File(marked, Counts(260))), 256) << marked;
        EXPECT_EQ(info().LiveTime, 600.0f);
        EXPECT_EQ(info().TrueTime, 610.0f);
        EXPECT_EQ(info().CollectDate, (DateStamp{12, 3, 2024}));
        EXPECT_EQ(info().CollectTime, (TimeStamp{10, 30}));
        EXPECT_EQ(info().SampleDate, (DateStamp{10, 3, 2024}));
        EXPECT_EQ(cal().energyCoeff, (std::array<float, 3>{0.1f, 0.5f, -2e-7f}));
        EXPECT_EQ(counts()[255], 255.0);
        // The zero records add no points, so only the two pairs of the one non-zero record count.
        ASSERT_EQ(points().count, 2);
        EXPECT_FLOAT_EQ(points().energy[1], 662.0f);
        EXPECT_FLOAT_EQ(points().uncertainty[1], 0.02f);
    }
}

TEST_F(Iec, ShortOrMisnumberedDataIsAnError) {
    // 200 channels fall short of the header's 256.
    EXPECT_LT(Read(kFormatIec1455, File(true, Counts(200))), 1);
    EXPECT_TRUE(Told("Error reading channel data"));
    std::string skipped = Counts(260);
    // Dropping the first record makes the counts start at channel 5. The reader refuses this even
    // though enough channels follow.
    skipped.erase(0, skipped.find("\r\n") + 2);  // starts at channel 5
    EXPECT_LT(Read(kFormatIec1455, File(true, skipped)), 1);
    EXPECT_LT(Read(kFormatIec1455, std::string("no records here\r\n")), 1);
}

}  // namespace
}  // namespace corvalites
