// Real spectrum files of public repositories, read by our readers and
// checked against the values an independent reader sees in them. Where we
// differ on purpose the expected value says why.

#include <cmath>
#include <ostream>

#include "platform/file_io.h"
#include "reader_fixture.h"
#include "workspace/spectrum_record.h"

namespace corvalites {
namespace {

struct RealFile {
    const char* path;
    int format;
    int channels;
    double live, real;
    DateStamp date;
    TimeStamp time;
    float terms;
    std::array<double, 3> energy;
    double sum;
    std::array<double, 10> first10;
};

void PrintTo(const RealFile& f, std::ostream* out) {
    *out << f.path;
}

// Genie numbers channels from 1: the intercept we store refers to channel 0.
constexpr double GenieIntercept(double a, double b, double c) {
    return a + b + c;
}

const RealFile kFiles[] = {
    // A 1985 file: the century flag is blank, so the year is 1985, not 2085.
    // Its 8192 counts equal those of its SPC twin channel by channel and sum
    // to 50183753 (the independent reader reports one count less).
    {"formats/chn/8H4275.Chn",
     kFormatChn,
     8192,
     28800.0,
     30890.98,
     {30, 5, 1985},
     {19, 8},
     2.0f,
     {1.48481989, 0.226084232, 1.5463e-11},
     50183753.0,
     {0, 0, 0, 0, 0, 5, 13, 31, 64, 151}},
    {"formats/spc/8H4275_float.Spc",
     kFormatOrtecSpc,
     8192,
     28800.0,
     30890.98,
     {30, 5, 1985},
     {19, 8},
     3.0f,
     {1.33093345, 0.226422399, -5.7285451e-08},
     50183753.0,
     {0, 0, 0, 0, 0, 5, 13, 31, 64, 151}},
    {"formats/spc/Alcatraz14.Spc",
     kFormatOrtecSpc,
     8192,
     900.0,
     905.42,
     {17, 9, 2012},
     {13, 41},
     3.0f,
     {0.578331709, 0.374435961, 2.98585888e-07},
     132978.0,
     {}},
    {"formats/cnf/BEGe.CNF",
     kFormatGenieCnf,
     8192,
     584159.1875,
     584246.5625,
     {31, 7, 2020},
     {15, 4},
     3.0f,
     {GenieIntercept(-0.262389988, 0.198142022, -2.74016436e-08), 0.198142022, -2.74016436e-08},
     1559896.0,
     {0, 0, 0, 0, 0, 0, 0, 5, 7, 5}},
    {"formats/cnf/LaBr.CNF",
     kFormatGenieCnf,
     1024,
     3385.540039,
     3403.669922,
     {7, 2, 2019},
     {11, 48},
     3.0f,
     {GenieIntercept(-10.0, 2.99590397, 6.39999998e-05), 2.99590397, 6.39999998e-05},
     2180755.0,
     {}},
    {"formats/cnf/falcon5000_20141201.cnf",
     kFormatGenieCnf,
     4096,
     841.4199829,
     849.5100098,
     {12, 1, 2014},
     {15, 12},
     3.0f,
     {GenieIntercept(-0.209713489, 0.718992949, 0.0), 0.718992949, 0.0},
     683658.0,
     {0, 0, 0, 0, 0, 1, 756, 2190, 2041, 1879}},
    // "09/12/21" with a sample date "08/25/21": these files write the month
    // first, so the start is 12 September 2021.
    {"formats/iec/hpge_dummy_test_01.iec",
     kFormatIec1455,
     2048,
     3564.0,
     3600.0,
     {12, 9, 2021},
     {10, 54},
     3.0f,
     {-0.0155656, 0.8, -2.97939e-08},
     74305419.0,
     {40680, 41390, 41100, 40900, 41720, 41790, 41920, 42330, 42370, 42110}},
    {"formats/iec/hpge_dummy_test_02a.iec",
     kFormatIec1455,
     2048,
     3564.0,
     3600.0,
     {12, 9, 2021},
     {10, 54},
     3.0f,
     {-0.0155656, 0.8, -2.97939e-08},
     74305419.0,
     {40680, 41390, 41100, 40900, 41720, 41790, 41920, 42330, 42370, 42110}},
    // No sample date: nothing tells that the month comes first, and the
    // standard day-first reading applies.
    {"formats/iec/hpge_dummy_test_02b.iec",
     kFormatIec1455,
     2048,
     3564.0,
     3600.0,
     {9, 12, 2021},
     {10, 54},
     3.0f,
     {-0.0155656, 0.8, -2.97939e-08},
     74305419.0,
     {40680, 41390, 41100, 40900, 41720, 41790, 41920, 42330, 42370, 42110}},
    // Calibration given only as channel and energy pairs: none is taken.
    {"formats/iec/hpge_dummy_test_03.iec",
     kFormatIec1455,
     2048,
     3564.0,
     3600.0,
     {12, 9, 2021},
     {10, 54},
     0.0f,
     {0.0, 0.0, 0.0},
     74305419.0,
     {40680, 41390, 41100, 40900, 41720, 41790, 41920, 42330, 42370, 42110}},
    {"formats/iec/hpge_dummy_test_04.iec",
     kFormatIec1455,
     2048,
     3564.0,
     3600.0,
     {12, 9, 2021},
     {10, 54},
     0.0f,
     {0.0, 0.0, 0.0},
     74305419.0,
     {}},
    {"formats/iec/hpge_dummy_test_05.iec",
     kFormatIec1455,
     2048,
     3564.0,
     3600.0,
     {12, 9, 2021},
     {10, 54},
     0.0f,
     {0.0, 0.0, 0.0},
     74305419.0,
     {}},
    // The IAEA 1995 test spectra keep their live and true time in channels 0
    // and 1 as well; the originals carry a placeholder calibration.
    {"iaea1995/STRAIGHT.CHN",
     kFormatChn,
     8192,
     2000.0,
     2000.0,
     {19, 1, 1999},
     {16, 14},
     3.0f,
     {0.0, 1.0, 0.0},
     -1.0,
     {}},
    {"iaea1995/STRAIGHT_cal.CHN",
     kFormatChn,
     8192,
     2000.0,
     2000.0,
     {19, 1, 1999},
     {16, 14},
     3.0f,
     {2.954550, 0.39697862, -4.763644e-08},
     -1.0,
     {}},
    {"iaea1995/CALIB.CHN",
     kFormatChn,
     8192,
     2000.0,
     2000.0,
     {19, 1, 1999},
     {16, 12},
     3.0f,
     {0.0, 1.0, 0.0},
     -1.0,
     {}},
    {"iaea1995/DISTORT_cal.CHN",
     kFormatChn,
     8192,
     2000.0,
     2000.0,
     {19, 1, 1999},
     {16, 14},
     3.0f,
     {2.980451, 0.39715069, -5.518315e-08},
     -1.0,
     {}},
};

using ReaderTest = testing::ReaderTest;

class RealFilesRealData : public ReaderTest, public ::testing::WithParamInterface<RealFile> {};

TEST_P(RealFilesRealData, AgreeWithTheIndependentReader) {
    const RealFile& f = GetParam();
    std::filesystem::path path;
    ASSERT_TRUE(testing::FindTestData(f.path, &path));
    const auto bytes = ReadWholeFile(path);
    ASSERT_TRUE(bytes);
    ASSERT_EQ(Read(f.format, *bytes), f.channels) << read.error;
    EXPECT_EQ(info().NumChannels, f.channels);
    EXPECT_NEAR(info().LiveTime, f.live, 0.01);
    EXPECT_NEAR(info().TrueTime, f.real, 0.01);
    EXPECT_EQ(info().CollectDate, f.date);
    EXPECT_EQ(info().CollectTime, f.time);
    EXPECT_EQ(cal().energyTerms, f.terms);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(cal().energyCoeff[i], f.energy[i], 1e-6 * std::fabs(f.energy[i]) + 1e-12) << i;
    if (f.sum >= 0.0) {
        EXPECT_DOUBLE_EQ(CountSum(), f.sum);
    }
    if (f.first10 != std::array<double, 10>{}) {
        for (int i = 0; i < 10; ++i) EXPECT_EQ(counts()[i], f.first10[i]) << i;
    }
    EXPECT_TRUE(NothingTold()) << FirstTold();
}

INSTANTIATE_TEST_SUITE_P(Shared, RealFilesRealData, ::testing::ValuesIn(kFiles));

// The Canberra S100 files are conversions of two IAEA spectra: counts, times
// and start must be those of their CHN twins.
using S100RealData = ReaderTest;

TEST_F(S100RealData, FilesMatchTheirChnTwinsChannelByChannel) {
    for (const char* name : {"CALIB", "STRAIGHT"}) {
        std::filesystem::path mca, chn;
        ASSERT_TRUE(testing::FindTestData(std::string("formats/mca/") + name + ".MCA", &mca));
        ASSERT_TRUE(testing::FindTestData(std::string("iaea1995/") + name + ".CHN", &chn));
        ASSERT_EQ(Read(kFormatChn, *ReadWholeFile(chn)), 8192);
        const SampleInfo twin = info();
        const std::vector<double> chnCounts(counts().begin(), counts().begin() + 8192);
        ASSERT_EQ(Read(kFormatS100, *ReadWholeFile(mca)), 8192) << name;
        EXPECT_TRUE(std::equal(chnCounts.begin(), chnCounts.end(), counts().begin())) << name;
        EXPECT_EQ(info().LiveTime, twin.LiveTime);
        EXPECT_EQ(info().TrueTime, twin.TrueTime);
        EXPECT_EQ(info().CollectDate, twin.CollectDate);
        EXPECT_EQ(info().CollectTime, twin.CollectTime);
        EXPECT_EQ(cal().energyTerms, 3.0f);
        EXPECT_NEAR(cal().energyCoeff[1], 0.397, 0.001);  // the converter's calibration
    }
}

}  // namespace
}  // namespace corvalites
