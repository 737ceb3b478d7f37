// Merging the cascade summing library into the analysis library.

#include <vector>

#include "calibration/current_calibration.h"
#include "identification_fixture.h"
#include "nuclides/cascade_summing_library.h"

namespace corvalites {
namespace {

struct CascadeTest : testing::IdentificationTest {
    // Efficiencies come from three table points, so EfficiencyAt is read from this table in every
    // test of the fixture.
    CascadeTest() {
        // Efficiencies from a table, falling with energy.
        EfficiencyPoints& p = ws.spectrum.efficiencyPoints;
        p.count = 3;
        p.energy = {100.0f, 1000.0f, 3000.0f};
        p.efficiency = {0.05f, 0.01f, 0.004f};
        ws.spectrum.efficiencyPointsInUse = true;
        ws.quant.energyHigh = 3000.0f;
    }

    void PutFile(const std::string& text) {
        // LoadCascadeSummingLibrary reads this file from the libraries directory. Without it,
        // nothing is merged, as the missing-file test shows.
        testing::WriteBytes(ws.librariesDir() / "Sum Peaks Library.txt",
                            std::vector<std::uint8_t>(text.begin(), text.end()));
    }

    // 0.01 y eps(E1) eps(E2) / eps(Es)
    double SumEmission(double es, double y, double e1, double e2) const {
        auto eps = [&](double e) {
            return static_cast<double>(EfficiencyAt(ws, static_cast<float>(e), nullptr));
        };
        // Each sum line's emission is 0.01·y·eps(E1)·eps(E2)/eps(Es), with every efficiency taken
        // from the point table.
        return 0.01 * y * eps(e1) * eps(e2) / eps(es);
    }
};

TEST_F(CascadeTest, PseudoNuclidesAreBuiltFromSumPeaks) {
    NuclideRecord& co = AddNuclide("Co-60", {{1173.2f, 0.9985f, 0.0f}, {1332.5f, 0.9998f, 0.0f}});
    co.halfLife = 5.2711f;
    co.halfLifeUnit = 'Y';
    co.halfLifeUncert = 0.0008f;
    AddNuclide("Cs-137", {{661.7f, 0.851f, 0.0f}});
    PutFile(
        "Sums of coincident gammas\r\n"
        "Co-60\xE4S cascade sum\r\n"
        "2505.7 0.2 1173.2 1332.5\r\n"
        "2505.0 0.1 1173.2 1332.5\r\n"  // within 1 keV: adds to the line
        "1500.0 1.0 700.0 800.0\n"      // held in ascending energy
        "1400.0 5.0 1400.0 0\r\n"       // no second gamma: no line
        "X\xE4Y\r"
        "300 2 100 200");
    // Two pseudo-nuclides are added, Co-60ÄS and XÄY, bringing the library from 2 to 4 records.
    ASSERT_EQ(LoadCascadeSummingLibrary(ws), 2);
    EXPECT_TRUE(ws.library.modified);
    ASSERT_EQ(ws.library.nuclideCount(), 4);

    const NuclideRecord& sum = ws.library.records[2];
    // The name is padded with spaces to a fixed width, and the pseudo-nuclide has no description
    // or principal energy.
    EXPECT_EQ(sum.name.str(), "Co-60\xE4S ");
    EXPECT_EQ(sum.description.str(), "");
    EXPECT_EQ(sum.principalEnergy, 0.0f);
    // The half-life, its unit and its uncertainty come from Co-60, the main isotope named before
    // the separator.
    EXPECT_EQ(sum.halfLife, 5.2711f);
    EXPECT_EQ(sum.halfLifeUnit, 'Y');
    const auto lines = LinesOf(ws.library, 2);
    ASSERT_EQ(lines.size(), 2u);
    const double expected[] = {
        SumEmission(1500.0, 1.0, 700.0, 800.0),
        SumEmission(2505.7, 0.2, 1173.2, 1332.5) + SumEmission(2505.0, 0.1, 1173.2, 1332.5)};
    const float energies[] = {1500.0f, 2505.7f};
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(lines[i].energy, energies[i]);
        EXPECT_NEAR(lines[i].emission, expected[i], 1e-6 * expected[i]);
        // Each merged line gets an uncertainty of 5 % of its emission.
        EXPECT_NEAR(lines[i].uncertainty, 0.05 * expected[i], 1e-6 * expected[i]);
    }

    // Main isotope not in the library: 10000 minutes.
    const NuclideRecord& other = ws.library.records[3];
    EXPECT_EQ(other.name.str(), "X\xE4Y     ");
    EXPECT_EQ(other.halfLife, 10000.0f);
    EXPECT_EQ(other.halfLifeUnit, 'M');
    EXPECT_EQ(LinesOf(ws.library, 3).size(), 1u);
    // Loading the file raises no prompts.
    EXPECT_TRUE(prompt.prompts().empty());
}

TEST_F(CascadeTest, APseudoNuclideOfTheSameNameIsReplaced) {
    AddNuclide("Co-60", {{1173.2f, 0.9985f, 0.0f}});
    AddNuclide("Co-60\xE4S", {{999.0f, 0.5f, 0.0f}});
    AddNuclide("Cs-137", {{661.7f, 0.851f, 0.0f}});
    PutFile("Co-60\xE4S\r\n2505.7 0.2 1173.2 1332.5\r\n");
    ASSERT_EQ(LoadCascadeSummingLibrary(ws), 1);

    std::vector<std::string> names;
    for (const NuclideRecord& r : ws.library.records) names.push_back(DisplayName(r));
    // The old Co-60ÄS record and its 999 keV line are removed, so Cs-137 moves to index 1 and the
    // new record is appended last.
    EXPECT_EQ(names, (std::vector<std::string>{"Co-60", "Cs-137", "Co-60\xE4S"}));
    ASSERT_EQ(LinesOf(ws.library, 1).size(), 1u);
    EXPECT_EQ(LinesOf(ws.library, 1)[0].energy, 661.7f);
    ASSERT_EQ(LinesOf(ws.library, 2).size(), 1u);
    EXPECT_EQ(LinesOf(ws.library, 2)[0].energy, 2505.7f);
    // Three lines remain: one each for Co-60, Cs-137 and the new sum line.
    EXPECT_EQ(ws.library.lineCount(), 3);
}

TEST_F(CascadeTest, MissingFileIsPassedOverSilently) {
    AddNuclide("Co-60", {{1173.2f, 0.9985f, 0.0f}});
    EXPECT_EQ(LoadCascadeSummingLibrary(ws), 0);
    EXPECT_EQ(ws.library.nuclideCount(), 1);
    EXPECT_FALSE(ws.library.modified);
    EXPECT_TRUE(prompt.prompts().empty());
}

TEST_F(CascadeTest, IdentificationMergesExceptInTheFirstAutoCalPass) {
    ws.params.UseSumLibrary = 1;
    AddPeak(1173.2f, 10.0f);
    AddPeak(1332.5f, 10.0f);
    AddPeak(2505.7f, 0.1f);
    AddNuclide("Co-60", {{1173.2f, 0.9985f, 0.0f}, {1332.5f, 0.9998f, 0.0f}});
    PutFile("Co-60\xE4S\r\n2505.7 10 1173.2 1332.5\r\n");

    ws.quant.autoCalFirstPass = true;
    // In the first auto-calibration pass the sum library is not merged, so only Co-60 is found and
    // the library stays unmodified.
    Identify();
    EXPECT_EQ(IdentifiedNames(), "Co-60;");
    EXPECT_FALSE(ws.library.modified);

    ws.quant.autoCalFirstPass = false;
    Identify();
    EXPECT_EQ(IdentifiedNames(), "Co-60;Co-60\xE4S;");
    EXPECT_TRUE(ws.library.modified);
}

}  // namespace
}  // namespace corvalites
