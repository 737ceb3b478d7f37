/*
 * Checks two functions. ParseEnergyList turns the text of an energy list file into energies or
 * coefficients, plus a truncation flag. EnergyListText writes a CalibrationPoints list in a form
 * the parser reads back.
 */
#include "calibration/energy_list_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace corvalites {
namespace {

TEST(EnergyListFile, ReadsTheNumberStartingEachLineFromTheThirdLine) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<float> energies;
    };
    const std::vector<Case> cases = {
        {"written list",
         "Energies Used for Energy Calibration\r\n\r\n   59.54\r\n  661.66\r\n",
         {59.54f, 661.66f}},
        {"the first two lines are never energies", "122.06\n136.47\n661.66\n", {661.66f}},
        {"lines without a leading number are skipped",
         "title\n\nCo-57 122.06\n\n  1173.23 keV Co-60\nremark\n1332.49",
         {1173.23f, 1332.49f}},
        {"CR alone ends lines too", "title\r\r88.03\r122.06\r", {88.03f, 122.06f}},
        {"not finite or not above 0", "t\n\nnan\ninf\n-5\n0\n1e39\n1e-60\n511\n", {511.0f}},
        {"no numbers at all", "Energies Used for Energy Calibration\r\n\r\nnone\r\n", {}},
        {"empty file", "", {}},
    };
    // None of these texts starts with a coefficients line, and none holds more than 100 energies.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EnergyListContents read = ParseEnergyList(c.text);
        EXPECT_FALSE(read.coefficients);
        EXPECT_EQ(read.energies, c.energies);
        EXPECT_FALSE(read.truncated);
    }
}

TEST(EnergyListFile, KeepsAtMostOneHundredEnergies) {
    std::string text = "title\n\n";
    // Energies 10 to 1000 in steps of 10, one per line, after the two skipped lines.
    for (int i = 1; i <= 100; ++i) text += std::to_string(10 * i) + "\n";
    EnergyListContents read = ParseEnergyList(text);
    EXPECT_EQ(read.energies.size(), 100u);
    EXPECT_FALSE(read.truncated);  // exactly 100: nothing lost

    // The 101st energy is the one dropped, so the last one kept is still 1000, and truncated
    // reports the loss.
    read = ParseEnergyList(text + "2000\n");
    ASSERT_EQ(read.energies.size(), 100u);
    EXPECT_TRUE(read.truncated);
    EXPECT_FLOAT_EQ(read.energies.back(), 1000.0f);
}

// A coefficients line is usable with a non-zero, finite coefficient 1; any
// other is ignored and the file read as an energy list from line 3.
TEST(EnergyListFile, CoefficientsLine) {
    // An empty coefficients means the line must be rejected.
    struct Case {
        const char* name;
        std::string firstLine;
        std::optional<std::array<float, 3>> coefficients;
    };
    const std::vector<Case> cases = {
        {"three coefficients", "Coefficients 0.25 0.3662 2.5e-7",
         std::array<float, 3>{0.25f, 0.3662f, 2.5e-7f}},
        {"any case, two coefficients", "COEFFICIENTS: -1.5 0.5",
         std::array<float, 3>{-1.5f, 0.5f, 0.0f}},
        {"gain 0 is ignored", "Coefficients 0.25 0 2.5e-7", std::nullopt},
        {"a gain that is not a number", "Coefficients 0.25 nan", std::nullopt},
        {"an infinite offset", "Coefficients inf 0.5", std::nullopt},
        {"no offset or gain", "Coefficients", std::nullopt},
        {"the word must come first", "Energy Coefficients 0.25 0.3662", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each first line is followed by a blank line and one energy, so a rejected line shows as
        // that energy being read.
        const EnergyListContents read = ParseEnergyList(c.firstLine + "\r\n\r\n  661.66\r\n");
        ASSERT_EQ(read.coefficients.has_value(), c.coefficients.has_value());
        if (c.coefficients) {
            EXPECT_EQ(*read.coefficients, *c.coefficients);
            EXPECT_TRUE(read.energies.empty());
        } else {
            EXPECT_EQ(read.energies, std::vector<float>{661.66f});
        }
    }
}

TEST(EnergyListFile, WritesTheEnergiesAboveZeroInListOrder) {
    CalibrationPoints list;
    list.count = 5;
    // Zero and negative energies are left out of the text. The sixth point lies beyond count and
    // must not be written.
    const float energies[] = {661.66f, 0.0f, 59.54f, -3.0f, 1332.49f};
    for (int i = 0; i < 5; ++i) list.points[static_cast<std::size_t>(i)].energy = energies[i];
    list.points[5].energy = 88.0f;  // beyond the list
    const std::string text = EnergyListText(list);
    EXPECT_EQ(text,
              "Energies Used for Energy Calibration\r\n\r\n"
              "  661.66\r\n"
              "   59.54\r\n"
              " 1332.49\r\n");
    // The written heading fills exactly the two skipped lines, so the text parses back to the same
    // energies.
    EXPECT_EQ(ParseEnergyList(text).energies, (std::vector<float>{661.66f, 59.54f, 1332.49f}));
}

}  // namespace
}  // namespace corvalites
