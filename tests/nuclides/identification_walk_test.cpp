// The identification walk: tolerance, half-life and main isotope checks,
// confidence, the decision, unconditional reporting, Esc, and the diagnostic
// report it writes.

#include <cmath>

#include "calibration/energy_tolerance.h"
#include "identification_fixture.h"

namespace corvalites {
namespace {

using testing::IdentificationTest;

// With base T the tolerance is T·(0.5 + E/2000), half as much again while recalibrating, except
// that exactly 511 keV gets T itself. For example, 100 keV gives 2·0.55 = 1.1, 510 keV gives 1.51,
// and 1000 keV gives 2.0, or 3.0 when recalibrating.
TEST(EnergyToleranceTest, FormulaAndAnnihilationLine) {
    struct Case {
        float energy;
        bool reCalibrating;
        float expected;
    };
    for (const Case& c :
         {Case{1000.0f, false, 2.0f}, Case{1000.0f, true, 3.0f}, Case{100.0f, false, 1.1f},
          Case{511.0f, false, 2.0f}, Case{511.0f, true, 2.0f}, Case{510.0f, false, 1.51f},
          Case{512.0f, false, 1.512f}}) {
        EXPECT_NEAR(EnergyTolerance(2.0f, c.energy, c.reCalibrating), c.expected, 1e-5)
            << c.energy << " " << c.reCalibrating;
    }
}

TEST_F(IdentificationTest, AnnihilationLineMatchesWithinTheBaseTolerance) {
    // 0.9 keV off: inside T = 1 at 511, outside tol(E) = 0.75 at 509.
    AddPeak(509.9f, 10.0f);
    AddPeak(511.9f, 10.0f);
    AddNuclide("Ann", {{511.0f, 1.0f, 0.0f}});
    AddNuclide("Near", {{509.0f, 1.0f, 0.0f}});
    // Near's only line misses its peak, so only Ann is entered.
    Identify();
    EXPECT_EQ(IdentifiedNames(), "Ann;");
    EXPECT_TRUE(Diagnosed("Matched  511.0 with  511.9"));
    EXPECT_TRUE(Diagnosed("No Peak at  509.0"));
}

// A nuclide is rejected before it is considered when the interval, taken without its sign, exceeds
// 20 times the longer of its own and its parent's half-life. So 41 / 2 = 20.5 rejects and 40 / 2 =
// 20 does not. A 1440-minute parent lets 41 minutes pass, while a 1-minute parent leaves the own 2
// minutes in force.
TEST_F(IdentificationTest, HalfLifeCheckUsesTheLongerParentAndTheAbsoluteInterval) {
    struct Case {
        double interval;
        float halfLife;  // minutes
        float parent;    // minutes, 0: no parent
        bool rejected;
    };
    for (const Case& c : {Case{41.0, 2.0f, 0.0f, true}, Case{40.0, 2.0f, 0.0f, false},
                          Case{-41.0, 2.0f, 0.0f, true}, Case{41.0, 2.0f, 1440.0f, false},
                          Case{41.0, 2.0f, 1.0f, true},
                          // no half-life: never rejected for it
                          Case{1.0e6, 0.0f, 0.0f, false}}) {
        ws.library = {};
        ws.quant.diagnosticText.clear();
        ws.quant.decayIntervalMinutes = c.interval;
        NuclideRecord& rec = AddNuclide("Short", {{300.0f, 1.0f, 0.0f}}, 0.0f, c.halfLife);
        if (c.parent > 0.0f) {
            rec.hasParent = 1;
            rec.parentHalfLife = c.parent;
        }
        Identify();
        const bool rejected = Diagnosed("Rejected Short   , Halflife was too short.\r\n");
        EXPECT_EQ(rejected, c.rejected) << c.interval << " " << c.parent;
        EXPECT_EQ(Diagnosed("Considering Short   \r\n"), !c.rejected) << c.interval;
    }
}

// A nuclide named after its main isotope plus 0xE4 and a suffix needs that isotope already
// entered, in library order. So the entry before Co-60 is rejected and the one after it is
// entered.
TEST_F(IdentificationTest, DerivedNuclideNeedsItsMainIsotopeIdentifiedFirst) {
    AddPeak(1173.0f, 10.0f);
    AddPeak(2505.0f, 1.0f);
    // The range is raised so the 2505.7 keV line falls inside it.
    ws.quant.energyHigh = 3000.0f;
    AddNuclide("Co-60\xE4S", {{2505.7f, 1.0f, 0.0f}});  // before its main isotope
    AddNuclide("Co-60", {{1173.2f, 1.0f, 0.0f}});
    AddNuclide("Co-60\xE4T", {{2505.7f, 1.0f, 0.0f}});  // after it
    Identify();
    EXPECT_TRUE(Diagnosed("Rejected Co-60\xE4S , Main Isotope was not found.\r\n"));
    EXPECT_EQ(IdentifiedNames(), "Co-60;Co-60\xE4T;");
}

TEST_F(IdentificationTest, ConfidenceIsTheFoundYieldFractionDecayedOverTheInterval) {
    // Three significant lines, two found; a weak unmatched line (not above
    // a quarter of the strongest) does not count.
    struct Case {
        double interval;
        double expected;
    };
    // 0.09 is not above a quarter of 0.4, so the 500 keV line is left out of the total, giving 0.7
    // / 0.9 ≈ 0.778. A negative interval applies no decay. 1000 minutes against a 2000-minute
    // half-life multiplies by exp(-0.0125) ≈ 0.988.
    const double fraction = (0.4 + 0.3) / (0.4 + 0.3 + 0.2);
    for (const Case& c : {Case{0.0, fraction}, Case{-100.0, fraction},
                          Case{1000.0, fraction * std::exp(-0.025 * 1000.0 / 2000.0)}}) {
        ws.library = {};
        ws.peaks.count = 0;
        ws.quant.decayIntervalMinutes = c.interval;
        AddPeak(200.0f, 10.0f);
        AddPeak(400.0f, 10.0f);
        AddNuclide("Nuc",
                   {{200.0f, 0.4f, 0.0f},
                    {300.0f, 0.2f, 0.0f},
                    {400.0f, 0.3f, 0.0f},
                    {500.0f, 0.09f, 0.0f}},
                   0.0f, 2000.0f);
        Identify();
        ASSERT_EQ(ws.quant.identified.size(), 1u) << c.interval;
        EXPECT_NEAR(ws.quant.identified[0].confidence, c.expected, 1e-6) << c.interval;
    }
}

TEST_F(IdentificationTest, PrincipalLineOverridesLowConfidence) {
    ws.params.MinConfidence = 0.9f;
    AddPeak(300.0f, 10.0f);
    // Half the yield found: below the minimum either way.
    AddNuclide("WithPri", {{300.0f, 0.5f, 0.0f}, {600.0f, 0.5f, 0.0f}}, 300.0f);
    AddNuclide("NoPri", {{300.0f, 0.5f, 0.0f}, {700.0f, 0.5f, 0.0f}});
    AddNuclide("PriMiss", {{300.0f, 0.5f, 0.0f}, {800.0f, 0.5f, 0.0f}}, 800.0f);
    Identify();
    EXPECT_EQ(IdentifiedNames(), "WithPri;");
    EXPECT_EQ(ws.quant.identified[0].principalPeak, 1);
    EXPECT_TRUE(Diagnosed("Rejected  NoPri   \r\n"));
    EXPECT_TRUE(Diagnosed("Rejected  PriMiss \r\n"));
}

TEST_F(IdentificationTest, PrincipalPeakOnlyTakesTheStrongestLinesPeak) {
    // The peak of the strongest line becomes the principal peak, but the confidence 0.6 / 1.1 ≈
    // 0.55 still decides entry.
    ws.params.PrincipalPeakOnly = 1;
    ws.params.MinConfidence = 0.9f;
    AddPeak(300.0f, 10.0f);
    AddNuclide("Nuc", {{300.0f, 0.6f, 0.0f}, {600.0f, 0.5f, 0.0f}});
    Identify();
    // The peak is recorded, but the nuclide has no principal line of its
    // own, so it is still rejected on its confidence.
    EXPECT_TRUE(ws.quant.identified.empty());
    EXPECT_TRUE(Diagnosed("Rejected  Nuc"));

    ws.params.MinConfidence = 0.1f;
    // The second run on the same workspace must start from an empty identified list, as the size
    // check of 1 relies on.
    Identify();
    ASSERT_EQ(ws.quant.identified.size(), 1u);
    EXPECT_EQ(ws.quant.identified[0].principalPeak, 1);
}

TEST_F(IdentificationTest, UnconditionalNuclidesUseLibraryPeaksWithWiderWindow) {
    // The peak search library's 1332.5 keV line is what lets the flagged peak use the widened
    // window.
    NuclideLibrary search;
    testing::Add(search, testing::Nuclide("co-60", 5.27f, 'Y'), {{1332.5f, 1.0f, 0.0f}});
    testing::PutLibrary(*this, "search.lib", testing::Bytes(search));
    ws.params.PeakSearchLib.set("search.lib");
    // Not present (no area) and 1.6 keV off: tol(1332.5) = 1.17, + 1 keV.
    AddPeak(1334.1f, 5.0f, false, true);
    AddNuclide("Co-60", {{1173.2f, 1.0f, 0.0f}, {1332.5f, 1.0f, 0.0f}});
    const auto zeroLimit = [](float) { return 0.0; };  // removes whatever is checked

    // Without unconditional reporting the absent, off-energy peak matches nothing.
    ws.params.UnconditionalLibPeaks = 0;
    Identify(zeroLimit);
    EXPECT_TRUE(ws.quant.identified.empty());

    ws.params.UnconditionalLibPeaks = 1;
    // Entered unconditionally, the nuclide escapes the limit check despite a threshold of 50 and a
    // limit of 0. It gets no principal peak, no removal text and no prompt.
    ws.params.LODCheckThreshold = 50;
    Identify(zeroLimit);
    ASSERT_EQ(ws.quant.identified.size(), 1u);
    EXPECT_TRUE(ws.quant.identified[0].unconditional);
    EXPECT_EQ(ws.quant.identified[0].principalPeak, 0);
    EXPECT_EQ(ws.quant.activityText, "");
    // Its line is assigned to the library peak.
    ASSERT_EQ(ws.quant.assignments.size(), 1u);
    EXPECT_EQ(ws.quant.assignments[0].peak, 1);
    EXPECT_TRUE(prompt.prompts().empty());
}

TEST_F(IdentificationTest, MissingPeakSearchLibraryIsReportedOnce) {
    ws.params.UnconditionalLibPeaks = 1;
    ws.params.PeakSearchLib.set("absent.lib");
    AddPeak(300.0f, 10.0f);
    AddNuclide("One", {{300.0f, 1.0f, 0.0f}});
    AddNuclide("Two", {{300.0f, 1.0f, 0.0f}});
    // Both nuclides need the absent library, yet the user is told only once, and both are still
    // identified from the 300 keV peak.
    Identify();
    EXPECT_EQ(IdentifiedNames(), "One;Two;");
    EXPECT_EQ(prompt.prompts().size(), 1u);
}

TEST_F(IdentificationTest, EscStopsBetweenNuclidesKeepingWhatWasEntered) {
    ws.params.LODCheckThreshold = 10;
    AddPeak(300.0f, 10.0f);
    AddPeak(400.0f, 10.0f);
    // Half its lines missing: its confirmation asks for a limit.
    AddNuclide("First", {{300.0f, 1.0f, 0.0f}, {350.0f, 1.0f, 0.0f}});
    AddNuclide("Second", {{400.0f, 1.0f, 0.0f}});
    // The user presses Esc while the first nuclide is being confirmed.
    Identify([&](float) {
        ws.stop.Request();
        return 1.0;
    });
    EXPECT_EQ(IdentifiedNames(), "First;");
    EXPECT_EQ(ws.quant.assignments.size(), 1u);
    EXPECT_TRUE(ws.quant.aborted);
    EXPECT_FALSE(Diagnosed("Second"));
}

TEST_F(IdentificationTest, IdentifiedListRefusesBeyondItsRoom) {
    // One nuclide more than the room, each with its own peak. The last, N299, is refused with a
    // note naming the 299 places.
    for (int i = 0; i < kIdentifiedRoom + 1; ++i) {
        const float e = 100.0f + 5.0f * static_cast<float>(i);
        AddPeak(e, 10.0f);
        AddNuclide("N" + std::to_string(i), {{e, 1.0f, 0.0f}});
    }
    Identify();
    EXPECT_EQ(ws.quant.identified.size(), static_cast<std::size_t>(kIdentifiedRoom));
    EXPECT_EQ(ws.quant.assignments.size(), static_cast<std::size_t>(kIdentifiedRoom));
    EXPECT_TRUE(
        Diagnosed("Not entered N299    , the list of 299 identified nuclides is full.\r\n"));
}

TEST_F(IdentificationTest, BackgroundNoteWhenEveryStrongLineHasSomePeak) {
    // A rejected nuclide gets the note when each of its lines above half the
    // strongest (in the range) has a peak of the list, present or not, within
    // tol(E); so does one without any such line. With no line in the range
    // the strongest is 0 and every line with some emission must have a peak.
    ws.params.BkgSubtract = 1;
    ws.params.MinConfidence = 1.1f;  // every nuclide is rejected
    AddPeak(300.0f, 0.0f, false);    // taken by background subtraction
    AddPeak(900.0f, 50.0f);
    // Gone's 300.2 keV line finds the background-taken peak within tol(300) ≈ 0.65, and its 0.3
    // line is not above half of 0.8, so it gets the note. Missing's 0.6 line at 1500 keV has no
    // peak. Outside has no emitting line in range, so its 2500 keV line needs a peak and has none.
    // Zeroes has no line with emission, so nothing needs a peak.
    AddNuclide("Gone", {{300.2f, 0.8f, 0.0f}, {900.0f, 0.6f, 0.0f}, {1500.0f, 0.3f, 0.0f}});
    AddNuclide("Missing", {{300.2f, 0.8f, 0.0f}, {1500.0f, 0.6f, 0.0f}});
    AddNuclide("Outside", {{300.0f, 0.0f, 0.0f}, {2500.0f, 0.9f, 0.0f}});
    AddNuclide("Zeroes", {{700.0f, 0.0f, 0.0f}});
    AddNuclide("NoLines", {});
    Identify();
    struct Case {
        const char* name;
        bool note;
    };
    for (const Case& c : {Case{"Gone    ", true}, Case{"Missing ", false}, Case{"Outside ", false},
                          Case{"Zeroes  ", true}, Case{"NoLines ", true}}) {
        EXPECT_TRUE(Diagnosed(std::string("Rejected  ") + c.name + "\r\n")) << c.name;
        EXPECT_EQ(Diagnosed(std::string(" ") + c.name +
                            " may have been eliminated by Background Subtraction.\r\n"),
                  c.note)
            << c.name << "\n"
            << ws.quant.diagnosticText;
    }
}

TEST_F(IdentificationTest, DiagnosticReportOfASmallSpectrum) {
    ws.params.BkgSubtract = 1;
    AddPeak(121.8f, 50.0f);
    AddPeak(344.3f, 20.0f);
    AddPeak(661.2f, 90.0f);
    AddPeak(662.4f, 5.0f);
    AddPeak(1460.0f, 0.0f, false);  // taken by background subtraction
    AddNuclide("Cs-137", {{661.66f, 0.851f, 0.002f}}, 661.66f);
    AddNuclide("Eu-152", {{121.78f, 0.2853f, 0.0f},
                          {244.70f, 0.0755f, 0.0f},
                          {344.28f, 0.2659f, 0.0f},
                          {1408.0f, 0.2087f, 0.0f}});
    AddNuclide("K-40", {{1460.8f, 0.1066f, 0.0f}}, 1460.8f);
    AddNuclide("Co-60", {{1173.2f, 0.9985f, 0.0f}, {1332.5f, 0.9998f, 0.0f}}, 1332.5f);
    // Both peaks near 661.66 keV lie within tol ≈ 0.83, and the one at 661.2 is used. Eu-152
    // reaches (0.2853 + 0.2659) / 0.8354 ≈ 0.6598, above the 0.5 minimum. K-40's background-taken
    // 1460 keV peak lies within tol(1460.8) ≈ 1.23, which earns its note; Co-60 has no peak at
    // all.
    Identify();

    EXPECT_EQ(ws.quant.diagnosticText,
              "Considering Cs-137  \r\n"
              "Matched  661.7 with  661.2, Yld:- 0.8510\r\n"
              "Matched  661.7 with  662.4, Yld:- 0.8510\r\n"
              "Used Peak at  661.2\r\n"
              "Yields found/Total Yield : 1.0000\r\n"
              "Conf, Value : 1.0000\r\n"
              "Entered  Cs-137  \r\n"
              "Considering Eu-152  \r\n"
              "Matched  121.8 with  121.8, Yld:- 0.2853\r\n"
              "No Peak at  244.7, Yld:- 0.0755\r\n"
              "Matched  344.3 with  344.3, Yld:- 0.2659\r\n"
              "No Peak at 1408.0, Yld:- 0.2087\r\n"
              "Yields found/Total Yield : 0.6598\r\n"
              "Conf, Value : 0.6598\r\n"
              "Entered  Eu-152  \r\n"
              "Eu-152   - Only found 2 Peaks out of 4\r\n"
              "Considering K-40    \r\n"
              "No Peak at 1460.8, Yld:- 0.1066\r\n"
              "Yields found/Total Yield : 0.0000\r\n"
              "Conf, Value : 0.0000\r\n"
              "Rejected  K-40    \r\n"
              " K-40     may have been eliminated by Background Subtraction.\r\n"
              "Considering Co-60   \r\n"
              "No Peak at 1173.2, Yld:- 0.9985\r\n"
              "No Peak at 1332.5, Yld:- 0.9998\r\n"
              "Yields found/Total Yield : 0.0000\r\n"
              "Conf, Value : 0.0000\r\n"
              "Rejected  Co-60   \r\n");
    // The fixture's threshold of 0 turns the limit check off, so no removal text is written.
    EXPECT_EQ(ws.quant.activityText, "");

    ASSERT_EQ(ws.quant.identified.size(), 2u);
    // Peak 3 is the 661.2 keV peak. Eu-152 has no principal energy, so its principal peak is 0.
    EXPECT_EQ(ws.quant.identified[0].principalPeak, 3);
    EXPECT_EQ(ws.quant.identified[1].principalPeak, 0);
    struct Expected {
        int nuclide;
        int peak;
        float energy;
    };
    // Assignments keep the line's library energy, not the centroid, and each is still marked
    // pending.
    const Expected expected[] = {{1, 3, 661.66f}, {2, 1, 121.78f}, {2, 2, 344.28f}};
    ASSERT_EQ(ws.quant.assignments.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const LineAssignment& a = ws.quant.assignments[i];
        EXPECT_EQ(a.nuclide, expected[i].nuclide) << i;
        EXPECT_EQ(a.peak, expected[i].peak) << i;
        EXPECT_EQ(a.energy, expected[i].energy) << i;
        EXPECT_EQ(a.pending, 1) << i;
    }
}

}  // namespace
}  // namespace corvalites
