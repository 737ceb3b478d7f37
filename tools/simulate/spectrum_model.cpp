/*
 * Builds the expected counts of a job. SimulateSpectrum builds the detector response and decays
 * each requested nuclide from its reference date to the sample date and across the count. It then
 * passes every emitted line, cascade sum and environmental line to Drawing, which draws
 * full-energy, escape, Compton and backscatter parts onto one SpectrumCanvas and records each peak
 * that landed. The pulser and the smooth continuum come next. Last, a dead-time loss scales
 * channel counts and peak areas alike, so the truth agrees with the spectrum.
 */
#include "simulate/spectrum_model.h"

#include <algorithm>
#include <cmath>

#include "simulate/detector_physics.h"
#include "simulate/environmental_background.h"
#include "simulate/peak_drawing.h"
#include "spectrum/readers/reader_common.h"

namespace corvalites::simulate {
namespace {

// The backscatter hump is wide: scattering angles near 180 degrees spread it.
constexpr double kBackscatterSpread = 0.08;      // sigma per keV of its energy
// The backscatter peak is drawn only for lines above this energy.
constexpr double kLeastBackscatterLine = 250.0;  // keV: below, it merges into the peak
// A floor on the pulser FWHM, so that a near-zero resolution at 0 keV still gives a drawable
// width.
constexpr double kNarrowestPulser = 0.1;         // keV FWHM

class Drawing {
  public:
    // The canvas is built from out.response, so the response must already be built before a
    // Drawing is made; Drawing also keeps references to job and out.
    Drawing(const SimulationJob& job, SimulationResult& out)
        : job_(job), out_(out), canvas_(out.response, job.lowerLevel) {}

    // A gamma line of `area` full-energy counts with all that goes with it.
    void Line(const std::string& source, double energy, double area, PeakKind kind) {
        const DetectorResponse& r = out_.response;
        const double rel = r.relativeEfficiency();
        EscapeRatios escapes;
        // Escape peaks are requested only for full-energy lines with escapes switched on.
        if (job_.escapePeaks && kind == PeakKind::FullEnergy) escapes = EscapeRatiosAt(energy, rel);
        // The steps are scattered photons too: their counts come out of the
        // Compton continuum, so the total per full-energy count stays.
        double steps = Peak(source, kind, energy, area);
        steps +=
            Peak(source, PeakKind::SingleEscape, energy - kElectronMass, area * escapes.single);
        steps +=
            Peak(source, PeakKind::DoubleEscape, energy - 2.0 * kElectronMass, area * escapes.dual);
        // Cascade sums get no Compton part or backscatter; with Compton off, no line of any kind
        // gets them.
        if (!job_.compton || kind == PeakKind::CascadeSum) return;
        // Worked example: area 1000, TotalToPeak 3, escape ratios summing to 0.05 and 20 step
        // counts leave 3000 - 50 - 20 = 2930 Compton counts.
        const double scattered =
            area * TotalToPeak(energy, rel) - area * (escapes.single + escapes.dual) - steps;
        // Clamped at zero, so large escapes or steps never draw negative counts.
        DrawCompton(canvas_, r, energy, std::max(scattered, 0.0));
        // The backscatter peak is added on top of the Compton count, not taken out of it.
        if (energy > kLeastBackscatterLine)
            Peak(source, PeakKind::Backscatter, BackscatterEnergy(energy),
                 area * job_.backscatterFraction);
    }

    // The pulser: electronic pulses only, no escapes and no scattering.
    void Pulser(double energy, double fwhm, double area) {
        const DetectorResponse& r = out_.response;
        const double channel = r.ChannelOf(energy);
        // Non-positive or NaN areas, and pulser positions outside channels 0 to channels-1, are
        // dropped without drawing anything.
        if (!(area > 0.0) || channel < 0.0 || channel > r.channels() - 1) return;
        // FWHM in keV to sigma in channels: 1 keV at 0.366 keV per channel gives 1 / (2.355 x
        // 0.366), about 1.16 channels.
        const double sigma = fwhm / (2.355 * r.KeVPerChannel(channel));
        const double landed = DrawGaussian(canvas_, channel, sigma, area);
        // The pulser is listed even when what landed is below smallestArea.
        out_.peaks.push_back({"pulser", PeakKind::Pulser, energy, channel, fwhm, landed});
    }

    void Continuum() {
        DrawContinuum(canvas_, out_.response, job_.continuumAmplitude, job_.continuumSlope,
                      job_.continuumFlat, job_.liveTime);
    }

    std::vector<double> Counts() const { return canvas_.counts(); }

  private:
    // Draws a peak and returns the counts of its step (independent response).
    double Peak(const std::string& source, PeakKind kind, double energy, double area) {
        // The negated comparisons also reject NaN. Areas below smallestArea are not drawn at all.
        if (!(area >= job_.smallestArea) || !(area > 0.0) || !(energy > 0.0)) return 0.0;
        const DetectorResponse& r = out_.response;
        const double channel = r.ChannelOf(energy);
        // Positions outside the spectrum draw nothing and contribute no step.
        if (channel < 0.0 || channel > r.channels() - 1) return 0.0;
        const bool independent = job_.response.mode == ResponseMode::Independent;
        // Independent mode converts the response's core FWHM in keV to sigma in channels; analysis
        // mode takes the stored width, which is already in channels.
        double sigma = independent ? r.CoreFwhmAt(energy) / (2.355 * r.KeVPerChannel(channel))
                                   : r.WidthAt(channel);
        double landed = 0.0;
        double step = 0.0;
        if (kind == PeakKind::Backscatter) {
            // The spread is 8 % of the energy: at 200 keV it is 16 keV, about 43.7 channels at
            // 0.366 keV per channel, added in quadrature to the detector width.
            const double spread = kBackscatterSpread * energy / r.KeVPerChannel(channel);
            sigma = std::sqrt(sigma * sigma + spread * spread);
            landed = DrawGaussian(canvas_, channel, sigma, area);
        } else if (kind == PeakKind::Annihilation) {
            // Annihilation lines are drawn as plain Gaussians at twice the normal width.
            sigma *= 2.0;
            landed = DrawGaussian(canvas_, channel, sigma, area);
        } else if (independent) {
            const LineShape shape =
                LineShapeAt(job_.response, energy, r.CoreFwhmAt(energy), r.KeVPerChannel(channel));
            // Only this branch sets step; the other branches return zero.
            landed = DrawLine(canvas_, channel, shape, area, &step);
        } else {
            landed = DrawPeak(canvas_, channel, sigma, r.LowTailAt(channel), r.HighTailAt(channel),
                              area);
        }
        // A peak whose landed counts fall below smallestArea, for example one cut by the
        // discriminator, stays drawn but is not listed; its step is still returned.
        if (!(landed >= job_.smallestArea)) return step;
        out_.peaks.push_back(
            {source, kind, energy, channel, 2.355 * sigma * r.KeVPerChannel(channel), landed});
        return step;
    }

    const SimulationJob& job_;
    SimulationResult& out_;
    SpectrumCanvas canvas_;
};

double SecondsOf(const DateStamp& date, const TimeStamp& time) {
    return EpochSecondsOf(date, time);
}

}  // namespace

const char* PeakKindName(PeakKind kind) {
    switch (kind) {
        case PeakKind::FullEnergy:
            return "full-energy";
        case PeakKind::SingleEscape:
            return "single-escape";
        case PeakKind::DoubleEscape:
            return "double-escape";
        case PeakKind::CascadeSum:
            return "cascade-sum";
        case PeakKind::Backscatter:
            return "backscatter";
        case PeakKind::Annihilation:
            return "annihilation";
        case PeakKind::Pulser:
            return "pulser";
    }
    // Reached only for values outside the enumerators.
    return "?";
}

double DecayFactor(double halfLifeSeconds, double intervalSeconds, double realTime) {
    // A zero, negative or NaN half-life means no decay: the factor is 1.
    if (!(halfLifeSeconds > 0.0)) return 1.0;
    const double lambda = std::log(2.0) / halfLifeSeconds;
    // exp(-lambda t) decays the activity to the start of the interval. The factor below averages
    // decay over the real time T: (1 - e^-lambda T) / (lambda T). For T equal to one half-life
    // that is 0.5 / 0.693, about 0.72.
    double factor = std::exp(-lambda * intervalSeconds);
    const double y = lambda * realTime;
    // Below 1e-9 the averaging factor is 1 to double precision, and skipping it avoids dividing by
    // zero when realTime is 0; expm1 keeps small y accurate.
    if (y > 1e-9) factor *= -std::expm1(-y) / y;
    return factor;
}

bool SimulateSpectrum(const SimulationJob& job, const LineCatalogue& catalogue,
                      SimulationResult& out, std::string* error) {
    std::string ignored;
    if (!error) error = &ignored;
    out = SimulationResult{};
    if (!out.response.Build(job, error)) return false;
    const DetectorResponse& r = out.response;
    // The stored times are floats; the truth follows what the file says.
    const double live = static_cast<float>(job.liveTime);
    const double real = static_cast<float>(job.realTime);
    const double sampled = SecondsOf(job.sampleDate, job.sampleTime);
    // Decay time from sampling to the start of collection.
    const double interval = SecondsOf(job.collectDate, job.collectTime) - sampled;

    std::vector<std::pair<const NuclideData*, TrueNuclide>> sample;
    for (const NuclideRequest& request : job.nuclides) {
        const NuclideData* data = catalogue.Find(request.name);
        if (!data) {
            *error = "nuclide " + request.name + " is not in the library " + job.library.string();
            return false;
        }
        TrueNuclide truth;
        truth.name = data->name;
        truth.referenceActivity = request.activity;
        truth.referenceDate =
            request.referenceDate.isSet() ? request.referenceDate : job.referenceDate;
        truth.referenceTime =
            request.referenceDate.isSet() ? request.referenceTime : job.referenceTime;
        truth.halfLifeSeconds = data->halfLifeSeconds;
        const double sinceReference = sampled - SecondsOf(truth.referenceDate, truth.referenceTime);
        // A real time of 0 gives only the exponential decay from the reference to the sample date.
        truth.sampleActivity =
            request.activity * DecayFactor(data->halfLifeSeconds, sinceReference, 0.0);
        // Counts per becquerel of sample activity: decay to the start of collection, averaged over
        // the real time, multiplied by the live time.
        truth.countsPerBecquerel = DecayFactor(data->halfLifeSeconds, interval, real) * live;
        sample.emplace_back(data, truth);
    }

    Drawing drawing(job, out);
    for (const auto& [data, truth] : sample) {
        // Decays counted are the sample activity times counts per becquerel; each line's area adds
        // its emission probability and the efficiency at its energy.
        const double decays = truth.sampleActivity * truth.countsPerBecquerel;
        for (const EmittedLine& line : data->lines)
            drawing.Line(data->name, line.energy,
                         decays * line.emission * r.EfficiencyAt(line.energy),
                         PeakKind::FullEnergy);
        if (!job.sumPeaks) continue;
        // A sum peak needs both photons fully absorbed, so the efficiencies at the upper and lower
        // energies multiply.
        for (const CascadeSum& sum : data->sums)
            drawing.Line(data->name, sum.energy,
                         decays * sum.yield * r.EfficiencyAt(sum.upper) * r.EfficiencyAt(sum.lower),
                         PeakKind::CascadeSum);
    }
    // Background rates are scaled from a 40 % detector: 100 % relative efficiency at strength 1
    // over 3600 s multiplies each rate by 2.5 x 3600 = 9000.
    const double roomScale = job.backgroundStrength * r.relativeEfficiency() / 40.0 * live;
    for (const BackgroundLine& line : EnvironmentalLines()) {
        // The annihilation line is picked out by exact equality with kAnnihilationEnergy.
        const PeakKind kind =
            line.energy == kAnnihilationEnergy ? PeakKind::Annihilation : PeakKind::FullEnergy;
        drawing.Line("background " + std::string(line.source), line.energy, line.rate * roomScale,
                     kind);
    }
    if (job.pulserEnergy > 0.0) {
        // Without a pulser FWHM, the resolution at 0 keV is used as the electronic noise.
        const double noise = job.pulserFwhm > 0.0 ? job.pulserFwhm : r.CoreFwhmAt(0.0);
        drawing.Pulser(job.pulserEnergy, std::max(noise, kNarrowestPulser), job.pulserRate * live);
    }
    drawing.Continuum();
    out.expected = drawing.Counts();
    // Dead time the live time does not show takes its share of every count.
    if (job.deadTimeLoss > 0.0) {
        const double kept = 1.0 - job.deadTimeLoss;
        // Scaling after all drawing keeps each listed peak area in the same proportion to the
        // channel counts.
        for (double& c : out.expected) c *= kept;
        for (TruePeak& p : out.peaks) p.area *= kept;
    }
    // Nuclide truths are added only once everything has been drawn.
    for (auto& entry : sample) out.nuclides.push_back(entry.second);
    return true;
}

}  // namespace corvalites::simulate
