// The simulator's independent peak response: the area is conserved, the tail
// and step come back from a drawn peak by a computation of the test's own,
// narrow peaks are integrated over their channels, the analysis mode still
// draws the analysis' shape, and the stored calibration can come from a
// detector file.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <numeric>
#include <string>
#include <vector>

#include "calibration/calibration_file.h"
#include "peaks/region_model.h"
#include "platform/file_io.h"
#include "simulate/job_file.h"
#include "simulate/simulation_output.h"
#include "simulate/spectrum_model.h"
#include "simulate/truth_file.h"

namespace corvalites::simulate {
namespace {

constexpr double kEfficiency = 0.01;
constexpr double kFwhmPerSigma = 2.355;

// One line of `area` counts (drawn at the energy Draw is given), nothing else, no noise, nothing
// cut by a discriminator.
SimulationJob OneLineJob(double area) {
    SimulationJob job;
    job.efficiency = EfficiencyForm::Coefficients;
    job.crossover = 0.0;
    job.highCoeff = {std::log(kEfficiency)};
    job.noise = false;
    job.compton = false;
    job.escapePeaks = false;
    job.sumPeaks = false;
    job.backgroundStrength = 0.0;
    job.continuumAmplitude = 0.0;
    job.continuumFlat = 0.0;
    job.lowerLevel = -10.0;  // no channel loses counts to the discriminator's edge
    job.liveTime = 1000.0;
    job.realTime = 1000.0;
    job.library = "lines.csv";
    job.output = "line.dat";
    job.nuclides = {{"Xx-1", area / (kEfficiency * 1000.0), {}, {}}};
    return job;
}

SimulationResult Draw(SimulationJob job, double energy) {
    LineCatalogue catalogue;
    NuclideData n;
    n.name = "Xx-1";
    n.lines = {{energy, 1.0}};
    catalogue.nuclides.push_back(n);
    SimulationResult result;
    std::string error;
    EXPECT_TRUE(CompleteJob(job, &error)) << error;
    EXPECT_TRUE(SimulateSpectrum(job, catalogue, result, &error)) << error;
    return result;
}

double Sum(const std::vector<double>& v) {
    return std::accumulate(v.begin(), v.end(), 0.0);
}

// The test's own model of the response density (per unit area, channels
// from the centre): Gaussian, and exponentials convolved with it.
double Gaussian(double z, double sigma) {
    return std::exp(-0.5 * z * z / (sigma * sigma)) / (std::sqrt(2.0 * std::numbers::pi) * sigma);
}
double SkewedTail(double z, double sigma, double beta) {
    return std::exp(z / beta + sigma * sigma / (2.0 * beta * beta)) *
           std::erfc((z / sigma + sigma / beta) / std::numbers::sqrt2) / (2.0 * beta);
}
double Density(double z, double sigma, double tail, double tailSlope) {
    return (1.0 - tail) * Gaussian(z, sigma) + tail * SkewedTail(z, sigma, tailSlope);
}

// Half the distance from a line to its Compton edge, keV.
double StepLength(double energy) {
    const double twice = 2.0 * energy / 510.999;
    return 0.5 * energy / (1.0 + twice);
}

TEST(IndependentResponse, ConservesTheAreaWithTheStepBeside) {
    struct Case {
        double energy;
        double pileup;
    };
    for (const Case c : {Case{100.0, 0.0}, Case{661.657, 0.0}, Case{1332.492, 0.0},
                         Case{2614.5, 0.0}, Case{1332.492, 0.04}}) {
        const double area = 1e6;
        SimulationJob job = OneLineJob(area);
        job.response.pileupFraction = {{c.pileup, 0.0, 0.0}};
        const SimulationResult r = Draw(job, c.energy);
        ASSERT_EQ(r.peaks.size(), 1u);
        // The stored efficiency is a float.
        EXPECT_NEAR(r.peaks[0].area, area, area * 1e-7) << c.energy;

        // Beside the peak only its step: a thousandth of the peak height
        // fading over its length, less what would fall below channel 2.
        const double fwhm = 0.55 + 0.037 * std::sqrt(c.energy);
        const double height =
            r.peaks[0].area / (std::sqrt(2.0 * std::numbers::pi) * fwhm / kFwhmPerSigma);
        const double length = StepLength(c.energy);
        const double sigma = fwhm / kFwhmPerSigma;
        const double below = -(r.peaks[0].channel - 1.5) * 0.366;
        const double step =
            0.001 * height * length *
            (1.0 - std::exp(below / length + sigma * sigma / (2.0 * length * length)));
        EXPECT_NEAR(Sum(r.expected), r.peaks[0].area + step, area * 1e-7) << c.energy;
        EXPECT_GT(step, 0.01 * area);  // not lost in the tolerance
    }

    // A line on the last channel: half of it is in the spectrum and listed.
    SimulationJob edge = OneLineJob(1e5);
    edge.response.step = {};
    const SimulationResult r = Draw(edge, 0.2 + 0.366 * 8191);
    ASSERT_EQ(r.peaks.size(), 1u);
    EXPECT_NEAR(r.peaks[0].area, Sum(r.expected), 1e-6);
    EXPECT_GT(r.peaks[0].area, 0.45e5);
    EXPECT_LT(r.peaks[0].area, 0.65e5);
}

// Mean and variance of a drawn peak give back the fraction and length of
// its tail: an exponential tail of fraction f and length b shifts the mean
// by f b and adds f b^2 (2 - f) to the variance (channel integration adds
// 1/12 channel^2).
TEST(IndependentResponse, TailComesBackFromTheMomentsOfADrawnPeak) {
    struct Case {
        bool high;  // the pile-up tail rather than the low tail
        double fraction;
        double slopeKeV;
    };
    for (const Case c : {Case{false, 0.05, 2.0}, Case{false, 0.02, 0.9}, Case{true, 0.03, 3.0}}) {
        const double energy = 1332.492;
        SimulationJob job = OneLineJob(1e7);
        job.response.step = {};
        job.response.tailFraction = {{c.high ? 0.0 : c.fraction, 0.0, 0.0}};
        job.response.tailSlope = {{c.slopeKeV, 0.0, 0.0}};
        job.response.pileupFraction = {{c.high ? c.fraction : 0.0, 0.0, 0.0}};
        job.response.pileupSlope = {{c.slopeKeV, 0.0, 0.0}};
        const SimulationResult r = Draw(job, energy);
        ASSERT_EQ(r.peaks.size(), 1u);
        const double centre = r.peaks[0].channel;
        const double sigma = (0.55 + 0.037 * std::sqrt(energy)) / kFwhmPerSigma / 0.366;

        double n = 0.0, first = 0.0;
        for (std::size_t i = 0; i < r.expected.size(); ++i) {
            n += r.expected[i];
            first += r.expected[i] * (static_cast<double>(i) - centre);
        }
        const double mean = first / n;
        double second = 0.0;
        for (std::size_t i = 0; i < r.expected.size(); ++i)
            second += r.expected[i] * std::pow(static_cast<double>(i) - centre - mean, 2);
        const double excess = second / n - sigma * sigma - 1.0 / 12.0;

        EXPECT_EQ(mean > 0.0, c.high);
        double f = c.fraction * 2.0, b = 0.0;  // a wrong start: the iteration must find it
        for (int i = 0; i < 50; ++i) {
            b = excess / (std::fabs(mean) * (2.0 - f));
            f = std::fabs(mean) / b;
        }
        EXPECT_NEAR(f, c.fraction, 0.01 * c.fraction) << c.slopeKeV;
        EXPECT_NEAR(b * 0.366, c.slopeKeV, 0.01 * c.slopeKeV);
    }
}

TEST(IndependentResponse, StepHeightIsAFractionOfThePeakHeight) {
    const double energy = 661.657, area = 1e6;
    SimulationJob job = OneLineJob(area);
    job.response.tailFraction = {};
    job.response.step = {{0.002, 0.0, 0.0}};
    const SimulationResult r = Draw(job, energy);
    const double sigma = (0.55 + 0.037 * std::sqrt(energy)) / kFwhmPerSigma / 0.366;
    const double length = StepLength(energy) / 0.366;
    const double height = area * Gaussian(0.0, sigma);
    // Far enough below the core, the step fades as exp(z / length).
    for (double below : {10.0, 40.0, 200.0}) {
        const double z = std::round(r.peaks[0].channel - below * sigma) - r.peaks[0].channel;
        const double counts =
            r.expected[static_cast<std::size_t>(std::lround(r.peaks[0].channel + z))];
        const double expected =
            0.002 * height * std::exp(z / length + sigma * sigma / (2.0 * length * length));
        EXPECT_NEAR(counts, expected, expected * 2e-3) << below;
    }
    // Above the peak nothing.
    EXPECT_LT(r.expected[static_cast<std::size_t>(r.peaks[0].channel + 12.0 * sigma)], 1e-12);
}

// A peak a third of a channel wide: sampled at channel centres it would
// have the wrong area and shape; each channel must hold the integral of the
// density over its width.
TEST(IndependentResponse, NarrowPeaksAreIntegratedOverTheirChannels) {
    const double area = 1e5;
    SimulationJob job = OneLineJob(area);
    job.energy = {0.0, 2.0, 0.0};
    job.channels = 1024;
    job.resolutionCoeff = {1.4, 0.0, 0.0};  // sigma 0.297 channel
    job.response.step = {};
    job.response.tailFraction = {{0.1, 0.0, 0.0}};
    job.response.tailSlope = {{1.2, 0.0, 0.0}};  // keV: 0.6 channel
    const SimulationResult r = Draw(job, 2.0 * 500.3);
    ASSERT_EQ(r.peaks.size(), 1u);
    EXPECT_NEAR(r.peaks[0].area, area, area * 1e-7);
    EXPECT_NEAR(r.peaks[0].channel, 500.3, 1e-4);
    const double sigma = 1.4 / kFwhmPerSigma / 2.0;
    const double centre = r.peaks[0].channel;
    for (int c = 494; c <= 503; ++c) {
        constexpr int kSteps = 2000;  // Simpson's rule over the channel
        double integral = 0.0;
        for (int k = 0; k <= kSteps; ++k) {
            const double z = c - 0.5 + static_cast<double>(k) / kSteps - centre;
            const double w = (k == 0 || k == kSteps) ? 1.0 : (k % 2 ? 4.0 : 2.0);
            integral += w * Density(z, sigma, 0.1, 0.6);
        }
        integral *= r.peaks[0].area / (3.0 * kSteps);
        EXPECT_NEAR(r.expected[static_cast<std::size_t>(c)], integral, area * 1e-8) << c;
    }
    EXPECT_GT(r.expected[500], 0.5 * area);
}

// The old mode: each channel is the analysis' shape at the channel centre
// over the stored calibration, and the truth file has no response table.
TEST(ResponseModes, AnalysisModeDrawsTheAnalysisShape) {
    SimulationJob job = OneLineJob(1e5);
    job.response.mode = ResponseMode::Analysis;
    const SimulationResult r = Draw(job, 661.657);
    ASSERT_EQ(r.peaks.size(), 1u);
    const double x0 = r.peaks[0].channel;
    const double sigma = r.response.WidthAt(x0);
    const double low = r.response.LowTailAt(x0), high = r.response.HighTailAt(x0);
    const int c0 = static_cast<int>(x0);
    const double scale =
        r.expected[static_cast<std::size_t>(c0)] / PeakShape(c0 - x0, sigma, low, high);
    for (int c = c0 - 12; c <= c0 + 12; ++c)
        EXPECT_NEAR(r.expected[static_cast<std::size_t>(c)],
                    scale * PeakShape(c - x0, sigma, low, high), 1e-9 * 1e5)
            << c;
    EXPECT_EQ(TruthCsv(job, r).find("record,response"), std::string::npos);

    job.response.mode = ResponseMode::Independent;
    const std::string truth = TruthCsv(job, Draw(job, 661.657));
    EXPECT_NE(truth.find("record,response,parameter,form,c0,c1,c2\n"
                         "response,independent,tail_fraction,MeV polynomial,0.015,0.025,0\n"
                         "response,independent,tail_slope,FWHM multiple,1,0,0\n"
                         "response,independent,step,MeV polynomial,0.001,0,0\n"),
              std::string::npos)
        << truth;
}

TEST(ResponseSettings, JobFileSetsTheResponseAndRefusesNonsense) {
    std::vector<Setting> settings;
    std::string error;
    ASSERT_TRUE(
        ParseSettings("tail_fraction = 0.02 0.01\n"
                      "tail_slope = 0.8 fwhm\n"
                      "step = 0.002\n"
                      "pileup_fraction = 0.01\n"
                      "pileup_slope = 3 0.5\n"
                      "detector = hpge\n"
                      "output = x.dat\n",
                      "job.txt", settings, &error))
        << error;
    SimulationJob job;
    ASSERT_TRUE(ApplySettings(settings, job, &error)) << error;
    ASSERT_TRUE(CompleteJob(job, &error)) << error;
    EXPECT_EQ(job.response.mode, ResponseMode::Independent);
    EXPECT_DOUBLE_EQ(job.response.tailFraction.At(2000.0, 2.0), 0.04);
    EXPECT_DOUBLE_EQ(job.response.tailSlope.At(1000.0, 2.0), 1.6);
    EXPECT_DOUBLE_EQ(job.response.pileupSlope.At(2000.0, 2.0), 4.0);
    EXPECT_DOUBLE_EQ(job.response.step.At(500.0, 1.0), 0.002);

    // The sodium-iodide defaults replace the germanium ones, the mode stays.
    SimulationJob nai;
    nai.response.mode = ResponseMode::Analysis;
    SetDetectorDefaults(nai, DetectorKind::SodiumIodide);
    EXPECT_EQ(nai.response.mode, ResponseMode::Analysis);
    EXPECT_DOUBLE_EQ(nai.response.tailSlope.At(662.0, 46.0), 23.0);

    struct Case {
        std::string lines;
        std::string says;
    };
    const Case cases[] = {
        {"response = fancy", "expected independent or analysis"},
        {"tail_slope = 1 2 fwhm", "k fwhm"},
        {"step = 0.001 fwhm", "one to three coefficients"},
        {"tail_fraction = 0.3\npileup_fraction = 0.3", "together at most 0.5"},
        {"tail_fraction = -0.01", "at least 0"},
        {"tail_slope = 1 -1", "above 0"},
        {"step = -0.001", "step"},
    };
    for (const Case& c : cases) {
        std::vector<Setting> s;
        SimulationJob j;
        const bool ok = ParseSettings(c.lines + "\noutput = x.dat\n", "job.txt", s, &error) &&
                        ApplySettings(s, j, &error) && CompleteJob(j, &error);
        EXPECT_FALSE(ok) << c.lines;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.lines << " -> " << error;
    }
}

// The example detector file's energy and shape calibration goes with the
// spectrum; the peaks are drawn as without it.
TEST(StoredCalibration, EnergyAndShapeOfADetectorFileAreStored) {
    const std::filesystem::path file =
        std::filesystem::path(CORVALITES_SOURCE_DIR) / "examples" / "Det_01.cal";
    const auto image = ReadWholeFile(file);
    ASSERT_TRUE(image);
    const auto record = RecordAt(*image, 0);
    ASSERT_TRUE(record);

    SimulationJob plain = OneLineJob(1e5);
    SimulationJob job = plain;
    job.storedCalibration = file;
    const SimulationResult a = Draw(plain, 661.657);
    const SimulationResult b = Draw(job, 661.657);
    EXPECT_EQ(a.expected, b.expected);
    SpectrumRecord spectrum;
    FillSpectrumRecord(job, b, b.expected, spectrum);
    EXPECT_EQ(spectrum.calibration.energyCoeff, record->energyCoeff);
    EXPECT_EQ(spectrum.calibration.widthType, record->widthType);
    EXPECT_EQ(spectrum.calibration.widthCoeff, record->widthCoeff);
    EXPECT_EQ(spectrum.calibration.lowTailCoeff, record->lowTailCoeff);
    EXPECT_EQ(spectrum.calibration.lowTailTerms, record->lowTailTerms);
    EXPECT_EQ(spectrum.calibration.highTailTerms, record->highTailTerms);
    // The efficiency stays the job's.
    EXPECT_EQ(spectrum.calibration.highCoeff, a.response.calibration().highCoeff);

    job.storedCalibration = std::filesystem::path(CORVALITES_SOURCE_DIR) / "README.md";
    SimulationResult refused;
    std::string error;
    LineCatalogue none;
    job.nuclides.clear();
    ASSERT_TRUE(CompleteJob(job, &error));
    EXPECT_FALSE(SimulateSpectrum(job, none, refused, &error));
    EXPECT_NE(error.find("stored_calibration"), std::string::npos) << error;
}

}  // namespace
}  // namespace corvalites::simulate
