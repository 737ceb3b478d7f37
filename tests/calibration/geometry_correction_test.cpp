/*
 * Tests three steps: reading a counting-geometry correction file into the workspace table,
 * interpolating factors from that table, and applying them to efficiencies. GeometryCorrectionTest
 * writes the text to a fixture file and calls ReadGeometryCorrection on its path. That call fills
 * geometryCorrection, shows prompts on failure and sets params.geomCorrMarker to 0 when a read
 * fails. The marker starts at -1 so any change is visible.
 */
#include "calibration/geometry_correction.h"

#include <gtest/gtest.h>

#include <cmath>

#include "calibration/current_calibration.h"
#include "calibration_fixture.h"

namespace corvalites {
namespace {

struct GeometryCorrectionTest : ::testing::Test {
    GeometryCorrectionTest() { f.ws.params.geomCorrMarker = -1; }
    int Read(const std::string& text) {
        f.WriteFile("geo.txt", std::vector<std::uint8_t>(text.begin(), text.end()));
        return ReadGeometryCorrection(f.ws, f.Path("geo.txt"));
    }
    const GeometryCorrectionTable& table() const { return f.ws.geometryCorrection; }
    testing::CalibrationFixture f;
};

// Header lines up to the keyword, then pairs; a pair with a factor or an
// energy not above 0 is left out.
TEST_F(GeometryCorrectionTest, ReadsThePairsAfterTheKeyword) {
    // The numeric line before the keyword is treated as header, and keyword matching ignores case.
    // Of the five pairs, only 100 1.2 and 1000 0.8 have both values above 0. The text line among
    // them is skipped, and the LF-only last line is read too.
    ASSERT_EQ(Read("Beaker 500 ml\r\n100 9\r\nEnergy(keV)  Factor\r\n100 1.2\r\n200 0\r\n"
                   "300 -1\r\n-5 2\r\nnote\r\n1000 0.8\n"),
              1);
    EXPECT_TRUE(f.prompt.prompts().empty());
    ASSERT_EQ(table().count, 2);
    EXPECT_EQ(table().energy[1], 1000.0f);
    EXPECT_EQ(table().factor[1], 0.8f);
    EXPECT_EQ(f.ws.params.geomCorrMarker, -1);
}

TEST_F(GeometryCorrectionTest, BadFilesAreToldAndNotMarkedLoaded) {
    std::string hundred = "ENERGY(KEV)\n";
    for (int k = 1; k <= 100; ++k) hundred += std::to_string(10 * k) + " 1.1\n";
    struct Case {
        std::string text;
        const char* message;
        int count;
    };
    // count is what the table still holds after each failure: nothing without the keyword, the one
    // valid pair, or the first 100 lines.
    const Case cases[] = {
        {"100 1.2\n200 1.1\n", "Did not find the key-word:- 'ENERGY(KEV)'", 0},
        {"energy(kev)\n100 1.2\n200 0\n", "Read less than two valid energy lines", 1},
        {hundred, "Can only read 100 energy lines", 100},
    };
    for (const Case& c : cases) {
        f.prompt.Clear();
        f.ws.params.geomCorrMarker = -1;
        EXPECT_EQ(Read(c.text), 0) << c.message;
        EXPECT_TRUE(f.prompt.Saw(c.message)) << c.message;
        EXPECT_TRUE(f.prompt.Saw("Error reading Geometry correction file:- ")) << c.message;
        EXPECT_EQ(table().count, c.count) << c.message;
        EXPECT_EQ(f.ws.params.geomCorrMarker, 0) << c.message;
    }
    f.prompt.Clear();
    // A path that cannot be opened fails with its own prompt.
    EXPECT_EQ(ReadGeometryCorrection(f.ws, f.Path("missing.txt")), 0);
    EXPECT_TRUE(f.prompt.Saw("Could not open the file"));
}

TEST(GeometryCorrectionFactorTest, InterpolatesAndExtrapolatesInFileOrder) {
    GeometryCorrectionTable t;
    // An empty table gives 0, and a single point gives its factor at any energy.
    EXPECT_EQ(GeometryCorrectionFactor(t, 500.0f), 0.0f);
    t.count = 1;
    t.energy[0] = 100.0f;
    t.factor[0] = 1.25f;
    EXPECT_EQ(GeometryCorrectionFactor(t, 2000.0f), 1.25f);
    t.count = 3;
    t.energy = {100.0f, 200.0f, 400.0f};
    t.factor = {1.2f, 1.0f, 0.8f};
    // The end segments are extended. 50 keV gives 1.2 + 50 * 0.2 / 100 = 1.3, and 600 keV gives
    // 0.8 - 200 * 0.2 / 200 = 0.6.
    const std::pair<float, float> cases[] = {
        {100.0f, 1.2f}, {150.0f, 1.1f}, {300.0f, 0.9f}, {50.0f, 1.3f}, {600.0f, 0.6f},
    };
    for (auto [energy, factor] : cases)
        EXPECT_NEAR(GeometryCorrectionFactor(t, energy), factor, 1e-6) << energy;
    t.energy[1] = 100.0f;  // two points at one energy never divide by zero
    EXPECT_TRUE(std::isfinite(GeometryCorrectionFactor(t, 100.0f)));
}

// EfficiencyAt divides by the factor with the option on and a table loaded;
// a factor not above 0 leaves the efficiency alone.
TEST_F(GeometryCorrectionTest, EfficiencyIsDividedWhileInForce) {
    auto& cal = f.ws.spectrum.calibration;
    // A single term holding log(0.02) is expected to give efficiency 0.02 at both 661.7 and 3000
    // keV.
    cal.highOrder = 1.0f;
    cal.highCoeff[0] = std::log(0.02f);
    f.ws.spectrum.format = kFormatNative;
    ASSERT_EQ(Read("Energy(keV)\n100 1.25\n1000 1.25\n"), 1);
    EXPECT_NEAR(EfficiencyAt(f.ws, 661.7f, nullptr), 0.02f, 1e-7);
    EXPECT_EQ(MissingGeometryCorrection(f.ws), "");  // option off: not asked for
    f.ws.params.GeomCorr = 1;
    // 0.02 / 1.25 = 0.016.
    EXPECT_NEAR(EfficiencyAt(f.ws, 661.7f, nullptr), 0.016f, 1e-7);
    EXPECT_EQ(MissingGeometryCorrection(f.ws), "");
    // Extrapolated below 0 far beyond the points: no division there.
    f.ws.geometryCorrection.factor[1] = 0.25f;
    // A slope of (0.25 - 1.25) / 900 carries the factor to about -1.97 at 3000 keV.
    EXPECT_NEAR(EfficiencyAt(f.ws, 3000.0f, nullptr), 0.02f, 1e-7);

    f.ws.geometryCorrection.count = 0;
    f.ws.params.GeomCorrFile.set("geo.txt");
    // The message appears only when the option is on and the table is empty, and it names the
    // file.
    EXPECT_EQ(MissingGeometryCorrection(f.ws),
              "No Counting geometry correction factors are loaded from geo.txt");
}

}  // namespace
}  // namespace corvalites
