#include "examples/example_samples.h"

#include <array>

#include "simulate/job_file.h"

namespace corvalites::tools {
namespace {

constexpr double kFwhmPerSigma = 2.355;

// A low-background lead shield with a copper lining and radon flushing: the
// room's lines at a tenth of those of a plain 10 cm lead castle. The same
// shield is under every spectrum, so the background spectrum shows what the
// samples carry (the shipped defaults do not subtract it).
constexpr const char* kShield = "background = 0.1\n";

// The example spectra are drawn with the analysis' own peak shape through the
// calibration they carry, as they always were: the shipped files stay as
// they are. Accuracy figures come from the independent response instead.
constexpr const char* kDrawing = "response = analysis\n";

// Dried soil in secular equilibrium: the uranium series (Ra-226 with its
// radon progeny, sealed four weeks before counting, Pb-210) and U-235 at the
// natural ratio, the thorium series, potassium and Chernobyl and weapons
// test caesium; 500, 35, 40 and 14 Bq/kg. Th-234 and Pa-234m stand for
// U-238, which supports them.
constexpr const char* kSoil = R"(title = Garden soil, plot 4
description = dried, sieved < 2 mm
user = J. Marsh
location = North field, plot 4
sample_id = S-2024-017
sample_type = Soil
sample_number = 17
sample_size = 450 gram
weight = 450 gram
sampling_uncertainty = 2
sampled = 4-Mar-24 09:15
collected = 2-Apr-24 10:30
live_time = 28800
real_time = 29050
nuclide = K-40 225
nuclide = Ra-226 15.75
nuclide = Pb-210 15.75
nuclide = Th-234 15.75
nuclide = Pa-234m 15.75
nuclide = U-235 0.725
nuclide = Th-232 18
nuclide = Cs-137 6.3
seed = 20240402
)";

// Brackish harbour water a day after sampling, counted overnight: sea-salt
// potassium, a trace of caesium and of iodine from a hospital outfall, both
// close to what the count can detect.
constexpr const char* kWater = R"(title = Harbour water, pier 2
description = 1 L, acidified
user = J. Marsh
location = Harbour inlet, pier 2
sample_id = W-2024-031
sample_type = Water
sample_number = 31
sample_size = 1 L
sampling_uncertainty = 3
sampled = 9-Apr-24 11:00
collected = 10-Apr-24 08:30
live_time = 60000
real_time = 60060
nuclide = K-40 11
nuclide = Cs-137 0.25
nuclide = I-131 0.8
continuum = 0.05 260 0.0002
seed = 20240410
)";

// The mixed standard the soil pot geometry was calibrated with: a 450 g
// resin pot, activities certified at the reference date (the sample date),
// counted a month later.
constexpr const char* kStandard = R"(title = Mixed gamma standard
description = 450 g resin soil pot
user = J. Marsh
location = Calibration shelf
sample_id = MGS-7021
sample_type = Standard
sample_number = 1
sample_size = 450 gram
weight = 450 gram
sampled = 1-Jan-24 12:00
collected = 2-Feb-24 09:00
live_time = 3600
real_time = 3690
nuclide = Am-241 1450
nuclide = Cd-109 9000
nuclide = Co-57 720
nuclide = Ce-139 850
nuclide = Hg-203 2100
nuclide = Sn-113 2400
nuclide = Sr-85 3100
nuclide = Cs-137 1900
nuclide = Y-88 5600
nuclide = Co-60 2900
seed = 20240202
)";

// Two days of the empty shield with the lid closed: the room's lines only.
constexpr const char* kBackground = R"(title = Shield background
description = empty, lid closed
user = J. Marsh
location = Counting room, detector 1
sample_id = BKG-2024-03
sample_type = Background
sample_number = 0
collected = 8-Mar-24 08:00
live_time = 172800
real_time = 172870
continuum = 0.03 260 0.0001
seed = 20240308
)";

// The spectra that show the corrections are drawn with the independent peak
// response: their accuracy figures must not come from the fit's own shape.

// Soil from beside a phosphate works, uranium series raised to 150 Bq/kg:
// only 300 g to fill the 450 g pot, so the thinner layer absorbs less than
// the standard did. The density correction (applications "Density")
// interpolates between the pot's standards of 200, 450 and 700 g.
constexpr const char* kLightSoil = R"(response = independent
title = Soil by phosphate works, plot 2
description = dried, sieved < 2 mm, 300 g in 450 g pot
user = J. Marsh
location = East fence, plot 2
sample_id = S-2024-023
sample_type = Soil
sample_number = 23
sample_size = 300 gram
weight = 300 gram
sampling_uncertainty = 2
sampled = 8-Apr-24 10:00
collected = 15-Apr-24 09:00
live_time = 28800
real_time = 29050
nuclide = K-40 150
nuclide = Ra-226 45
nuclide = Pb-210 45
nuclide = Th-234 45
nuclide = Pa-234m 45
nuclide = U-235 2.07
nuclide = Th-232 12
nuclide = Cs-137 4.2
seed = 20240415
)";

// The pulser calibration count: the empty shield with the pulser at 50 Hz
// into the preamplifier, at a negligible dead time. The pulser sits above
// the last gamma line; its amplitude jitters a little, so its peak is about
// as wide as the gamma peaks near it, which is what the region fit allows.
constexpr const char* kPulserCalibration = R"(response = independent
title = Pulser calibration
description = empty shield, pulser 50 Hz
user = J. Marsh
location = Counting room, detector 1
sample_id = PLS-2024-01
sample_type = Calibration
sample_number = 0
collected = 3-Apr-24 08:00
live_time = 3600
real_time = 3602
pulser = 2800 50 2.3
continuum = 0.03 260 0.0001
seed = 20240403
)";

// Soil from a decommissioning site counted on the end cap: caesium and
// cobalt make a high count rate, and the pile-up rejector loses a fifth of
// all pulses that the live-time clock does not see. The pulser peak, at the
// rate of the pulser calibration, shows the loss (applications "Pulser").
constexpr const char* kBusySoil = R"(response = independent
title = Decommissioning soil, trench 3
description = dried, 450 g, high activity
user = J. Marsh
location = Reactor hall, trench 3
sample_id = S-2024-041
sample_type = Soil
sample_number = 41
sample_size = 450 gram
weight = 450 gram
sampling_uncertainty = 2
sampled = 16-Apr-24 14:00
collected = 18-Apr-24 09:30
live_time = 3600
real_time = 4150
pulser = 2800 50 2.3
dead_time_loss = 0.2
nuclide = Cs-137 6000
nuclide = Co-60 900
nuclide = Am-241 400
nuclide = K-40 225
seed = 20240418
)";

constexpr std::array<ExampleSample, 7> kSamples = {{
    {"SOIL0001", &SoilPotGeometry, kSoil},
    {"WATR0001", &MarinelliGeometry, kWater},
    {"CALS0001", &SoilPotGeometry, kStandard},
    {"BKGD0001", &SoilPotGeometry, kBackground},
    {"SOIL0002", &SoilPotGeometry, kLightSoil, 300.0},
    {"PCAL0001", &SoilPotGeometry, kPulserCalibration},
    {"SOIL0003", &SoilPotGeometry, kBusySoil},
}};

// The simulator draws with the calibration it is given: the stored energy
// line, the FWHM polynomial of the stored widths, the stored tails and the
// stored efficiency curve.
void SetDetector(const DetectorCalibration& cal, simulate::SimulationJob& job) {
    const double gain = cal.energyCoeff[1];
    job.energy = {cal.energyCoeff[0], gain, cal.energyCoeff[2]};
    job.resolution = simulate::ResolutionForm::Polynomial;
    for (std::size_t i = 0; i < 3; ++i)
        job.resolutionCoeff[i] = cal.widthCoeff[i] * kFwhmPerSigma * gain;
    job.lowTailTerms = static_cast<int>(cal.lowTailTerms);
    job.highTailTerms = static_cast<int>(cal.highTailTerms);
    for (std::size_t i = 0; i < 3; ++i) {
        job.lowTail[i] = cal.lowTailCoeff[i];
        job.highTail[i] = cal.highTailCoeff[i];
    }
    job.efficiency = simulate::EfficiencyForm::Coefficients;
    job.crossover = cal.crossoverEnergy;
    job.lowCoeff.assign(cal.lowCoeff.begin(),
                        cal.lowCoeff.begin() + static_cast<int>(cal.lowOrder));
    job.highCoeff.assign(cal.highCoeff.begin(),
                         cal.highCoeff.begin() + static_cast<int>(cal.highOrder));
}

}  // namespace

std::span<const ExampleSample> ExampleSamples() {
    return kSamples;
}

bool ExampleJob(const ExampleSample& sample, const ExampleCalibration& calibration,
                const std::filesystem::path& library, const std::filesystem::path& out,
                simulate::SimulationJob& job, std::string* error) {
    job = simulate::SimulationJob{};
    SetDetector(calibration.record, job);
    job.library = library;
    job.output = out / (std::string(sample.name) + ".dat");
    job.truthOutput = out / (std::string(sample.name) + ".truth.csv");
    job.sample.detectorNumber = 1;
    job.sample.geometry = sample.geometry().number;

    std::vector<simulate::Setting> settings;
    const std::string text = std::string(kShield) + kDrawing + sample.settings;
    return simulate::ParseSettings(text, sample.name, settings, error) &&
           simulate::ApplySettings(settings, job, error) && simulate::CompleteJob(job, error);
}

}  // namespace corvalites::tools
