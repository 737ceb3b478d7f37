/*
 * Exercises the energy calibration fit and the text built from its results. FitFixture sets up a
 * workspace with a present 4096-channel spectrum and a fixed clock. SetPoints replaces the
 * workspace's calibration point list, which FitEnergyCalibration reads before writing the
 * spectrum's calibration record and the modified flags. The point-line and report tests build a
 * CalibrationPoints list and a DetectorCalibration directly. They then compare the exact strings
 * from EnergyPointLines, EnergyGoodnessText and EnergyReportText, so they need no workspace.
 */
#include "calibration/energy_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <string>
#include <vector>

#include "calibration/energy_point_lines.h"
#include "calibration/energy_report.h"
#include "support/shell_fixture.h"

namespace corvalites {
namespace {

// One calibration point as SetPoints stores it. Peak defaults to 1 so the point counts as found,
// and a peak of 0 prints as "Peak not found" in the point lines.
struct Pair {
    float channel, energy;
    int peak = 1;
};

// 12-Mar-2024 14:05 local time.
std::time_t FixedMoment() {
    // Value-initialised so every field not set here is zero. tm_year counts from 1900 and tm_mon
    // from 0, and a tm_isdst of -1 lets mktime decide daylight saving, so the result is this
    // wall-clock moment in the local zone.
    std::tm t{};
    t.tm_year = 124;
    t.tm_mon = 2;
    t.tm_mday = 12;
    t.tm_hour = 14;
    t.tm_min = 5;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

struct FitFixture : testing::ShellFixture {
    // The fit stamps the calibration with fixedNow, which makes the date and time assertions below
    // exact.
    FitFixture() {
        ws.spectrum.present = true;
        ws.spectrum.info.NumChannels = 4096;
        ws.fixedNow = FixedMoment();
    }
    void SetPoints(const std::vector<Pair>& pairs) {
        CalibrationPoints& list = ws.calibrationState.points;
        // Reset the whole list first so no point, count or calibrated flag from an earlier call
        // survives. pairs must not hold more entries than points has room for.
        list = CalibrationPoints{};
        list.count = static_cast<int>(pairs.size());
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            list.points[i].channel = pairs[i].channel;
            list.points[i].energy = pairs[i].energy;
            list.points[i].peakIndex = pairs[i].peak;
        }
    }
    // The record that the fit writes and that the tests seed and compare.
    DetectorCalibration& cal() { return ws.spectrum.calibration; }
};

TEST(FitEnergyCalibration, StoresTheEnergyBlock) {
    FitFixture f;
    // E = 1.5 + 0.4 c - 1e-6 c^2 at 30 points, the first 25 energies recorded.
    std::vector<Pair> pairs;
    // Channels run 100, 230, ... 3870, all inside the 4096 channels, and every energy lies exactly
    // on the quadratic, so a second-order fit should recover its coefficients.
    for (int i = 0; i < 30; ++i) {
        const double c = 100.0 + 130.0 * i;
        pairs.push_back({static_cast<float>(c), static_cast<float>(1.5 + 0.4 * c - 1e-6 * c * c)});
    }
    f.SetPoints(pairs);
    f.cal().widthType = 3.0f;  // the shape block is left alone
    ASSERT_TRUE(FitEnergyCalibration(f.ws, true));
    // Passing true asks for the second-order form, stored as three terms.
    EXPECT_EQ(f.cal().energyTerms, 3.0f);
    EXPECT_NEAR(f.cal().energyCoeff[0], 1.5, 2e-3);
    EXPECT_NEAR(f.cal().energyCoeff[1], 0.4, 2e-6);
    EXPECT_NEAR(f.cal().energyCoeff[2], -1e-6, 1e-9);
    // Thirty points were set, but only 25 energies are expected in the record.
    EXPECT_EQ(f.cal().energyPointCount, 25.0f);
    for (int i = 0; i < 25; ++i) EXPECT_EQ(f.cal().energyPoints[i], pairs[i].energy);
    EXPECT_EQ(FormatDate(f.cal().energyDate), "12-Mar-2024");
    EXPECT_EQ(FormatTime(f.cal().energyTime), "14:05");
    EXPECT_EQ(f.cal().widthType, 3.0f);
    // The fit marks the point list calibrated and flags the energy half of the record as modified,
    // but not the shape half.
    EXPECT_TRUE(f.ws.calibrationState.points.calibrated);
    EXPECT_TRUE(f.ws.calibrationModified);
    EXPECT_TRUE(f.ws.calibrationState.energyModified);
    EXPECT_FALSE(f.ws.calibrationState.shapeModified);

    // First order when asked, though a second order would fit better.
    ASSERT_TRUE(FitEnergyCalibration(f.ws, false));
    // Passing false gives two terms and clears the second-order coefficient left by the first fit.
    EXPECT_EQ(f.cal().energyTerms, 2.0f);
    EXPECT_EQ(f.cal().energyCoeff[2], 0.0f);
}

// Points that cannot calibrate fail the fit and leave the record as it was.
TEST(FitEnergyCalibration, BadPointsLeaveTheRecordAlone) {
    // message is prompt text the case must show; nullptr leaves the prompts unchecked.
    struct Case {
        const char* name;
        std::vector<Pair> pairs;
        const char* message;
    };
    // In the second case only one point is usable, since one has peak 0 and one has energy 0. In
    // the last case all points share channel 1661, so no gain can be found.
    const std::vector<Case> cases = {
        {"one point", {{300, 122.06f}}, nullptr},
        {"one usable point",
         {{300, 122.06f}, {0, 136.47f, 0}, {1661, 0}},
         "Need at least 2 Peaks for Calibration"},
        {"one energy for every peak",
         {{300, 661.66f}, {1661, 661.66f}, {3353, 661.66f}},
         "does not increase with the channel"},
        {"energy falling with channel",
         {{300, 1332.49f}, {1661, 661.66f}, {3353, 122.06f}},
         "does not increase with the channel"},
        {"one channel for every energy",
         {{1661, 122.06f}, {1661, 661.66f}, {1661, 1332.49f}},
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FitFixture f;
        // Seed a known first-order calibration so that a failed fit can be seen to leave every
        // field as it was.
        f.cal().energyTerms = 2.0f;
        f.cal().energyCoeff = {3.0f, 0.4f, 0.0f};
        const DetectorCalibration before = f.cal();
        f.SetPoints(c.pairs);
        EXPECT_FALSE(FitEnergyCalibration(f.ws, true));
        // Compares the whole record, so any partial write by a failing fit shows up here.
        EXPECT_EQ(f.cal(), before);
        EXPECT_FALSE(f.ws.calibrationState.points.calibrated);
        EXPECT_FALSE(f.ws.calibrationModified);
        if (c.message) {
            EXPECT_TRUE(f.prompt.Saw(c.message));
        }
    }
}

// Two usable points and a second-order request: a first-order fit, whose
// goodness of fit is 0, and the report says order 2.
TEST(FitEnergyCalibration, TwoPointsFallBackToFirstOrder) {
    FitFixture f;
    // The middle point has peak 0. The other two give a gain of (1322 - 122) / (3300 - 300) = 0.4,
    // and a line through two points fits exactly, hence the zero goodness.
    f.SetPoints({{300, 122.0f}, {0, 136.47f, 0}, {3300, 1322.0f}});
    ASSERT_TRUE(FitEnergyCalibration(f.ws, true));
    EXPECT_EQ(f.cal().energyTerms, 2.0f);
    EXPECT_EQ(f.ws.calibrationState.points.termCount, 2);
    EXPECT_EQ(EnergyGoodnessText(f.ws.calibrationState.points, f.cal()), "  0.000e+00");
    const std::string report = EnergyReportText(f.ws.calibrationState.points, f.cal(), 1,
                                                "CALIB.CHN", true, *f.ws.fixedNow);
    // The order line prints 2 here for two terms, and 3 for three terms in the byte-for-byte test.
    EXPECT_NE(report.find("\r\n Order of Fit used:- 2\r\n\r\n"), std::string::npos);
}

TEST(EnergyPointLines, ShowChannelEnergyAndOnceFittedTheDifference) {
    // Calibration E = 0.5 + 0.5 c. Channel 243 fits 122.0 against 122.06 (difference 0.06), and
    // channel 2664 fits 1332.5 against 1332.49 (difference -0.01).
    DetectorCalibration cal;
    cal.energyTerms = 2.0f;
    cal.energyCoeff = {0.5f, 0.5f, 0.0f};
    CalibrationPoints list;
    list.count = 4;
    list.points[0] = {.channel = 243.0f, .energy = 122.06f, .peakIndex = 3};
    list.points[1] = {.channel = 0.0f, .energy = 136.47f, .peakIndex = 0};
    list.points[2] = {.channel = 1322.1f, .energy = 0.0f, .peakIndex = 7};
    list.points[3] = {.channel = 2664.0f, .energy = 1332.49f, .peakIndex = 9};

    // An uncalibrated list shows channel and energy only. A peak index of 0 blanks the channel and
    // adds "Peak not found", and the goodness text is empty.
    EXPECT_EQ(EnergyPointLines(list, cal),
              (std::vector<std::string>{"  243.0   122.1", "          136.5  Peak not found",
                                        " 1322.1     0.0", " 2664.0  1332.5"}));
    EXPECT_EQ(EnergyGoodnessText(list, cal), "");

    list.calibrated = true;
    // Once calibrated, the fitted energy and difference are added, but not for the zero-energy
    // point or the unfound one.
    EXPECT_EQ(EnergyPointLines(list, cal),
              (std::vector<std::string>{"  243.0   122.1   122.0  0.06",
                                        "          136.5  Peak not found", " 1322.1     0.0",
                                        " 2664.0  1332.5  1332.5 -0.01"}));
    // sqrt((0.06^2 + 0.01^2) / 2) over the two fitted points.
    EXPECT_EQ(EnergyGoodnessText(list, cal), "  4.301e-02");
}

TEST(EnergyReport, ByteForByte) {
    // At channel 100 the fit gives 0.5 + 50 + 1e-7 * 1e4 = 50.501, shown as 50.50 with difference
    // 0.10. At 2000 it gives 0.5 + 1000 + 0.4 = 1000.9, with difference -0.90.
    DetectorCalibration cal;
    cal.energyTerms = 3.0f;
    cal.energyCoeff = {0.5f, 0.5f, 1e-7f};
    CalibrationPoints list;
    list.count = 3;
    list.points[0] = {.channel = 100.0f, .energy = 50.6f, .peakIndex = 1};
    list.points[1] = {.channel = 0.0f, .energy = 88.03f, .peakIndex = 0};  // not found
    list.points[2] = {.channel = 2000.0f, .energy = 1000.0f, .peakIndex = 4};
    // The success and failure reports share this heading and ending, and every line ends in CR LF.
    const std::string heading = "\r\n" + std::string(48, ' ') +
                                " 12-Mar-2024 14:05 \r\n\r\n"
                                "        Energy Calibration Report for Detector number 7\r\n\r\n";
    const std::string ending = "\r\n Spectrum data file used:- CALS0001.dat\r\n";

    // The unfound point at channel 0 is left out of the table entirely.
    EXPECT_EQ(EnergyReportText(list, cal, 7, "CALS0001.dat", true, FixedMoment()),
              heading +
                  "                Peak          Fitted      Energy\r\n"
                  "         Channel    Energy    Energy    Difference\r\n\r\n"
                  "           100.0      50.60      50.50       0.10\r\n"
                  "          2000.0    1000.00    1000.90      -0.90\r\n"
                  "\r\n Order of Fit used:- 3\r\n\r\n"
                  " Energy =  5.0000e-01 +  5.0000e-01*ch +  1.0000e-07*ch^2\r\n" +
                  ending);

    // With two terms the equation line drops its ch^2 term.
    cal.energyTerms = 2.0f;
    const std::string linear = EnergyReportText(list, cal, 7, "CALS0001.dat", true, FixedMoment());
    EXPECT_NE(linear.find("\r\n Order of Fit used:- 2\r\n\r\n"
                          " Energy =  5.0000e-01 +  5.0000e-01*ch\r\n\r\n Spectrum"),
              std::string::npos);

    // A failed calibration replaces the table, the order and the equation with a single line.
    EXPECT_EQ(EnergyReportText(list, cal, 7, "CALS0001.dat", false, FixedMoment()),
              heading + " Energy Calibration Failed\r\n\r\n" + ending);
    // The detector number is zero-padded to two digits in the report file name.
    EXPECT_EQ(EnergyReportName(7), "Det_07_ene.txt");
}

}  // namespace
}  // namespace corvalites
