// The spectrum simulator: expected areas against the activity formula, the
// counting noise, the escape peaks, the truth file against what was drawn,
// the job file, the line sources, and the written files read back through
// the project's own readers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "simulate/counting_noise.h"
#include "simulate/detector_physics.h"
#include "simulate/job_file.h"
#include "simulate/line_catalogue.h"
#include "simulate/simulation_output.h"
#include "simulate/spectrum_model.h"
#include "simulate/truth_file.h"
#include "spectrum/readers/readers.h"
#include "spectrum/spectrum_file.h"
#include "support/shell_fixture.h"
#include "workspace/library_codec.h"

namespace corvalites::simulate {
namespace {

// Seconds in a day; half-lives and intervals below are in seconds.
constexpr double kDay = 86400.0;
// A flat full-energy efficiency of 1 %, so every expected area can be worked by hand.
constexpr double kEfficiency = 0.01;

// A job whose every expected count can be worked out by hand: a constant
// efficiency, no noise, no continuum, no room background, nothing but peaks.
SimulationJob PeaksOnlyJob() {
    SimulationJob job;
    // Every count in a listed peak, the shape the analysis fits: the
    // independent response has its own tests (line_response_test.cpp).
    job.response.mode = ResponseMode::Analysis;
    job.efficiency = EfficiencyForm::Coefficients;
    job.crossover = 0.0;
    job.highCoeff = {std::log(kEfficiency)};  // exp(c1): the same at every energy
    job.noise = false;
    job.compton = false;
    job.escapePeaks = false;
    job.sumPeaks = false;
    job.backgroundStrength = 0.0;
    job.continuumAmplitude = 0.0;
    job.continuumFlat = 0.0;
    // There is no discriminator level, so no channel loses counts.
    job.lowerLevel = 0.0;
    job.liveTime = 1000.0;
    // The real time is longer than the live time: decay during the count runs over 1100 s, while
    // counts accrue over the 1000 s live time.
    job.realTime = 1100.0;
    // Dates are day, month, year: the reference is two days before the sample, and the sample one
    // day before the count.
    job.collectDate = {12, 3, 2024};
    job.collectTime = {10, 30};
    job.sampleDate = {11, 3, 2024};
    job.sampleTime = {10, 30};
    job.referenceDate = {9, 3, 2024};
    job.referenceTime = {10, 30};
    // CompleteJob refuses nuclides without a library, so one is named even though these tests pass
    // their catalogues in directly.
    job.library = "test.csv";
    job.output = "out.dat";
    return job;
}

// A zero half-life means no decay, as the decay-factor cases show.
NuclideData Nuclide(const std::string& name, double halfLifeSeconds,
                    std::vector<EmittedLine> lines) {
    NuclideData n;
    n.name = name;
    n.halfLifeSeconds = halfLifeSeconds;
    n.lines = std::move(lines);
    return n;
}

double Sum(const std::vector<double>& v) {
    return std::accumulate(v.begin(), v.end(), 0.0);
}

// Returns pointers into r.peaks, kept in its order; they are valid only while r lives and its
// peaks are unchanged.
std::vector<const TruePeak*> PeaksOf(const SimulationResult& r, PeakKind kind) {
    std::vector<const TruePeak*> found;
    for (const TruePeak& p : r.peaks)
        if (p.kind == kind) found.push_back(&p);
    return found;
}

TEST(SimulatedAreas, FullEnergyAreasFollowActivityDecayEmissionEfficiencyAndLiveTime) {
    const double halfLife = 2.0 * kDay;
    LineCatalogue catalogue;
    catalogue.nuclides.push_back(Nuclide("Xx-1", halfLife, {{661.657, 0.85}, {1500.0, 0.3}}));
    catalogue.nuclides.push_back(Nuclide("Yy-2", 0.0, {{300.0, 0.5}}));  // no decay
    SimulationJob job = PeaksOnlyJob();
    // The lower-case name still finds "Xx-1", which the result reports with the catalogue's
    // spelling.
    job.nuclides = {{"xx-1", 5000.0, {}, {}}, {"Yy-2", 200.0, {}, {}}};
    ASSERT_TRUE(CompleteJob(job, nullptr));

    SimulationResult result;
    std::string error;
    ASSERT_TRUE(SimulateSpectrum(job, catalogue, result, &error)) << error;

    // Reference to sample date: 2 days; sample to count: 1 day; real 1100 s.
    const double lambda = std::log(2.0) / halfLife;
    // The half-life is two days, so the two-day interval from reference to sample halves the 5000
    // Bq to 2500 Bq.
    const double atSample = 5000.0 * std::exp(-lambda * 2.0 * kDay);
    // This is the mean of the decay over the 1100 s real time, (1 - e^(-x)) / x with x = ln 2 *
    // 1100 / 172800 = 0.00441, about 0.99779.
    const double duringCount = (1.0 - std::exp(-lambda * 1100.0)) / (lambda * 1100.0);
    // One more day to the count multiplies by 2^(-1/2), and the 1000 s live time then gives about
    // 1.764e6 decays; the 661.657 keV line expects about 1.764e6 * 0.85 * 0.01 = 14990 counts.
    const double perEmission = atSample * std::exp(-lambda * kDay) * duringCount * 1000.0;
    const auto peaks = PeaksOf(result, PeakKind::FullEnergy);
    // Full-energy peaks come in catalogue order, each nuclide's lines in turn, and the index loop
    // below relies on that.
    ASSERT_EQ(peaks.size(), 3u);
    // Yy-2 does not decay, so its line expects 200 * 0.5 * 0.01 * 1000 = 1000 counts.
    const std::vector<std::pair<double, double>> expected = {
        {661.657, perEmission * 0.85 * kEfficiency},
        {1500.0, perEmission * 0.3 * kEfficiency},
        {300.0, 200.0 * 0.5 * kEfficiency * 1000.0},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_DOUBLE_EQ(peaks[i]->energy, expected[i].first);
        EXPECT_NEAR(peaks[i]->area, expected[i].second, expected[i].second * 1e-5) << i;
        // The default calibration puts E at channel (E - 0.2) / 0.366, so 661.657 keV falls on
        // channel 1807.26.
        EXPECT_NEAR(peaks[i]->channel, (expected[i].first - 0.2) / 0.366, 1e-3);
    }
    ASSERT_EQ(result.nuclides.size(), 2u);
    EXPECT_EQ(result.nuclides[0].name, "Xx-1");
    // The reported activity is the one at the sample date, 2500 Bq, not the one at the count.
    EXPECT_NEAR(result.nuclides[0].sampleActivity, atSample, atSample * 1e-12);
    EXPECT_DOUBLE_EQ(result.nuclides[1].sampleActivity, 200.0);

    // The counts under each peak are its area, and the highest channel is
    // the one nearest its centre.
    const auto& counts = result.expected;
    // With no continuum, background or Compton part, every count belongs to one of the three
    // peaks.
    EXPECT_NEAR(Sum(counts), peaks[0]->area + peaks[1]->area + peaks[2]->area, Sum(counts) * 1e-9);
    // Rounds 1807.26 to channel 1807.
    const int centre = static_cast<int>(peaks[0]->channel + 0.5);
    double local = 0.0;
    // Sixty channels either side hold the whole 661.657 keV peak and nothing of the 300 and 1500
    // keV lines, which lie hundreds of channels away.
    for (int c = centre - 60; c <= centre + 60; ++c) local += counts[static_cast<std::size_t>(c)];
    EXPECT_NEAR(local, peaks[0]->area, peaks[0]->area * 1e-6);
    // The highest channel within ten of the centre must be the nearest channel itself.
    const auto top = std::max_element(counts.begin() + centre - 10, counts.begin() + centre + 10);
    EXPECT_EQ(top - counts.begin(), centre);
}

TEST(SimulatedAreas, DecayFactorCoversIntervalAndCount) {
    struct Case {
        double halfLife, interval, real, factor;
    };
    // Each case gives half-life, interval, real time and expected factor. A negative interval
    // grows the activity back to 2.0, and the 100 s case averages the decay over one half-life:
    // 0.5 / ln 2 = 0.7213.
    const Case cases[] = {
        {0.0, 5 * kDay, 1000.0, 1.0},              // no half-life: no decay
        {kDay, kDay, 0.0, 0.5},                    // one half-life
        {kDay, -kDay, 0.0, 2.0},                   // sample taken after the count
        {100.0, 0.0, 100.0, 0.5 / std::log(2.0)},  // mean over one half-life
        {1e15, 0.0, 3600.0, 1.0},                  // long-lived: no change
    };
    for (const Case& c : cases)
        EXPECT_NEAR(DecayFactor(c.halfLife, c.interval, c.real), c.factor, 1e-9) << c.halfLife;
}

TEST(SimulatedAreas, EscapePeaksOnlyAboveTwiceTheElectronMass) {
    LineCatalogue catalogue;
    // 2 * 510.999 = 1021.998 keV, so the lines at 1000 and 1021.9 keV are below it.
    catalogue.nuclides.push_back(
        Nuclide("Zz-3", 0.0, {{1000.0, 0.5}, {1021.9, 0.5}, {1100.0, 0.5}, {2614.5, 0.5}}));
    SimulationJob job = PeaksOnlyJob();
    job.escapePeaks = true;
    job.nuclides = {{"Zz-3", 1e5, {}, {}}};
    ASSERT_TRUE(CompleteJob(job, nullptr));
    SimulationResult result;
    ASSERT_TRUE(SimulateSpectrum(job, catalogue, result, nullptr));

    const auto singles = PeaksOf(result, PeakKind::SingleEscape);
    const auto doubles = PeaksOf(result, PeakKind::DoubleEscape);
    // Only 1100 and 2614.5 keV give escapes, one single and one double each.
    ASSERT_EQ(singles.size(), 2u);
    ASSERT_EQ(doubles.size(), 2u);
    // The single escape is at 1100 - 510.999 = 589.001 keV and the double at 78.002 keV.
    EXPECT_NEAR(singles[0]->energy, 1100.0 - 510.999, 1e-9);
    EXPECT_NEAR(doubles[0]->energy, 1100.0 - 1021.998, 1e-9);
    EXPECT_NEAR(singles[1]->energy, 2614.5 - 510.999, 1e-9);
    // Pair production grows with energy; escapes stay well below the peak.
    EXPECT_LT(singles[0]->area, singles[1]->area);
    // Index 3 is the fourth full-energy peak, the 2614.5 keV line.
    EXPECT_LT(singles[1]->area, 0.5 * PeaksOf(result, PeakKind::FullEnergy)[3]->area);
    EXPECT_LT(doubles[1]->area, singles[1]->area);
    // A bigger crystal lets fewer annihilation photons escape.
    EXPECT_LT(EscapeRatiosAt(2614.5, 100.0).single, EscapeRatiosAt(2614.5, 20.0).single);
    // 1021.99 keV lies just below 1021.998 keV, so its escape ratio is exactly zero.
    EXPECT_EQ(EscapeRatiosAt(1021.99, 40.0).single, 0.0);
}

// Every count of a spectrum without continuum or Compton belongs to a peak
// of the truth file, and the file lists each of them.
TEST(SimulatedTruth, ListsEveryPeakDrawn) {
    LineCatalogue catalogue;
    NuclideData co = Nuclide("Co-60", 166340000.0, {{1173.228, 0.9985}, {1332.492, 0.999826}});
    // The sum line lies at 1173.228 + 1332.492 = 2505.72 keV with a yield of 0.9985.
    co.sums = {{2505.72, 0.9985, 1173.228, 1332.492}};
    catalogue.nuclides.push_back(co);
    SimulationJob job = PeaksOnlyJob();
    job.escapePeaks = true;
    job.sumPeaks = true;
    job.backgroundStrength = 3.0;  // room lines, the annihilation line among them
    job.nuclides = {{"Co-60", 2000.0, {}, {}}};
    ASSERT_TRUE(CompleteJob(job, nullptr));
    SimulationResult result;
    ASSERT_TRUE(SimulateSpectrum(job, catalogue, result, nullptr));

    double listed = 0.0;
    for (const TruePeak& p : result.peaks) listed += p.area;
    // Escapes, sums, room lines and the annihilation line are all listed, so their areas add up to
    // every expected count.
    EXPECT_NEAR(listed, Sum(result.expected), listed * 1e-9);

    const auto sums = PeaksOf(result, PeakKind::CascadeSum);
    ASSERT_EQ(sums.size(), 1u);
    // Both photons must be absorbed, so the sum peak takes the squared efficiency, 1e-4, times the
    // decays counted and the sum yield.
    const double decays = result.nuclides[0].sampleActivity * result.nuclides[0].countsPerBecquerel;
    EXPECT_NEAR(sums[0]->area, decays * 0.9985 * kEfficiency * kEfficiency, sums[0]->area * 1e-5);
    EXPECT_EQ(PeaksOf(result, PeakKind::Annihilation).size(), 1u);

    const std::string csv = TruthCsv(job, result);
    std::size_t peakRows = 0;
    // Searching for "\npeak," counts only rows that begin with peak, and there must be one per
    // listed peak.
    for (std::size_t at = csv.find("\npeak,"); at != std::string::npos;
         at = csv.find("\npeak,", at + 1))
        ++peakRows;
    EXPECT_EQ(peakRows, result.peaks.size());
    EXPECT_NE(csv.find("peak,Co-60,cascade-sum,2505.720,"), std::string::npos);
    EXPECT_NE(csv.find("peak,background K-40,full-energy,1460.822,"), std::string::npos);
    // The nuclide row carries the job's 2000 and, since the nuclide has no reference date of its
    // own, the job's reference of 9 March 10:30.
    EXPECT_NE(csv.find("\nnuclide,Co-60,2000,9-Mar-2024 10:30,"), std::string::npos);
}

// A dead-time loss takes its share of every count, the pulser's included,
// so the pulser peak measures it; the nuclide's activity stays the truth.
TEST(SimulatedTruth, DeadTimeLossScalesThePulserWithEveryPeak) {
    LineCatalogue catalogue;
    catalogue.nuclides.push_back(Nuclide("Cs-137", 0.0, {{661.657, 0.851}}));
    SimulationJob job = PeaksOnlyJob();
    job.nuclides = {{"Cs-137", 1e4, {}, {}}};
    job.pulserEnergy = 2800.0;
    job.pulserRate = 50.0;
    ASSERT_TRUE(CompleteJob(job, nullptr));
    SimulationResult whole;
    ASSERT_TRUE(SimulateSpectrum(job, catalogue, whole, nullptr));
    job.deadTimeLoss = 0.2;
    SimulationResult lossy;
    ASSERT_TRUE(SimulateSpectrum(job, catalogue, lossy, nullptr));

    const auto pulser = PeaksOf(whole, PeakKind::Pulser);
    ASSERT_EQ(pulser.size(), 1u);
    EXPECT_EQ(pulser[0]->source, "pulser");
    // 50 pulses a second over the 1000 s live time make 50000 counts.
    EXPECT_NEAR(pulser[0]->area, 50.0 * job.liveTime, 1.0);
    ASSERT_EQ(PeaksOf(lossy, PeakKind::Pulser).size(), 1u);
    // A loss of 0.2 leaves 0.8 of the pulser, of each peak and of the whole spectrum.
    EXPECT_NEAR(PeaksOf(lossy, PeakKind::Pulser)[0]->area, 0.8 * pulser[0]->area, 1e-6);
    EXPECT_NEAR(PeaksOf(lossy, PeakKind::FullEnergy)[0]->area,
                0.8 * PeaksOf(whole, PeakKind::FullEnergy)[0]->area, 1e-6);
    EXPECT_NEAR(Sum(lossy.expected), 0.8 * Sum(whole.expected), 1e-6 * Sum(whole.expected));
    EXPECT_EQ(lossy.nuclides[0].sampleActivity, whole.nuclides[0].sampleActivity);

    std::vector<Setting> settings;
    // The pulser setting gives energy, rate and FWHM, and the third value lands in pulserFwhm.
    ASSERT_TRUE(ParseSettings("pulser = 2800 50 0.9\ndead_time_loss = 0.2\n", "job", settings,
                              nullptr));
    SimulationJob parsed;
    ASSERT_TRUE(ApplySettings(settings, parsed, nullptr));
    EXPECT_EQ(parsed.pulserFwhm, 0.9);
    EXPECT_EQ(parsed.deadTimeLoss, 0.2);
    // Each of these parses and is refused only when applied: a loss of 1 or below zero, a pulser
    // without its rate, a pulser at zero energy, or one with zero FWHM.
    for (const char* bad : {"dead_time_loss = 1", "dead_time_loss = -0.1", "pulser = 2800",
                            "pulser = 0 50", "pulser = 2800 50 0"}) {
        std::vector<Setting> one;
        ASSERT_TRUE(ParseSettings(bad, "job", one, nullptr)) << bad;
        SimulationJob rejected;
        EXPECT_FALSE(ApplySettings(one, rejected, nullptr)) << bad;
    }
}

TEST(SimulatedTruth, ComptonContinuumHasItsEdgeAndBackscatterPeak) {
    LineCatalogue catalogue;
    catalogue.nuclides.push_back(Nuclide("Cs-137", 0.0, {{661.657, 0.851}}));
    SimulationJob job = PeaksOnlyJob();
    job.compton = true;
    job.nuclides = {{"Cs-137", 1e5, {}, {}}};
    ASSERT_TRUE(CompleteJob(job, nullptr));
    SimulationResult result;
    ASSERT_TRUE(SimulateSpectrum(job, catalogue, result, nullptr));

    const DetectorResponse& r = result.response;
    // Adding 0.5 before truncating picks the channel nearest the energy.
    auto countsAt = [&](double energy) {
        return result.expected[static_cast<std::size_t>(r.ChannelOf(energy) + 0.5)];
    };
    const double edge = ComptonEdge(661.657);  // 477.3 keV
    // 15 keV below the 477.3 keV edge, the continuum is more than three times as high as it is 30
    // keV above the edge.
    EXPECT_GT(countsAt(edge - 15.0), 3.0 * countsAt(edge + 30.0));
    EXPECT_GT(countsAt(edge + 30.0), 0.0);  // multiple scattering fills the gap
    const auto back = PeaksOf(result, PeakKind::Backscatter);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_NEAR(back[0]->energy, BackscatterEnergy(661.657), 1e-9);  // 184.3 keV

    // Everything that is not a listed peak is the scattered part.
    double listed = 0.0;
    for (const TruePeak& p : result.peaks) listed += p.area;
    const double fullEnergy = PeaksOf(result, PeakKind::FullEnergy)[0]->area;
    // Whatever is not in a listed peak is the scattered part, and its ratio to the full-energy
    // area must match TotalToPeak to within 0.02.
    EXPECT_NEAR((Sum(result.expected) - listed) / fullEnergy, TotalToPeak(661.657, 40.0), 0.02);
}

TEST(CountingNoise, SameDrawsForTheSameSeedOnEveryMachine) {
    const std::vector<double> expected(512, 37.5);
    // The same seed gives the same spectrum, and a different seed a different one.
    const auto a = CountedSpectrum(expected, 2024);
    EXPECT_EQ(a, CountedSpectrum(expected, 2024));
    EXPECT_NE(a, CountedSpectrum(expected, 2025));

    // Pinned: the generator is specified by the standard and the draws are
    // our own, so these never change with the compiler or library.
    std::mt19937 random(42);
    std::vector<std::int64_t> draws;
    for (double mean : {0.5, 3.0, 12.0, 250.0, 1e6}) draws.push_back(PoissonDraw(random, mean));
    EXPECT_EQ(draws, (std::vector<std::int64_t>{0, 4, 13, 267, 998975}));
}

TEST(CountingNoise, MeanAndVarianceMatchPoisson) {
    // Means from well below one to thousands, each drawn over 40000 channels with seed 7.
    for (double mean : {0.2, 4.0, 9.99, 10.0, 60.0, 5000.0}) {
        const std::vector<double> expected(40000, mean);
        const auto counts = CountedSpectrum(expected, 7);
        double sum = 0.0, squares = 0.0;
        for (double c : counts) {
            // Every draw must be a whole, non-negative count.
            ASSERT_EQ(c, std::floor(c));
            ASSERT_GE(c, 0.0);
            sum += c;
        }
        // The tolerance below is five standard errors: for a mean of 4 that is 5 * sqrt(4 / 40000)
        // = 0.05.
        const double m = sum / counts.size();
        for (double c : counts) squares += (c - m) * (c - m);
        // Sample variance, with n - 1.
        const double variance = squares / (counts.size() - 1);
        // Standard error of the mean: sqrt(mean / n); of the variance about
        // mean * sqrt(2 / n) for large means.
        EXPECT_NEAR(m, mean, 5.0 * std::sqrt(mean / counts.size())) << mean;
        // A Poisson variance equals its mean, so the ratio is held within 5 %.
        EXPECT_NEAR(variance / mean, 1.0, 0.05) << mean;
    }
    std::mt19937 random(1);
    // A zero, negative, NaN or infinite mean draws nothing.
    for (double bad : {0.0, -3.0, std::nan(""), HUGE_VAL}) EXPECT_EQ(PoissonDraw(random, bad), 0);
}

TEST(SimulationJobFile, SettingsFillTheJobAndTheCommandLineOverrides) {
    // A '#' line, a trailing comment and a CRLF ending are all accepted, and the two-digit year
    // '24' reads as 2024.
    const std::string text =
        "# a soil sample\n"
        "channels = 4096   # fewer channels\n"
        "detector = nai\n"
        "energy = 0.5 0.75\n"
        "nuclide = Cs-137 12.5 1-Jan-24 08:00\n"
        "nuclide = K-40 300\n"
        "collected = 12-Mar-24 10:30\r\n"
        "decay_days = 2\n"
        "sample_size = 450 gram\n"
        "title = Garden soil\n"
        "library = lib.csv\n"
        "output = soil.dat\n"
        "chn = soil.chn\n";
    std::vector<Setting> settings;
    std::string error;
    ASSERT_TRUE(ParseSettings(text, "job.txt", settings, &error)) << error;
    // Command-line words come after the file's settings, and keys match regardless of case.
    ASSERT_TRUE(ParseSettingWord("live_time=7200", settings, &error));
    ASSERT_TRUE(ParseSettingWord("REAL_TIME=7300", settings, &error));
    // An empty value clears the CHN output named in the file.
    ASSERT_TRUE(ParseSettingWord("chn=", settings, &error));  // no CHN copy after all
    SimulationJob job;
    ASSERT_TRUE(ApplySettings(settings, job, &error)) << error;
    ASSERT_TRUE(CompleteJob(job, &error)) << error;

    // The detector's defaults come first, whatever the order of the lines.
    EXPECT_EQ(job.detector, DetectorKind::SodiumIodide);
    EXPECT_EQ(job.channels, 4096);
    EXPECT_EQ(job.energy[1], 0.75);
    EXPECT_EQ(job.relativeEfficiency, 100.0);
    ASSERT_EQ(job.nuclides.size(), 2u);
    // 1-Jan-24 becomes 1 January 2024, at 08:00.
    EXPECT_EQ(job.nuclides[0].referenceDate, (DateStamp{1, 1, 2024}));
    EXPECT_EQ(job.nuclides[0].referenceTime, (TimeStamp{8, 0}));
    // K-40 was given no date, so it has none of its own.
    EXPECT_FALSE(job.nuclides[1].referenceDate.isSet());
    // The sample date is the collection date less decay_days: 12 March less 2 days is 10 March, at
    // the same 10:30.
    EXPECT_EQ(job.sampleDate, (DateStamp{10, 3, 2024}));
    EXPECT_EQ(job.sampleTime, (TimeStamp{10, 30}));
    // With no reference date given, the reference is the sample date.
    EXPECT_EQ(job.referenceDate, job.sampleDate);
    EXPECT_EQ(job.liveTime, 7200.0);
    EXPECT_EQ(job.realTime, 7300.0);
    EXPECT_EQ(job.sample.size, 450.0);
    EXPECT_EQ(job.sample.sizeUnits, "gram");
    // The truth file's name comes from the output's name: soil.dat gives soil_truth.csv.
    EXPECT_EQ(job.truthOutput, "soil_truth.csv");
    EXPECT_TRUE(job.chnOutput.empty());
}

TEST(SimulationJobFile, BadSettingsAreRefusedWithTheirOrigin) {
    struct Case {
        std::string line;
        std::string says;
    };
    const Case cases[] = {
        {"channels = 1000", "job.txt line 1: channels"},
        {"colour = red", "unknown setting \"colour\""},
        {"just words", "expected key = value"},
        {"energy = 0.2", "energy"},
        {"nuclide = Co-60", "expected a name and an activity"},
        {"nuclide = Co-60 -5", "expected a name and an activity"},
        {"collected = 31-Feb-24", "This Date is invalid"},
        {"sampled = 1-Mar-24 25:00", "The Time should be in the format hh:mm"},
        {"detector = germanium-ish", "expected hpge or nai"},
        {"live_time = ten", "expected a number"},
        {"seed = 1.5", "whole number"},
        {"noise = maybe", "expected yes or no"},
        {"efficiency_points = 100:0.1 200", "energy:efficiency"},
        {"continuum = 1 0 1", "slope"},
    };
    // Each line must be refused, either by parsing or by applying, with the expected words in the
    // error; the first case also checks that the file name and line are given.
    for (const Case& c : cases) {
        std::vector<Setting> settings;
        std::string error;
        SimulationJob job;
        const bool ok = ParseSettings(c.line, "job.txt", settings, &error) &&
                        ApplySettings(settings, job, &error);
        EXPECT_FALSE(ok) << c.line;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.line << " -> " << error;
    }

    std::string error;
    SimulationJob noOutput;
    // A job with no output is refused.
    EXPECT_FALSE(CompleteJob(noOutput, &error));
    EXPECT_NE(error.find("output"), std::string::npos);
    SimulationJob shortReal = PeaksOnlyJob();
    // A real time of 900 s, below the 1000 s live time, is refused.
    shortReal.realTime = 900.0;
    EXPECT_FALSE(CompleteJob(shortReal, &error));
    EXPECT_NE(error.find("real_time"), std::string::npos);
    SimulationJob noLibrary = PeaksOnlyJob();
    noLibrary.library.clear();
    noLibrary.nuclides = {{"Co-60", 1.0, {}, {}}};
    // Nuclides with no library are refused.
    EXPECT_FALSE(CompleteJob(noLibrary, &error));

    LineCatalogue empty;
    SimulationJob unknown = PeaksOnlyJob();
    unknown.nuclides = {{"Np-237", 1.0, {}, {}}};
    // An unknown nuclide passes CompleteJob but is refused by SimulateSpectrum, whose message
    // names it.
    ASSERT_TRUE(CompleteJob(unknown, &error));
    SimulationResult result;
    EXPECT_FALSE(SimulateSpectrum(unknown, empty, result, &error));
    EXPECT_NE(error.find("Np-237"), std::string::npos);
}

TEST(SimulatedDetector, ResolutionForms) {
    SimulationJob nai;
    SetDetectorDefaults(nai, DetectorKind::SodiumIodide);
    nai.output = "n.dat";
    ASSERT_TRUE(CompleteJob(nai, nullptr));
    DetectorResponse r;
    ASSERT_TRUE(r.Build(nai, nullptr));
    // The NaI defaults give 1024 channels and about 7 % FWHM at 661.657 keV.
    EXPECT_EQ(r.channels(), 1024);
    EXPECT_NEAR(r.FwhmAt(661.657) / 661.657, 0.07, 0.001);
    // 1332.5 / 333.1 is about 4, so a width growing as sqrt(E) doubles.
    EXPECT_NEAR(r.FwhmAt(1332.5) / r.FwhmAt(333.1), 2.0, 0.01);  // grows as sqrt(E)

    SimulationJob ge = PeaksOnlyJob();
    ge.resolution = ResolutionForm::Points;
    ge.resolutionPoints = {{122.0, 0.9}, {662.0, 1.3}, {1332.0, 1.8}};
    ASSERT_TRUE(CompleteJob(ge, nullptr));
    ASSERT_TRUE(r.Build(ge, nullptr));
    // The points form passes through each point it is given.
    for (const ResolutionPoint& p : ge.resolutionPoints)
        EXPECT_NEAR(r.FwhmAt(p.energy), p.fwhm, 1e-3);

    ge.resolution = ResolutionForm::Polynomial;
    // 1 - 0.001 E drops below zero above 1000 keV, and Build refuses with an error naming the
    // resolution.
    ge.resolutionCoeff = {1.0, -0.001, 0.0};  // negative above 1000 keV
    std::string error;
    EXPECT_FALSE(r.Build(ge, &error));
    EXPECT_NE(error.find("resolution"), std::string::npos);
}

TEST(SimulationLibraries, SourceListingAndLibraryFileGiveLinesAndSums) {
    LineCatalogue fromListing;
    std::string error;
    ASSERT_TRUE(LoadLineCatalogue(
        std::filesystem::path(CORVALITES_SOURCE_DIR) / "tools/libraries/nuclide_sources.csv",
        fromListing, &error))
        << error;
    // The lookup ignores case.
    const NuclideData* co = fromListing.Find("co-60");
    ASSERT_NE(co, nullptr);
    ASSERT_EQ(co->lines.size(), 2u);
    EXPECT_NEAR(co->lines[1].energy, 1332.492, 1e-3);
    EXPECT_NEAR(co->lines[1].emission, 0.999826, 1e-6);
    EXPECT_NEAR(co->halfLifeSeconds, 166340000.0, 1.0);
    ASSERT_EQ(co->sums.size(), 1u);
    EXPECT_NEAR(co->sums[0].energy, 2505.72, 1e-6);
    // A daughter in equilibrium decays with its longer-lived parent.
    const NuclideData* th234 = fromListing.Find("Th-234");
    ASSERT_NE(th234, nullptr);
    // At over 1e17 s, the parent's half-life has replaced the daughter's own.
    EXPECT_GT(th234->halfLifeSeconds, 1e17);  // U-238, not 24 days

    // A library file of our own making, with the cascade sums beside it.
    testing::TempDir dir;
    NuclideLibrary library;
    NuclideRecord record;
    SetNuclideName(record, "Y-88");
    record.halfLife = 106.626f;
    record.halfLifeUnit = 'D';
    const std::vector<StagedLine> lines = {{898.042f, 0.937f, 0.003f}, {1836.07f, 0.99346f, 0.0f}};
    AppendNuclide(library, record, lines);
    NuclideRecord daughter;
    SetNuclideName(daughter, "Pa-234m");
    daughter.halfLife = 1.159f;
    daughter.halfLifeUnit = 'M';
    daughter.hasParent = 1;
    daughter.parentHalfLife = 2.35e15f;  // U-238, minutes
    const std::vector<StagedLine> daughterLines = {{1001.03f, 0.00847f, 0.0001f}};
    AppendNuclide(library, daughter, daughterLines);
    auto bytes = EncodeLibraryFile(library);
    ASSERT_TRUE(bytes);
    testing::WriteBytes(dir / "Test.lib", *bytes);
    // The sums file sits beside the library under this name. Its first line is a heading, and the
    // row gives the sum energy 2734.110 = 898.042 + 1836.070, a yield of 93.7 per cent and the two
    // lines.
    const std::string sums = "Y-88\xE4 cascade sums\r\n2734.110 93.7000 898.042 1836.070\r\n";
    testing::WriteBytes(dir / "Sum Peaks Library.txt", {sums.begin(), sums.end()});

    LineCatalogue fromLibrary;
    ASSERT_TRUE(LoadLineCatalogue(dir / "Test.lib", fromLibrary, &error)) << error;
    const NuclideData* y = fromLibrary.Find("Y-88");
    ASSERT_NE(y, nullptr);
    // 106.626 days turned into seconds.
    EXPECT_NEAR(y->halfLifeSeconds, 106.626 * kDay, 1.0);
    ASSERT_EQ(y->lines.size(), 2u);
    EXPECT_FLOAT_EQ(static_cast<float>(y->lines[0].emission), 0.937f);
    ASSERT_EQ(y->sums.size(), 1u);
    // The 93.7 per cent in the sums file reads as 0.937.
    EXPECT_NEAR(y->sums[0].yield, 0.937, 1e-9);
    const NuclideData* pa = fromLibrary.Find("Pa-234m");
    ASSERT_NE(pa, nullptr);
    // The daughter takes its parent's half-life, 2.35e15 minutes at 60 s each.
    EXPECT_NEAR(pa->halfLifeSeconds, 2.35e15 * 60.0, 1e13);

    // Damaged or missing files are refused with a message.
    bytes->resize(bytes->size() - 20);  // the last line and the trailer gone
    testing::WriteBytes(dir / "Cut.lib", *bytes);
    // A cut file is refused as damaged.
    EXPECT_FALSE(LoadLineCatalogue(dir / "Cut.lib", fromLibrary, &error));
    EXPECT_NE(error.find("damaged"), std::string::npos);
    // A missing file is refused because it could not be opened.
    EXPECT_FALSE(LoadLineCatalogue(dir / "None.lib", fromLibrary, &error));
    EXPECT_NE(error.find("could not open"), std::string::npos);
    testing::WriteBytes(dir / "Text.lib", {'n', 'o', 't', ' ', 'a', ' ', 'l', 'i', 'b'});
    // A text file named .lib is refused too.
    EXPECT_FALSE(LoadLineCatalogue(dir / "Text.lib", fromLibrary, &error));
}

// The files a simulation writes, read back through the project's readers.
class SimulatedFiles : public ::testing::Test, protected testing::ShellFixture {
  protected:
    // Builds a realistic job on the PeaksOnlyJob base, simulates it with noise seeded at 99, and
    // writes the native file, the CHN copy and the truth file into the fixture's directory; each
    // test calls it first.
    void Simulate() {
        LineCatalogue catalogue;
        catalogue.nuclides.push_back(Nuclide("Cs-137", 949e6, {{661.657, 0.851}}));
        // The modelled efficiency replaces the base job's flat 1 %.
        job.efficiency = EfficiencyForm::Model;
        job.noise = true;
        job.seed = 99;
        job.compton = true;
        job.backgroundStrength = 1.0;
        job.continuumAmplitude = 0.3;
        job.continuumFlat = 0.0046;
        job.lowerLevel = 20.0;
        job.channels = 4096;
        // An offset of 0.1 keV and 0.75 keV per channel over 4096 channels.
        job.energy = {0.1, 0.75, 0.0};
        job.nuclides = {{"Cs-137", 150.0, {}, {}}};
        job.sample.title = "Garden soil";
        job.sample.description = "dried";
        job.sample.sampleId = "S-17";
        job.sample.sampleType = "Soil";
        job.sample.location = "Plot 4";
        job.sample.size = 450.0;
        job.sample.sizeUnits = "gram";
        job.sample.uncertaintyPercent = 2.0;
        job.output = dir / "SOIL0002.dat";
        job.chnOutput = dir / "SOIL0002.chn";
        ASSERT_TRUE(CompleteJob(job, nullptr));
        std::string error;
        ASSERT_TRUE(SimulateSpectrum(job, catalogue, result, &error)) << error;
        // JobCounts supplies the counts the record carries, and written keeps them to compare with
        // what is read back.
        FillSpectrumRecord(job, result, JobCounts(job, result), written);
        ASSERT_TRUE(WriteSimulation(job, result, written, &error)) << error;
    }

    // The base job supplies the dates and times, 1000 s live and 1100 s real.
    SimulationJob job = PeaksOnlyJob();
    SimulationResult result;
    SpectrumRecord written;
};

TEST_F(SimulatedFiles, NativeFileReadsBackWithSampleInformationAndCalibration) {
    Simulate();
    ws.spectrum.format = kFormatNative;
    // A result of 1 is success here, and the empty prompt list shows no prompt was raised.
    ASSERT_EQ(ReadSpectrumFile(ws, job.output), 1);
    EXPECT_TRUE(prompt.prompts().empty());
    const SampleInfo& info = ws.spectrum.info;
    EXPECT_EQ(TitleText(info), "Garden soil");
    EXPECT_EQ(DescriptionText(info), "dried");
    EXPECT_EQ(info.SamID.str(), "S-17");
    EXPECT_EQ(info.SamType.str(), "Soil");
    EXPECT_EQ(info.SamLocat.str(), "Plot 4");
    EXPECT_EQ(info.CollectDate, (DateStamp{12, 3, 2024}));
    EXPECT_EQ(info.SampleDate, (DateStamp{11, 3, 2024}));
    EXPECT_EQ(info.SaveDate, (DateStamp{12, 3, 2024}));
    // Collection at 10:30 plus the 1100 s real time is 10:48:20, saved to the minute.
    EXPECT_EQ(info.SaveTime, (TimeStamp{10, 48}));  // the end of the 1100 s count
    EXPECT_EQ(info.NumChannels, 4096);
    EXPECT_EQ(info.DataType, kCountsUInt16);
    EXPECT_FLOAT_EQ(info.LiveTime, 1000.0f);
    EXPECT_FLOAT_EQ(info.TrueTime, 1100.0f);
    EXPECT_FLOAT_EQ(info.SampleSize, 450.0f);
    EXPECT_EQ(info.SizeUnits.str(), "gram");
    EXPECT_FLOAT_EQ(info.SampleUncert, 2.0f);
    EXPECT_EQ(info.DetectorFile, 0);
    EXPECT_EQ(ws.spectrum.calibration, written.calibration);
    // The modelled efficiency is stored as 21 points.
    EXPECT_EQ(ws.spectrum.efficiencyPoints.count, 21);
    for (int c = 0; c < 4096; ++c)
        ASSERT_EQ(ws.spectrum.counts[static_cast<std::size_t>(c)],
                  written.counts[static_cast<std::size_t>(c)])
            << c;
    // More than 1000 counts shows the noisy spectrum was read, not an empty one.
    EXPECT_GT(Sum(ws.spectrum.counts), 1000.0);

    const auto truth = testing::ReadBytes(dir / "SOIL0002_truth.csv");
    const std::string text(truth.begin(), truth.end());
    // The truth file lands beside the output with _truth added and holds exactly what TruthCsv
    // gives.
    EXPECT_EQ(text, TruthCsv(job, result));
    EXPECT_NE(text.find("peak,Cs-137,full-energy,661.657,"), std::string::npos);
}

TEST_F(SimulatedFiles, ChnCopyReadsBackWithCountsTimesAndShape) {
    Simulate();
    ws.spectrum.format = kFormatChn;
    ASSERT_EQ(ReadSpectrumFile(ws, job.chnOutput), 1);
    EXPECT_TRUE(prompt.prompts().empty());
    const SampleInfo& info = ws.spectrum.info;
    EXPECT_EQ(info.NumChannels, 4096);
    EXPECT_FLOAT_EQ(info.LiveTime, 1000.0f);
    EXPECT_FLOAT_EQ(info.TrueTime, 1100.0f);
    EXPECT_EQ(info.CollectDate, (DateStamp{12, 3, 2024}));
    EXPECT_EQ(info.CollectTime, (TimeStamp{10, 30}));
    // The CHN copy joins title and description into one title, with a space between.
    EXPECT_EQ(TitleText(info), "Garden soil dried");
    for (int c = 0; c < 4096; ++c)
        ASSERT_EQ(ws.spectrum.counts[static_cast<std::size_t>(c)],
                  written.counts[static_cast<std::size_t>(c)]);
    // The slope of 0.75 keV per channel survives the copy.
    EXPECT_FLOAT_EQ(ws.spectrum.calibration.energyCoeff[1], 0.75f);
    // The stored quadratic follows the drawn square-root curve within a few
    // per cent over the spectrum: the format has no better form.
    const DetectorResponse& r = result.response;
    for (double e : {30.0, 100.0, 400.0, 661.657, 1460.8, 2600.0}) {
        const double channel = r.ChannelOf(e);
        const auto& w = ws.spectrum.calibration.widthCoeff;
        // The stored width is evaluated at the energy and compared with the response's width at
        // that energy's channel, within 6 % at every test energy.
        const double stored = w[0] + w[1] * e + w[2] * e * e;
        EXPECT_NEAR(stored / r.WidthAt(channel), 1.0, 0.06) << e;
    }
}

}  // namespace
}  // namespace corvalites::simulate
