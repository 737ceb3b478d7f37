// The pulser peak of a spectrum: measured after the search, then correcting
// the channel scale and the count rates; a missing peak or unusable inputs
// correct nothing. Also the fit of the pulser calibration at the cursor.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "calibration/current_calibration.h"
#include "calibration/energy_calibration.h"
#include "peaks/gammas_per_second.h"
#include "peaks/pulser_correction.h"
#include "peaks/pulser_measure.h"
#include "peaks/peak_list_edit.h"
#include "search_fixture.h"

namespace corvalites {
namespace {

// 0.5 keV per channel, sigma 2 channels; the pulser was calibrated at
// channel 1000 (500 keV) and now sits at 1010.
struct PulserTest : testing::RegionTest {
    // Sets up a stored pulser calibration for the measurement to compare against: centre 1000, 500
    // keV, width 2, reference rate 250, with gain-shift and rate correction both on. With loaded
    // false, the measurement refuses with "The Pulser Calibration Peak centre was zero".
    PulserTest() {
        ws.params.EnergyTol = 2.0f;  // the pulser is looked for within 500 +/- 10 keV
        ws.params.PulserCorr = 1;
        ws.spectrum.info.TrueTime = 100.0f;
        ws.spectrum.info.LiveTime = 95.0f;
        PulserState& pulser = ws.calibrationState.pulser;
        pulser.record.centre = 1000.0f;
        pulser.record.energy = 500.0f;
        pulser.record.width = 2.0f;
        pulser.record.countRate = 250.0f;
        pulser.record.areaUncert = 1.0f;
        pulser.record.gainShift = 1;
        pulser.record.rateCorrection = 1;
        pulser.loaded = true;
    }

    // Builds a 2048-channel spectrum on a background of 200 and resets the peak list and fitting
    // state. It then lists each given peak as found, in the given order, so list numbers follow
    // the vector order. The ASSERT leaves only this helper, not the calling test.
    void Spectrum(const std::vector<testing::TestPeak>& peaks) {
        Build(2048, 200.0, peaks);
        ws.peaks = PeakList{};
        ws.fitting = FittingState{};
        ws.fitting.searchLowLimit = 10.0f;
        for (const testing::TestPeak& p : peaks)
            ASSERT_GT(InsertFoundPeak(ws, static_cast<float>(p.centroid), width, 50.0f), 0);
    }

    const PulserState& pulser() const { return ws.calibrationState.pulser; }
};

// One case of a table: a fixture of its own, made inside the test.
struct PulserCase : PulserTest {
    // The gtest fixture class is abstract until TestBody is overridden. This empty override lets a
    // loop construct a fresh workspace for each table case.
    void TestBody() override {}
};

// The 1010 peak is listed second, after 600, so it becomes pulser peak 2. Its rate is 20000 counts
// / TrueTime 100 s = 200. Its centre 1010 against the calibrated 1000 gives the gain factor 1.01.
TEST_F(PulserTest, MeasuredPulserCorrectsGainAndCountRate) {
    Spectrum({{600.0, 30000.0}, {1010.0, 20000.0}});
    std::string diagnostic;
    ASSERT_EQ(MeasurePulserPeak(ws, diagnostic), 1);
    const PulserMeasurement& m = pulser().measured;
    EXPECT_TRUE(m.found);
    EXPECT_EQ(ws.peaks.pulserPeak, 2);
    EXPECT_NEAR(m.centre, 1010.0, 0.05);
    EXPECT_NEAR(m.width, 2.0, 0.1);
    EXPECT_NEAR(m.countRate, 200.0, 4.0);  // area / TrueTime
    EXPECT_GT(m.areaUncert, 0.0f);
    // The probe fit leaves the list for the analysis' own fit.
    EXPECT_EQ(ws.peaks[2].centroid, 1010.0f);
    EXPECT_EQ(ws.peaks[2].fitted, 0);
    // rfind at position 0 returning 0 checks that the diagnostic begins with this header, not
    // merely that it contains it.
    EXPECT_EQ(diagnostic.rfind("\tPulser Correction:-\t Measured,\t Calibration value\r\n", 0), 0u);
    EXPECT_NE(diagnostic.find("\tPeak centre channel\t   1010.0 \t   1000.0\r\n"), std::string::npos)
        << diagnostic;
    EXPECT_NE(diagnostic.find("\tUncertainty ( % )\t"), std::string::npos);

    // Channel 2020 now stands for calibration channel 2000 (1000 keV).
    EXPECT_NEAR(ChannelToEnergy(ws, 2020.0f), 1000.0, 0.1);
    // Worked through: 2020 / 1.01 = 2000 calibration channels × 0.5 keV = 1000 keV, and the
    // inverse maps back to 2020.
    EXPECT_NEAR(EnergyToChannel(ws, 1000.0f), 2020.0, 0.2);

    // Areas scaled by 250 / measured rate, uncertainties combined, rates per
    // TrueTime (100 s) instead of LiveTime (95 s).
    const auto rate = CurrentPulserRateCorrection(ws);
    ASSERT_TRUE(rate);
    EXPECT_EQ(rate->referenceRate, 250.0);
    EXPECT_NEAR(rate->measuredRate, m.countRate, 1e-3);
    PeakRecord& p = ws.peaks[1];
    p.netArea = 1000.0f;
    p.netAreaUncert = 2.0f;
    ComputeGammasPerSecond(ws, 300.0f, 1);
    // The area is scaled by reference over measured rate: 1000 × 250 / 200 ≈ 1250.
    EXPECT_NEAR(p.netArea, 1000.0 * 250.0 / m.countRate, 0.01);
    // The uncertainty is combined in quadrature: the record's 1 squared, the measured areaUncert
    // squared, and the peak's own 2 squared (4).
    EXPECT_NEAR(p.netAreaUncert, std::sqrt(1.0 + m.areaUncert * m.areaUncert + 4.0), 1e-4);
    const float perTrueTime = p.gammasPerSecond;
    // The closing false switches the rate to LiveTime, so perTrueTime / perLiveTime = 95 / 100.
    ComputeGammasPerSecond(ws, 300.0f, 1, std::nullopt, false);
    EXPECT_NEAR(perTrueTime / p.gammasPerSecond, 95.0 / 100.0, 1e-5);
}

TEST_F(PulserTest, UnusableInputsMeasureAndCorrectNothing) {
    struct Case {
        const char* name;
        std::function<void(PulserTest&)> setUp;
        const char* message;
    };
    // Each setUp runs after the full two-peak spectrum is built, so the missing-peak case replaces
    // that spectrum with one lacking the 1010 peak.
    const std::vector<Case> cases = {
        {"pulser peak missing from the spectrum",
         [](PulserTest& t) { t.Spectrum({{600.0, 30000.0}}); },
         "No Peak was found near the Pulser channel of 1000"},
        {"no true time", [](PulserTest& t) { t.ws.spectrum.info.TrueTime = 0.0f; },
         "The True Time was zero"},
        {"no pulser calibration loaded",
         [](PulserTest& t) { t.ws.calibrationState.pulser.loaded = false; },
         "The Pulser Calibration Peak centre was zero"},
        {"no energy calibration",
         [](PulserTest& t) { t.ws.spectrum.calibration.energyTerms = 0.0f; },
         "There is no Energy Calibration"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PulserCase t;
        t.Spectrum({{600.0, 30000.0}, {1010.0, 20000.0}});
        c.setUp(t);
        // A measurement of an earlier spectrum must not live on.
        t.ws.calibrationState.pulser.measured = {1010.0f, 2.0f, 200.0f, 1.0f, true};
        std::string diagnostic;
        EXPECT_EQ(MeasurePulserPeak(t.ws, diagnostic), 0);
        EXPECT_TRUE(t.prompt.Saw(c.message));
        EXPECT_TRUE(diagnostic.empty());
        EXPECT_FALSE(t.pulser().measured.found);
        EXPECT_EQ(t.ws.peaks.pulserPeak, 0);
        EXPECT_FALSE(CurrentPulserRateCorrection(t.ws));
        // The calibration-only overload is the uncorrected mapping, so equality shows no gain
        // shift was applied.
        EXPECT_EQ(ChannelToEnergy(t.ws, 2020.0f),
                  ChannelToEnergy(t.ws.spectrum.calibration, 2020.0f));
    }
}

// Starts from a state where the rate correction exists. Each case then breaks exactly one
// condition, and the correction must vanish.
TEST_F(PulserTest, CountRateCorrectionNeedsEveryCondition) {
    Spectrum({{600.0, 30000.0}, {1010.0, 20000.0}});
    ws.peaks.pulserPeak = 2;
    // Fields in order: centre, width, countRate, areaUncert, found. The 1.5 uncertainty reappears
    // as measuredUncert.
    ws.calibrationState.pulser.measured = {1010.0f, 2.0f, 200.0f, 1.5f, true};
    const auto rate = CurrentPulserRateCorrection(ws);
    ASSERT_TRUE(rate);
    EXPECT_EQ(rate->measuredUncert, 1.5);
    EXPECT_EQ(PulserPeakWidth(ws).value_or(0.0f), 2.0f);
    const std::vector<std::pair<const char*, std::function<void(Workspace&)>>> without = {
        {"option off", [](Workspace& w) { w.params.PulserCorr = 0; }},
        {"rate flag off", [](Workspace& w) { w.calibrationState.pulser.record.rateCorrection = 0; }},
        {"no reference rate", [](Workspace& w) { w.calibrationState.pulser.record.countRate = 0; }},
        {"peak not found", [](Workspace& w) { w.calibrationState.pulser.measured.found = false; }},
        {"pulser peak deleted", [](Workspace& w) { w.peaks.pulserPeak = 0; }},
        {"list cleared", [](Workspace& w) { ClearPeakList(w); }},
    };
    // Snapshots of the working state. Restoring all three before each change keeps one case's edit
    // from leaking into the next.
    const PulserState kept = ws.calibrationState.pulser;
    const PeakList list = ws.peaks;
    const AnalysisParameters params = ws.params;
    for (const auto& [name, change] : without) {
        SCOPED_TRACE(name);
        ws.calibrationState.pulser = kept;
        ws.peaks = list;
        ws.params = params;
        change(ws);
        EXPECT_FALSE(CurrentPulserRateCorrection(ws));
    }
}

// fixedNow pins the clock so the record's date and time compare exactly. The record is emptied and
// marked unloaded before the fit.
TEST_F(PulserTest, CalibrationFitAtTheCursor) {
    Spectrum({{600.0, 30000.0}, {1010.0, 20000.0}});
    ws.fixedNow = 1426326060;  // March 2015
    PulserState& pulser = ws.calibrationState.pulser;
    pulser.record = PulserCalibration{};
    pulser.loaded = false;
    // Cursor 1012 is within reach of the listed 1010 peak, so that peak is fitted and no peak is
    // added. Its energy comes from the energy calibration: 1010 × 0.5 = 505 keV.
    ASSERT_EQ(FitPulserCalibrationPeak(ws, 1012), 1);
    EXPECT_NEAR(pulser.record.centre, 1010.0, 0.05);
    EXPECT_NEAR(pulser.record.energy, 505.0, 0.03);
    EXPECT_NEAR(pulser.record.width, 2.0, 0.1);
    EXPECT_NEAR(pulser.record.countRate, 200.0, 4.0);
    EXPECT_EQ(pulser.record.date, DateOf(*ws.fixedNow));
    EXPECT_EQ(pulser.record.time, TimeOf(*ws.fixedNow));
    EXPECT_TRUE(pulser.fitted);
    EXPECT_TRUE(pulser.modified);
    EXPECT_EQ(ws.peaks.count, 2);

    // With no cursor position nothing is fitted and the user is asked to place the cursor.
    EXPECT_EQ(FitPulserCalibrationPeak(ws, std::nullopt), 0);
    EXPECT_TRUE(prompt.Saw("Place the Cursor on the Pulser Peak"));
    // No peak within 3 channels: a peak goes in only when the user agrees.
    prompt.Queue(kAnswerNo);
    EXPECT_EQ(FitPulserCalibrationPeak(ws, 1500), 0);
    EXPECT_TRUE(prompt.Saw("Insert a Peak at the Cursor location ?"));
    EXPECT_EQ(ws.peaks.count, 2);
    prompt.Queue(kAnswerYes);
    (void)FitPulserCalibrationPeak(ws, 1500);
    ASSERT_EQ(ws.peaks.count, 3);
    EXPECT_EQ(ws.peaks[3].significance, 200.0f);
    // A zero TrueTime is refused even with a peak under the cursor, since the count rate divides
    // by it.
    ws.spectrum.info.TrueTime = 0.0f;
    EXPECT_EQ(FitPulserCalibrationPeak(ws, 1010), 0);
    EXPECT_TRUE(prompt.Saw("The True Time was zero"));
}

}  // namespace
}  // namespace corvalites
