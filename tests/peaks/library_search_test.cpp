// The library driven search, the auxiliary peaks file and the search before
// an energy calibration.

#include <fstream>

#include "analysis/full_analysis.h"
#include "analysis/peak_search_command.h"
#include "calibration/current_calibration.h"
#include "peaks/peak_search.h"
#include "search_fixture.h"
#include "workspace/library_codec.h"

namespace corvalites {
namespace {

using testing::TestPeak;

struct LibrarySearchTest : testing::SearchTest {
    LibrarySearchTest() {
        // A strong peak at 300 keV (channel 600) and a weak one at 500 keV
        // (channel 1000) that the scan alone does not find.
        Build(2048, 200.0, {{600.0, 20000.0}, {1000.0, 150.0}});
        NuclideLibrary lib;
        NuclideRecord one;
        SetNuclideName(one, "Test-1");
        AppendNuclide(lib, one,
                      std::vector<StagedLine>{{300.0f, 0.2f, 0.0f},   // at the found peak
                                              {500.0f, 0.9f, 0.0f},   // the weak peak
                                              {700.0f, 0.1f, 0.0f},   // nothing there
                                              {303.0f, 0.1f, 0.0f},   // beside the found peak
                                              {3.0f, 0.5f, 0.0f},     // below the search range
                                              {2000.0f, 0.5f, 0.0f}}  // beyond the spectrum
        );
        NuclideRecord none;
        SetNuclideName(none, "Zero");
        AppendNuclide(lib, none, std::vector<StagedLine>{{800.0f, 0.0f, 0.0f}});
        testing::WriteBytes(ws.librariesDir() / "search.lib", EncodeLibraryFile(lib).value());
        ws.params.PeakSearchLib.set("search.lib");
        ws.params.UseLibSearch = 1;
    }

    int At(int channel) const {
        for (int k = 1; k <= ws.peaks.count; ++k)
            if (ws.peaks[k].nearestChannel == channel) return k;
        return 0;
    }
};

TEST_F(LibrarySearchTest, ConditionalPeaksMustProveThemselves) {
    ASSERT_EQ(PeakSearch(ws), 1);
    ASSERT_EQ(ws.peaks.count, 3) << ::testing::PrintToString(Centroids());
    const int found = Nearest(600.0);
    EXPECT_NEAR(ws.peaks[found].centroid, 600.0, 0.2);
    EXPECT_NE(ws.peaks[found].significance, kInsertedSignificance);
    // The weak peak passed its single-peak fit; the empty place did not; the
    // neighbour of the strong peak stays untested.
    for (int channel : {1000, 606}) {
        const int k = At(channel);
        ASSERT_GT(k, 0) << channel;
        EXPECT_EQ(ws.peaks[k].significance, kInsertedSignificance);
        EXPECT_EQ(
            ws.peaks[k].libraryEnergy + ws.peaks[k].fixedPosition + ws.peaks[k].libraryInserted, 0);
    }
    EXPECT_EQ(At(1400), 0);
    EXPECT_EQ(ws.peaks[found].libraryEnergy, 0);
    // A peak inserted after the test fits has limits 3 calibration widths out.
    EXPECT_EQ(ws.peaks[At(606)].peakStart, 600);
    EXPECT_EQ(ws.peaks[At(606)].peakEnd, 612);
}

TEST_F(LibrarySearchTest, UnconditionalPeaksStayMarked) {
    ws.params.UnconditionalLibPeaks = 1;
    ASSERT_EQ(PeakSearch(ws), 1);
    ASSERT_EQ(ws.peaks.count, 4) << ::testing::PrintToString(Centroids());
    const int found = Nearest(600.0);
    EXPECT_EQ(ws.peaks[found].libraryEnergy, 1);
    EXPECT_EQ(ws.peaks[found].fixedPosition, 0);
    EXPECT_EQ(ws.peaks[found].libraryInserted, 0);
    for (int channel : {1000, 1400, 606}) {
        const int k = At(channel);
        ASSERT_GT(k, 0) << channel;
        EXPECT_EQ(ws.peaks[k].libraryEnergy, 1);
        EXPECT_EQ(ws.peaks[k].fixedPosition, 1);
        EXPECT_EQ(ws.peaks[k].libraryInserted, 1);
    }
    // The nuclide without an emitting line in the range is not tried.
    EXPECT_EQ(At(1600), 0);
}

TEST_F(LibrarySearchTest, AnUnreadableLibraryFailsTheSearchButKeepsItsPeaks) {
    ws.params.PeakSearchLib.set("missing.lib");
    EXPECT_EQ(PeakSearch(ws), 0);
    EXPECT_FALSE(prompt.prompts().empty());
    EXPECT_EQ(ws.peaks.count, 1);
    // A full analysis stops there and reports the failure.
    EXPECT_EQ(FullAnalysis(ws), 0);
    EXPECT_FALSE(ws.analysisRunning);
    ws.params.PeakSearchLib.set("search.lib");
    EXPECT_EQ(FullAnalysis(ws), 1);
}

struct AuxiliaryTest : testing::SearchTest {
    AuxiliaryTest() {
        Build(2048, 200.0, {{600.0, 20000.0}});
        ws.params.UseAuxPeaks = 1;
        ws.params.AuxPeaksFile.set("aux.txt");
    }
    void Write(const std::string& text) {
        std::ofstream(dir / "aux.txt", std::ios::binary) << text;
    }
};

TEST_F(AuxiliaryTest, EntriesAreReadAndNamedPeaksBringTheirCompanions) {
    Write(
        "300.0 1.5 310.0\r\n"
        "1460.8 STEP\r\n"
        "  500 0.05\n"
        "700 1 710\n"
        "300 1 300.4\n"
        "-5 1 20\n"
        "garbage\n"
        "step 88.0\n"
        "12.5,2");
    ASSERT_EQ(PeakSearch(ws), 1);
    const AuxiliaryPeaks& aux = ws.auxiliaryPeaks;
    ASSERT_EQ(aux.count, 6);
    struct Entry {
        float energy, widthFactor, third;
    };
    const Entry expected[] = {{300.0f, 1.5f, 310.0f}, {1460.8f, 1.0f, -1.0f}, {500.0f, 1.0f, -1.0f},
                              {700.0f, 1.0f, 710.0f}, {300.0f, 1.0f, 300.4f}, {12.5f, 1.0f, -1.0f}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(aux.entries[i].energy, expected[i].energy) << i;
        EXPECT_FLOAT_EQ(aux.entries[i].widthFactor, expected[i].widthFactor) << i;
        EXPECT_FLOAT_EQ(aux.entries[i].third, expected[i].third) << i;
    }
    // 300 keV was found: its companion at 310 keV (channel 620) is inserted;
    // the one at 300.4 keV lies within a channel of it; 700 keV was not found.
    ASSERT_EQ(ws.peaks.count, 2) << ::testing::PrintToString(Centroids());
    EXPECT_EQ(ws.peaks[2].nearestChannel, 620);
    EXPECT_EQ(ws.peaks[2].significance, kInsertedSignificance);
}

TEST_F(AuxiliaryTest, AMissingOrBadlyNamedFileIsAWarningOnly) {
    for (const char* name : {"absent.txt", "fifteen_chars.x", "../aux.txt"}) {
        Write("300 1 310\n");
        prompt.Clear();
        ws.params.AuxPeaksFile.set(name);
        EXPECT_EQ(PeakSearch(ws), 1) << name;
        ASSERT_EQ(prompt.prompts().size(), 1u) << name;
        EXPECT_EQ(prompt.prompts()[0].text,
                  std::string("Could not open Auxillary Peaks file:- ") + name);
        EXPECT_EQ(prompt.prompts()[0].style, kOk | kIconWarning);
        EXPECT_EQ(ws.peaks.count, 1) << name;
        EXPECT_EQ(ws.auxiliaryPeaks.count, 0);
    }
}

TEST_F(AuxiliaryTest, TheTableKeepsTheFirst100Entries) {
    std::string text;
    for (int i = 1; i <= 105; ++i) text += std::to_string(100 + i) + " 1.2\n";
    Write(text);
    ASSERT_EQ(PeakSearch(ws), 1);
    EXPECT_EQ(ws.auxiliaryPeaks.count, 100);
    EXPECT_FLOAT_EQ(ws.auxiliaryPeaks.entries[99].energy, 200.0f);
    EXPECT_TRUE(prompt.Saw("the last 5 were ignored"));
}

struct CalibrationSearchTest : testing::SearchTest {
    CalibrationSearchTest() {
        // 150 peaks of growing size: many pass the doubled discriminator.
        std::vector<TestPeak> peaks;
        for (int i = 0; i < 150; ++i) peaks.push_back({100.0 + 50.0 * i, 400.0 + 60.0 * i * i});
        Build(8192, 100.0, peaks);
        ws.spectrum.calibration.widthFactorCoeff = {0.01f, 0.0f};
        ws.params.UseAuxPeaks = 1;  // restored afterwards, not used
        ws.params.AuxPeaksFile.set("absent.txt");
    }
};

TEST_F(CalibrationSearchTest, CancelLeavesEverythingAsItWas) {
    prompt.Queue(kAnswerCancel);
    EXPECT_EQ(SearchForCalibration(ws), 0);
    EXPECT_EQ(prompt.prompts()[0].text, "Clear the Energy and Shape Calibration ?");
    EXPECT_EQ(prompt.prompts()[0].caption, "There is an old Calibration for this Detector");
    EXPECT_EQ(prompt.prompts()[0].style, kYesNoCancel);
    EXPECT_EQ(ws.spectrum.calibration.energyTerms, 2.0f);
    EXPECT_EQ(ws.peaks.count, 0);
}

TEST_F(CalibrationSearchTest, SearchesLessSensitivelyUntilAtMost100Peaks) {
    prompt.Queue(kAnswerNo);  // keep the calibration
    ASSERT_EQ(SearchForCalibration(ws), 1);
    EXPECT_EQ(ws.spectrum.calibration.energyTerms, 2.0f);
    EXPECT_NE(
        std::find(status.shown.begin(), status.shown.end(), "Trying less sensitive Peak Search"),
        status.shown.end());
    // The last search runs at half the discriminator that gave 100 or fewer.
    EXPECT_GE(ws.peaks.count, 101);
    EXPECT_LT(ws.peaks.count, 150);
    EXPECT_EQ(ws.params.SearchDiscrim, 3.5f);
    EXPECT_EQ(ws.params.UseAuxPeaks, 1);
    EXPECT_EQ(ws.params.UseLibSearch, 0);
    EXPECT_FALSE(prompt.Saw("Auxillary"));  // that stage was off

    // Peaks exist now: a No keeps them without searching.
    prompt.Queue(kAnswerNo);
    prompt.Queue(kAnswerNo);
    const int count = ws.peaks.count;
    ws.peaks[1].significance = -1.0f;
    ASSERT_EQ(SearchForCalibration(ws), 1);
    EXPECT_EQ(prompt.prompts().back().text, "Repeat the Peak Search ?");
    EXPECT_EQ(prompt.prompts().back().caption, "There are already some Peaks found");
    EXPECT_EQ(ws.peaks.count, count);
    EXPECT_EQ(ws.peaks[1].significance, -1.0f);
}

TEST_F(CalibrationSearchTest, AnAutomatedRunClearsTheOldEnergyAndShapeCalibration) {
    ws.run.automated = true;
    ASSERT_EQ(SearchForCalibration(ws), 1);
    EXPECT_TRUE(prompt.prompts().empty());
    const DetectorCalibration& cal = ws.spectrum.calibration;
    EXPECT_EQ(cal.energyTerms, 0.0f);
    EXPECT_EQ(cal.energyCoeff[1], 0.0f);
    EXPECT_EQ(cal.widthType, 0.0f);
    EXPECT_EQ(cal.widthCoeff[0], 0.0f);
    EXPECT_EQ(cal.widthFactorCoeff[0], 0.01f);  // not one of the sixteen
    EXPECT_TRUE(ws.calibrationModified);
    EXPECT_GT(ws.peaks.count, 0);
}

}  // namespace
}  // namespace corvalites
