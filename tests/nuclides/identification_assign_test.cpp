// Line assignment after a nuclide is entered: combined lines, the line share
// test, the confirmation by limits of determination, and the room for
// assignments.

#include <vector>

#include "identification_fixture.h"

namespace corvalites {
namespace {

using testing::IdentificationTest;

// Lines of one nuclide within reach of the single peak at 1173.6 keV become one assignment.
// Emissions and their uncertainties add linearly, and the energy is the emission-weighted mean:
// (1173.0·0.3 + 1174.0·0.5) / 0.8 = 1173.625. With a third line the sums are 1.0 and 0.04 and the
// mean is (351.9 + 234.66 + 587.0) / 1.0 = 1173.56. The note looked for names the last pair
// joined.
TEST_F(IdentificationTest, LinesOfOnePeakAreCombinedAtTheirWeightedEnergy) {
    struct Case {
        std::vector<StagedLine> lines;
        float emission;
        float uncertainty;
        float energy;
        const char* note;
    };
    const std::vector<Case> cases = {
        {{{1173.0f, 0.3f, 0.01f}, {1174.0f, 0.5f, 0.02f}},
         0.8f,
         0.03f,
         1173.625f,
         "Combined 1173.0 keV line with 1174.0 keV line\r\n"},
        // A third line adds to what the first two made.
        {{{1173.0f, 0.3f, 0.01f}, {1173.3f, 0.2f, 0.01f}, {1174.0f, 0.5f, 0.02f}},
         1.0f,
         0.04f,
         1173.56f,
         "Combined 1173.3 keV line with 1174.0 keV line\r\n"},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty library and peak list. Peak and nuclide numbers in the
        // results count from 1.
        ws.library = {};
        ws.peaks.count = 0;
        AddPeak(1173.6f, 100.0f);
        AppendNuclide(ws.library, testing::Nuclide("Co-60", 5.27f, 'Y'), c.lines);
        Identify();
        ASSERT_EQ(ws.quant.assignments.size(), 1u);
        const LineAssignment& a = ws.quant.assignments[0];
        EXPECT_EQ(a.peak, 1);
        EXPECT_TRUE(a.combined);
        EXPECT_NEAR(a.emission, c.emission, 1e-6);
        EXPECT_NEAR(a.emissionUncert, c.uncertainty, 1e-6);
        EXPECT_NEAR(a.energy, c.energy, 1e-3);
        EXPECT_TRUE(Diagnosed(c.note)) << ws.quant.diagnosticText;
    }
}

TEST_F(IdentificationTest, WeakLineInAPeakOfAnotherNuclideIsDropped) {
    struct Case {
        const char* what;
        float lowestTableEnergy;  // 0: no interpolated efficiency table
        bool unconditional;
        bool weakLineKept;
    };
    // The 500 keV line of Weak is dropped by the share test. It is kept when its peak lies below
    // the lowest energy of an efficiency table in use, or when the peak is a peak search library
    // energy with unconditional reporting on.
    for (const Case& c : {Case{"share test", 0.0f, false, false},
                          Case{"below the efficiency table", 600.0f, false, true},
                          Case{"unconditional library peak", 0.0f, true, true}}) {
        ws.library = {};
        ws.peaks.count = 0;
        ws.quant.diagnosticText.clear();
        // A nonzero lowest energy switches the table on and puts the 300 and 500 keV peaks below
        // it. With 0 the table is off.
        ws.spectrum.efficiencyPointsInUse = c.lowestTableEnergy > 0.0f;
        ws.spectrum.efficiencyPoints.count = 2;
        ws.spectrum.efficiencyPoints.energy = {c.lowestTableEnergy, 2000.0f};
        ws.spectrum.efficiencyPoints.efficiency = {0.02f, 0.005f};
        // Only for the unconditional case is a peak search library with a 500 keV line written and
        // named, and the 500 keV peak flagged as a library energy.
        if (c.unconditional) {
            NuclideLibrary search;
            testing::Add(search, testing::Nuclide("Weak", 1.0f, 'D'), {{500.0f, 1.0f, 0.0f}});
            testing::PutLibrary(*this, "search.lib", testing::Bytes(search));
            ws.params.PeakSearchLib.set("search.lib");
        }
        ws.params.UnconditionalLibPeaks = c.unconditional ? 1 : 0;

        AddPeak(300.0f, 10.0f);
        AddPeak(500.0f, 100.0f, true, c.unconditional);
        AddPeak(700.0f, 12.0f);
        AddNuclide("Strong", {{500.0f, 1.0f, 0.0f}});
        // Amin = 10 from the 300 keV line (40 from the 700 keV line when the
        // 300 keV line lies below the table): the 500 keV line explains 0.1 %
        // of its peak, the 700 keV line 250 % (100 %) of its own.
        AddNuclide("Weak", {{300.0f, 1.0f, 0.0f}, {500.0f, 0.01f, 0.0f}, {700.0f, 0.3f, 0.0f}});
        Identify();

        std::vector<int> weakPeaks;
        // Nuclide 2 is Weak, the second one added.
        for (const LineAssignment& a : ws.quant.assignments)
            if (a.nuclide == 2) weakPeaks.push_back(a.peak);
        const std::vector<int> expected =
            c.weakLineKept ? std::vector<int>{1, 2, 3} : std::vector<int>{1, 3};
        EXPECT_EQ(weakPeaks, expected) << c.what;
        // The drop note appears exactly when the line is dropped.
        EXPECT_EQ(Diagnosed("Only 0.10 %  of  500.0 keV Peak was used.\r\n"), !c.weakLineKept)
            << c.what << "\n"
            << ws.quant.diagnosticText;
    }
}

TEST_F(IdentificationTest, MissingLinesAboveTheirLimitRemoveTheNuclide) {
    struct Case {
        const char* what;
        int threshold;
        bool peakAt200;
        float lowestTableEnergy;
        const char* removedAt;  // nullptr: kept
        std::vector<float> asked;
    };
    // The callback's 1 gamma per second is 20 % of the activity for a 0.5 yield. Below a threshold
    // of 25 the nuclide is removed at the first missing line asked about. At 20 it is kept after
    // both lines are asked, and 0 asks nothing. Two of three lines found skips the check, and a
    // table from 150 keV leaves the 100 keV line untested.
    const std::vector<Case> cases = {
        {"limit is 20 % of the activity", 25, false, 0.0f, " 100.0", {100.0f}},
        {"not below the threshold", 20, false, 0.0f, nullptr, {100.0f, 200.0f}},
        {"threshold 0 never removes", 0, false, 0.0f, nullptr, {}},
        {"more than half found", 25, true, 0.0f, nullptr, {}},
        {"lines below the table are not tested", 25, false, 150.0f, " 200.0", {200.0f}},
    };
    for (const Case& c : cases) {
        ws.library = {};
        ws.peaks.count = 0;
        ws.quant.diagnosticText.clear();
        ws.quant.activityText.clear();
        // A low minimum confidence lets the nuclide be entered with lines missing, so the
        // confirmation runs.
        ws.params.MinConfidence = 0.2f;
        ws.params.LODCheckThreshold = static_cast<std::int16_t>(c.threshold);
        ws.spectrum.efficiencyPointsInUse = c.lowestTableEnergy > 0.0f;
        ws.spectrum.efficiencyPoints.count = 2;
        ws.spectrum.efficiencyPoints.energy = {c.lowestTableEnergy, 2000.0f};
        ws.spectrum.efficiencyPoints.efficiency = {0.02f, 0.005f};
        if (c.peakAt200) AddPeak(200.0f, 5.0f);
        AddPeak(300.0f, 10.0f);  // Amin = 10
        // Expected lines: 100, 200, 300 keV; 45 keV (below 50 keV) and the
        // 400 keV line (under 5 % of the strongest) are not.
        AddNuclide("Nuc", {{45.0f, 1.0f, 0.0f},
                           {100.0f, 0.5f, 0.0f},
                           {200.0f, 0.5f, 0.0f},
                           {300.0f, 1.0f, 0.0f},
                           {400.0f, 0.04f, 0.0f}});
        std::vector<float> asked;
        // The callback records each energy whose limit is asked for, in order.
        Identify([&](float e) {
            asked.push_back(e);
            return 1.0;  // gammas per second: 100 L / (Y Amin) = 20 %
        });

        EXPECT_EQ(asked, c.asked) << c.what;
        EXPECT_EQ(ws.quant.identified.empty(), c.removedAt != nullptr) << c.what;
        const std::string found = c.peakAt200 ? "Nuc      - Only found 2 Peaks out of 3\r\n"
                                              : "Nuc      - Only found 1 Peaks out of 3\r\n";
        EXPECT_TRUE(Diagnosed("Entered  Nuc     \r\n" + found)) << c.what;
        if (c.removedAt) {
            EXPECT_EQ(
                ws.quant.activityText,
                std::string("Removed Nuc     , No Peak at ") + c.removedAt +
                    " keV.\r\nLimit of Determination was only 20% of Nuclide Activity.\r\n\r\n")
                << c.what;
            // Removal also withdraws the assignments already made for the nuclide.
            EXPECT_TRUE(ws.quant.assignments.empty()) << c.what;
        } else {
            EXPECT_EQ(ws.quant.activityText, "") << c.what;
        }
    }
}

// Six nuclides each want all 200 peaks, 1200 lines in all. The first five fill the 1000 places
// exactly, so the sixth is still identified but gets no assignment, and its 100 keV line is the
// first one refused.
TEST_F(IdentificationTest, AssignmentsStopAtTheirRoom) {
    std::vector<StagedLine> lines;
    for (int i = 0; i < 200; ++i) {
        const float e = 100.0f + 5.0f * static_cast<float>(i);
        AddPeak(e, 10.0f);
        lines.push_back({e, 1.0f, 0.0f});
    }
    for (int n = 0; n < 6; ++n)
        AppendNuclide(ws.library, testing::Nuclide("N" + std::to_string(n), 1.0f, 'Y'), lines);
    Identify();
    EXPECT_EQ(ws.quant.identified.size(), 6u);
    ASSERT_EQ(ws.quant.assignments.size(), static_cast<std::size_t>(kAssignmentRoom));
    EXPECT_EQ(ws.quant.assignments.back().nuclide, 5);
    EXPECT_TRUE(
        Diagnosed("No room for the  100.0 keV line of N5      : 1000 lines are assigned.\r\n"));
}

}  // namespace
}  // namespace corvalites
