// Detector calibration files that hold no usable calibration: random bytes,
// and records with values no calibration produces, are refused with a message
// naming the file and the fault; sections that were never calibrated, and the
// calibrations this project writes, still load.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <random>

#include "calibration/calibration_file.h"
#include "calibration_fixture.h"
#include "platform/file_io.h"

namespace corvalites {
namespace {

using testing::CalibratedRecord;
using testing::CalibrationFileImage;

// These values are written into record fields to make impossible calibrations, and into
// never-calibrated sections that must still load.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// `s` is the spectrum record that LoadDetectorCalibration fills, so each test can see whether
// anything was taken from a refused file.
struct CheckTest : ::testing::Test {
    testing::CalibrationFixture f;
    SpectrumRecord& s = f.ws.spectrum;

    // Det_01.cal with geometry 1 (which carries the detector-wide part) and 2.
    void WriteWith(const DetectorCalibration& first) {
        // CalibrationFileImage gives 50 records with geometries 1 and 2 calibrated. The encoded
        // record then overwrites the first kCalibrationRecordSize bytes, the first record, and the
        // rest of the image is kept.
        auto image = CalibrationFileImage(50, {1, 2});
        const auto bytes = EncodeCalibration(first);
        std::copy(bytes.begin(), bytes.end(), image.begin());
        f.WriteFile("Det_01.cal", image);
    }
    // This is the prefix of every refusal. Tests test it with rfind(prefix, 0) == 0, which holds
    // only when the text starts with it.
    std::string Refusal() const {
        return "The calibration file " + f.Path("Det_01.cal").string() + " cannot be used";
    }
};

// The fixed seed makes the 20 files the same on every run. Before each load, the calibration and
// detector number are set to known values, so any part taken from the random file would show.
TEST_F(CheckTest, RandomBytesAreRefused) {
    std::mt19937 random(20240401);
    for (int file = 0; file < 20; ++file) {
        std::vector<std::uint8_t> bytes(50 * kCalibrationRecordSize);
        for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
        f.WriteFile("Det_01.cal", bytes);
        s.calibration = CalibratedRecord(5);
        s.info.DetectorFile = 5;
        f.prompt.Clear();
        SCOPED_TRACE(file);
        EXPECT_EQ(LoadDetectorCalibration(f.ws, 1, 1, false), 0);
        ASSERT_EQ(f.prompt.prompts().size(), 1u);
        EXPECT_EQ(f.prompt.prompts()[0].text.rfind(Refusal(), 0), 0u) << f.prompt.prompts()[0].text;
        EXPECT_EQ(s.calibration, CalibratedRecord(5));  // nothing of it taken
        EXPECT_EQ(s.info.DetectorFile, 5);
    }
}

// `told` only has to occur somewhere in the message. `geometryPart` is set for the efficiency,
// crossover and linear-polynomial faults, where the energy and shape still load but the geometry's
// efficiency does not.
struct Impossible {
    const char* name;
    std::function<void(DetectorCalibration&)> change;
    const char* told;
    bool geometryPart = false;  // the detector-wide part still loads
};

// Lets gtest print a case by its name rather than by the bytes of a struct that holds a
// std::function.
void PrintTo(const Impossible& c, std::ostream* out) {
    *out << c.name;
}

class ImpossibleValues : public CheckTest, public ::testing::WithParamInterface<Impossible> {};

// Geometry 1's record is corrupted. Loading geometry 2 afterwards succeeds only when the corrupted
// fields are not detector-wide, so a broken detector-wide part also refuses every other geometry.
TEST_P(ImpossibleValues, AreRefused) {
    const Impossible& c = GetParam();
    DetectorCalibration first = CalibratedRecord(1);
    c.change(first);
    WriteWith(first);
    s.calibration = CalibratedRecord(5);

    EXPECT_EQ(LoadDetectorCalibration(f.ws, 1, 1, false), 0);
    ASSERT_EQ(f.prompt.prompts().size(), 1u);
    const std::string& text = f.prompt.prompts()[0].text;
    EXPECT_EQ(text.rfind(Refusal(), 0), 0u) << text;
    EXPECT_NE(text.find(c.told), std::string::npos) << text;
    if (c.geometryPart) {
        EXPECT_NE(text.find("for geometry 1"), std::string::npos) << text;
        EXPECT_EQ(s.calibration.energyCoeff, first.energyCoeff);
        EXPECT_EQ(s.calibration.lowCoeff, CalibratedRecord(5).lowCoeff);
    } else {
        EXPECT_EQ(s.calibration, CalibratedRecord(5));
    }
    // The other geometries of the file do not help it.
    EXPECT_EQ(LoadDetectorCalibration(f.ws, 1, 2, false), c.geometryPart ? 1 : 0);
}

// The fixture spectrum has 4096 channels; the record's gain is 0.25 keV per
// channel and its width 2 + 0.001 E channels.
INSTANTIATE_TEST_SUITE_P(
    Calibrations, ImpossibleValues,
    ::testing::Values(
        Impossible{"EnergyTermsAboveThree", [](auto& c) { c.energyTerms = 4.0f; },
                   "the energy calibration has 4 terms (0 to 3 expected)"},
        Impossible{"EnergyTermsNegative", [](auto& c) { c.energyTerms = -1.0f; }, "has -1 terms"},
        Impossible{"EnergyTermsNaN", [](auto& c) { c.energyTerms = kNaN; }, "has nan terms"},
        Impossible{"ZeroGain", [](auto& c) { c.energyCoeff[1] = 0.0f; },
                   "its energy does not increase with the channel (gain 0 keV per channel)"},
        Impossible{"NegativeGain", [](auto& c) { c.energyCoeff[1] = -0.25f; },
                   "gain -0.25 keV per channel"},
        Impossible{"ConstantOnly", [](auto& c) { c.energyTerms = 1.0f; }, "constant term only"},
        Impossible{"QuadraticTurnsBack",
                   [](auto& c) {
                       // With three terms the quadratic coefficient counts. The slope 0.25 − 2 ×
                       // 1e-4 × c falls to zero at c = 1250, inside the 4096 channels.
                       c.energyTerms = 3.0f;
                       c.energyCoeff[2] = -1e-4f;  // slope 0 at channel 1250
                   },
                   "does not increase with the channel"},
        Impossible{"EnergyCoefficientInfinite", [](auto& c) { c.energyCoeff[0] = kInf; },
                   "an energy calibration coefficient is not a number"},
        Impossible{"UnusedGainNaN",  // the default width divides by it
                   [](auto& c) {
                       // The terms are zero, yet the gain is still checked.
                       c.energyTerms = 0.0f;
                       c.energyCoeff[1] = kNaN;
                   },
                   "an energy calibration coefficient is not a number"},
        Impossible{"EnergyPointsBeyond25", [](auto& c) { c.energyPointCount = 26.0f; },
                   "keeps 26 reference energies"},
        Impossible{"EnergyPointNaN", [](auto& c) { c.energyPoints[1] = kNaN; },
                   "a reference energy of its energy calibration is not a number"},
        Impossible{"WidthTypeSeven", [](auto& c) { c.widthType = 7.0f; },
                   "its peak width calibration is of type 7"},
        Impossible{"WidthTypeNaN", [](auto& c) { c.widthType = kNaN; }, "of type nan"},
        Impossible{"ZeroWidth",
                   [](auto& c) {
                       c.widthCoeff = {0.0f, 0.0f, 0.0f};
                   },
                   "is 0 channels"},
        Impossible{"NegativeWidth",
                   [](auto& c) {
                       c.widthCoeff = {-2.0f, 0.0f, 0.0f};
                   },
                   "is -2 channels"},
        Impossible{"WidthNegativeAtHighEnergies",
                   [](auto& c) {
                       // The width falls with energy until it crosses zero. Matching is by
                       // substring, so a longer printed value starting with "-0.04" also passes.
                       c.widthCoeff = {2.0f, -0.004f, 0.0f};
                   },
                   "its peak width at channel 2048 is -0.04"},
        Impossible{"WidthWiderThanTheSpectrum", [](auto& c) { c.widthCoeff[0] = 1e6f; },
                   "is 1e+06 channels"},
        Impossible{"WidthCoefficientNaN", [](auto& c) { c.widthCoeff[1] = kNaN; },
                   "a peak width coefficient is not a number"},
        Impossible{"SquareRootWidthInfinite",
                   [](auto& c) {
                       c.widthType = -3.0f;
                       // The square-root form, type -3, has its coefficients checked just like
                       // type 3.
                       c.widthCoeff = {1.0f, kInf, 0.0f};
                   },
                   "a peak width coefficient is not a number"},
        Impossible{"LowTailTermsFive", [](auto& c) { c.lowTailTerms = 5.0f; },
                   "the low-energy tailing has 5 terms"},
        Impossible{"HighTailCoefficientNaN",
                   [](auto& c) {
                       c.highTailTerms = 2.0f;
                       c.highTailCoeff = {20.0f, kNaN, 0.0f};
                   },
                   "a coefficient of the high-energy tailing is not a number"},
        Impossible{"WidthFactorNaN", [](auto& c) { c.widthFactorCoeff[0] = kNaN; },
                   "a width modification coefficient is not a number"},
        Impossible{"EfficiencyOrderNine", [](auto& c) { c.lowOrder = 9.0f; },
                   "the low-energy efficiency curve has 9 terms (0 to 5 expected)", true},
        Impossible{"EfficiencyCoefficientNaN", [](auto& c) { c.highCoeff[1] = kNaN; },
                   "a coefficient of the high-energy efficiency curve is not a number", true},
        Impossible{"EfficiencyVarianceInfinite", [](auto& c) { c.lowVariance[2] = kInf; },
                   "a coefficient of the low-energy efficiency curve is not a number", true},
        Impossible{"CrossoverNaN", [](auto& c) { c.crossoverEnergy = kNaN; },
                   "its efficiency crossover energy is not a number", true},
        Impossible{"LinearPolynomialOrder", [](auto& c) { c.linearPolyOrder = 12; },
                   "its linear-polynomial order is 12", true}),
    [](const auto& info) { return std::string(info.param.name); });

// What a section holds when it was never calibrated is not judged, and a
// fitted width curve may dip below zero under the lowest energies.
TEST_F(CheckTest, SectionsNeverCalibratedStillLoad) {
    // Each case must load with the result 1 and raise no prompt at all.
    const std::vector<std::pair<const char*, std::function<void(DetectorCalibration&)>>> cases = {
        {"no energy calibration",
         [](auto& c) {
             c.energyTerms = 0.0f;
             c.energyCoeff = {0.0f, 0.0f, 0.0f};
         }},
        {"no shape calibration",
         [](auto& c) {
             c.widthType = 0.0f;
             c.widthCoeff = {kNaN, kInf, kNaN};
             c.lowTailTerms = 0.0f;
             c.lowTailCoeff = {kNaN, kNaN, kNaN};
         }},
        {"no width modification",
         [](auto& c) {
             c.widthFactorCoeff = {0.0f, kNaN};
         }},
        {"a width below zero under 50 keV",
         [](auto& c) {
             // Here -0.5 + 0.01 E is below zero only under E = 50 keV, for example -0.4 at 10 keV,
             // which the check allows.
             c.widthCoeff = {-0.5f, 0.01f, 0.0f};
         }},
        {"fractional term counts",
         [](auto& c) {
             c.energyTerms = 2.5f;
             c.widthType = 1.5f;
         }},
        {"efficiency sections without terms",
         [](auto& c) {
             c.lowOrder = 0.0f;
             c.lowCoeff.fill(kNaN);
             c.lowVariance.fill(kNaN);
             c.highCoeff[5] = kNaN;  // beyond the order
         }},
    };
    for (const auto& [name, change] : cases) {
        SCOPED_TRACE(name);
        DetectorCalibration first = CalibratedRecord(1);
        change(first);
        WriteWith(first);
        f.prompt.Clear();
        EXPECT_EQ(LoadDetectorCalibration(f.ws, 1, 1, false), 1);
        EXPECT_TRUE(f.prompt.prompts().empty());
    }

    // Zero records: no detector-wide calibration at all, and a geometry that
    // is not calibrated whatever else its record holds.
    auto image = CalibrationFileImage(50, {2});
    DetectorCalibration garbage;
    garbage.lowOrder = kNaN;
    garbage.crossoverEnergy = kInf;
    const auto bytes = EncodeCalibration(garbage);
    std::copy(bytes.begin(), bytes.end(), image.begin() + 2 * kCalibrationRecordSize);
    f.WriteFile("Det_01.cal", image);
    f.prompt.Clear();
    EXPECT_EQ(LoadDetectorCalibration(f.ws, 1, 2, false), 1);
    EXPECT_TRUE(f.prompt.prompts().empty());
    EXPECT_EQ(LoadDetectorCalibration(f.ws, 1, 3, false), 0);
    EXPECT_TRUE(f.prompt.Saw("Warning, there is no Calibration for Geometry 3"));
}

// The example working directory's calibration loads for every geometry it
// calibrates.
TEST_F(CheckTest, ExampleCalibrationLoads) {
    const auto image =
        ReadWholeFile(std::filesystem::path(CORVALITES_SOURCE_DIR) / "examples" / "Det_01.cal");
    ASSERT_TRUE(image);
    f.WriteFile("Det_01.cal", *image);
    // The example calibration is judged against an 8192-channel CHN spectrum instead of the
    // fixture's 4096 channels.
    s.info.NumChannels = 8192;
    f.ws.spectrum.format = kFormatChn;
    // The prompts are not cleared between geometries, so one prompt from any load fails the later
    // checks as well.
    const auto geometries = CalibratedGeometries(f.ws, 1);
    ASSERT_FALSE(geometries.empty());
    for (const CalibratedGeometry& g : geometries) {
        EXPECT_EQ(LoadDetectorCalibration(f.ws, 1, g.number, false), 1) << g.number;
        EXPECT_TRUE(f.prompt.prompts().empty());
    }
}

}  // namespace
}  // namespace corvalites
