/*
 * Turns the lines of an efficiency calibration source into points in ws.calibrationState.points.
 * Each point holds an energy, a channel, an efficiency value and a relative uncertainty. E lines
 * give the efficiency directly. A and G lines are matched to a fitted peak and to the nuclide
 * library, and their source strength is decay-corrected to the count. The efficiency is then the
 * peak's count rate divided by that strength. SetDefaultOrders finally picks the polynomial orders
 * below and above the crossover energy from how many points fall on each side.
 */
#include "analysis/calibration/efficiency_points.h"

#include <cctype>
#include <cmath>
#include <optional>
#include <string>

#include "calibration/current_calibration.h"
#include "calibration/energy_tolerance.h"
#include "nuclides/decay_correction.h"
#include "nuclides/half_life.h"
#include "numeric/report_format.h"
#include "peaks/pulser_correction.h"
#include "platform/file_io.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

constexpr double kLn2 = 0.6931471;
constexpr float kMostApart = 100.0f;  // keV: a peak or library line further off never matches

// The fitted peak for a line energy: 0 when none was found (told), or when
// the nearest is not fitted (told).
int FindPeak(Workspace& ws, float energy) {
    // The tolerance is the usual one for the energy, capped at 100 keV.
    const float tolerance = std::min(EnergyTolerance(ws, energy), kMostApart);
    int nearest = 0;
    int candidates = 0;
    float nearestApart = 0.0f;
    for (int p = 1; p <= ws.peaks.count; ++p) {
        const float apart = std::fabs(ChannelToEnergy(ws, ws.peaks[p].centroid) - energy);
        // Written as a negated comparison, so a distance that is not a number is skipped.
        if (!(apart <= tolerance)) continue;
        ++candidates;
        if (nearest == 0 || apart < nearestApart) {
            nearest = p;
            nearestApart = apart;
        }
    }
    if (nearest == 0) {
        ws.prompt.Tell(Formatted("Warning - no peak was found at %6.1f keV", energy));
        return 0;
    }
    const float peakEnergy = ChannelToEnergy(ws, ws.peaks[nearest].centroid);
    if (!ws.peaks[nearest].fitted) {
        ws.prompt.Tell(Formatted("The Peak at %6.1f keV has not been fitted", peakEnergy),
                       "Warning", kOk | kIconWarning);
        return 0;
    }
    // When several peaks fall within the tolerance, the nearest one is still used, and the user is
    // warned about a possible multiplet.
    if (candidates > 1)
        ws.prompt.Tell(
            Formatted("Check there's not a false Multiplet,\r\nUsing the Peak at %6.1f keV",
                      peakEnergy),
            Formatted("Warning, more than one Peak was found near %6.1f keV", energy),
            kOk | kIconWarning);
    return nearest;
}

// The nuclide of a line: the exact name first, else the first whose name
// begins with it (ignoring case); an empty name matches nothing.
int FindLibraryNuclide(const NuclideLibrary& library, const std::string& name) {
    const std::string wanted = ToLowerAscii(name);
    if (wanted.empty()) return -1;
    for (int k = 0; k < library.nuclideCount(); ++k)
        if (ToLowerAscii(DisplayName(library.records[k])) == wanted) return k;
    for (int k = 0; k < library.nuclideCount(); ++k)
        if (ToLowerAscii(DisplayName(library.records[k])).rfind(wanted, 0) == 0) return k;
    return -1;
}

// The nuclide's gamma line nearest to the energy within tol(E).
const GammaLine* FindLibraryLine(const Workspace& ws, int nuclide, float energy) {
    const float tolerance = std::min(EnergyTolerance(ws, energy), kMostApart);
    const GammaLine* nearest = nullptr;
    for (const GammaLine& line : LinesOf(ws.library, nuclide)) {
        const float apart = std::fabs(line.energy - energy);
        if (apart <= tolerance && (!nearest || apart < std::fabs(nearest->energy - energy)))
            nearest = &line;
    }
    return nearest;
}

double UnitFactor(const std::string& units) {
    // Only the first letter counts, in either case: K multiplies by 1000, M by 1e6 and U by 37000;
    // any other letter, or an empty string, multiplies by 1.
    switch (units.empty() ? '\0' : std::toupper(static_cast<unsigned char>(units[0]))) {
        case 'K':
            return 1000.0;
        case 'M':
            return 1.0e6;
        case 'U':
            return 37000.0;
        default:
            return 1.0;
    }
}

// Minutes from the line's reference date and time to the start of the count.
double DecayMinutes(const Workspace& ws, const SourceLine& line) {
    std::string ignored;
    const auto date = ParseDate(line.referenceDate, &ignored);
    const auto time = ParseTime(line.referenceTime, &ignored);
    // A reference date or time that cannot be parsed gives 0 minutes, so no decay correction is
    // made. A result below zero means the reference comes after the count started.
    if (!date || !time) return 0.0;
    const SampleInfo& info = ws.spectrum.info;
    return MinutesBetween(*date, *time, info.CollectDate, info.CollectTime);
}

struct SourceStrength {
    double value = 0.0;        // Bq or gammas per second, mean over the count
    double uncertainty = 0.0;  // relative, of the emission probability and half-life
};

// The strength of an activity or emission-rate line at the count, or nullopt
// when the line cannot be used (told).
std::optional<SourceStrength> StrengthOf(Workspace& ws, const EfficiencyCalibrationJob& job,
                                         const SourceLine& line) {
    const int nuclide = FindLibraryNuclide(ws.library, line.nuclide);
    if (nuclide < 0) {
        ws.prompt.Tell("Isotope " + line.nuclide + " was not in the Library");
        return std::nullopt;
    }
    double p = 1.0;
    double up = 0.0;
    // Only activity lines are multiplied by the line's emission probability, so the strength
    // becomes gammas per second. Emission-rate lines keep p at 1.
    if (line.kind() == 'A') {
        const GammaLine* gamma = FindLibraryLine(ws, nuclide, line.energy);
        if (!gamma) {
            ws.prompt.Tell(Formatted("Line at %6.1f was not in the Library", line.energy));
            return std::nullopt;
        }
        if (!(gamma->emission > 0.0f)) {
            ws.prompt.Tell(Formatted("The Line at %6.1f keV of %s has no emission probability",
                                     line.energy, line.nuclide.c_str()));
            return std::nullopt;
        }
        p = gamma->emission;
        // The emission uncertainty is made relative; for example, 0.002 on an emission of 0.85
        // gives about 0.0024.
        up = gamma->uncertainty / p;
    }
    const NuclideRecord& record = ws.library.records[nuclide];
    const double halfLife = HalfLifeMinutes(record);
    float halfLifeUncert = record.halfLifeUncert;
    if (!HalfLifeToMinutes(halfLifeUncert, record.halfLifeUnit)) halfLifeUncert = 0.0f;
    const double t = DecayMinutes(ws, line);
    double s = line.value * p;
    if (halfLife > 0.0) {
        // Decays the strength from the reference time to the start of the count. With a half-life
        // of 60 minutes and t of 60 minutes, the strength is halved.
        s /= std::exp(t * kLn2 / halfLife);
        // x is the decay over the count in units of the decay constant, with the true time divided
        // by 60 to match the half-life's minutes. (1-e^-x)/x averages the strength over the count,
        // and below 1e-6 that factor is taken as 1.
        const double x = ws.spectrum.info.TrueTime * kLn2 / (60.0 * halfLife);
        if (x > 1e-6) s *= (1.0 - std::exp(-x)) / x;
        if (halfLifeUncert > 0.0f) {
            // The relative error that the half-life uncertainty adds to the decay factor. It is
            // combined in quadrature with the emission uncertainty.
            const double term = (t / halfLife) * (halfLifeUncert / halfLife) * kLn2;
            up = std::sqrt(up * up + term * term);
        }
    } else {
        ws.prompt.Tell("Isotope " + line.nuclide +
                       " has no half-life in the Library: its activity is not decay corrected");
    }
    // The per-mass value is scaled by the standard's mass, except on lines flagged Y as totals.
    if (job.source.standardMass > 0.0f && line.totalFlag != 'Y') s *= job.source.standardMass;
    s *= UnitFactor(line.units);
    if (!(s > 0.0) || !std::isfinite(s)) {
        ws.prompt.Tell(
            Formatted("The source strength of the %6.1f keV line cannot be computed", line.energy));
        return std::nullopt;
    }
    return SourceStrength{s, up};
}

void SetDefaultOrders(Workspace& ws, EfficiencyCalibrationJob& job) {
    const CalibrationPoints& list = ws.calibrationState.points;
    // With fewer than six points, the crossover is set to zero, which forces one curve over the
    // whole range.
    if (list.count < 6) job.crossover = 0.0f;
    int below = 1;
    int above = 0;
    for (int i = 0; i < list.count; ++i) {
        if (list.points[i].energy < job.crossover)
            ++below;
        else
            ++above;
    }
    // Orders that are already set are kept. Otherwise, six or more points on a side give order 4,
    // and fewer give 3 or 2 according to the thresholds on each side. The low side starts counting
    // at 1.
    if (job.lowOrder <= 0) job.lowOrder = below > 5 ? 4 : below > 2 ? 3 : 2;
    if (job.highOrder <= 0) job.highOrder = above > 5 ? 4 : above > 3 ? 3 : 2;
    if (job.crossover == 0.0f) {
        job.lowOrder = 0;
        // In an automated run with no crossover, the high-side order becomes the point count minus
        // one; for example, 4 points give order 3.
        if (ws.run.automated) job.highOrder = list.count - 1;
    }
}

}  // namespace

int BuildEfficiencyPoints(Workspace& ws, EfficiencyCalibrationJob& job) {
    CalibrationPoints& list = ws.calibrationState.points;
    list.count = 0;
    list.calibrated = false;
    list.energyMode = false;
    const SampleInfo& info = ws.spectrum.info;
    bool laterReferenceTold = false;
    for (const SourceLine& line : job.source.lines) {
        // Lines beyond the size of the points array are ignored.
        if (list.count >= kMaxCalibrationPoints) break;
        const char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(line.kind())));
        CalibrationPoint point;
        point.energy = line.energy;
        if (kind == 'E') {
            point.channel = EnergyToChannel(ws, line.energy);
            // E lines give the efficiency and its uncertainty in percent. For example, 2.5 becomes
            // 0.025, placed at the channel the calibration gives for the energy.
            point.value = line.value * 0.01f;
            point.weight = line.uncertainty * 0.01f;
            list.points[list.count++] = point;
            continue;
        }
        if (kind != 'A' && kind != 'G') {
            ws.prompt.Tell(
                Formatted("The line at %6.1f keV is not used: A for Activity, G for GPS, "
                          "or E for an Efficiency value should be used",
                          line.energy));
            continue;
        }
        // A missing live time stops the whole build: the list is emptied and -1 is returned, even
        // when E points were already added.
        if (!(info.LiveTime > 0.0f)) {
            ws.prompt.Tell("The spectrum has no Live Time: efficiencies cannot be measured");
            list.count = 0;
            return -1;
        }
        const int peak = FindPeak(ws, line.energy);
        if (peak == 0) continue;
        // The warning about a later reference date is given once per build, not once per line.
        if (!laterReferenceTold && DecayMinutes(ws, line) < 0.0) {
            laterReferenceTold = true;
            ws.prompt.Tell(
                "Warning - the reference date of the source is after the collection "
                "date of the spectrum",
                "Warning", kOk | kIconWarning);
        }
        const auto strength = StrengthOf(ws, job, line);
        if (!strength) continue;
        const PeakRecord& fitted = ws.peaks[peak];
        const bool pulser = CurrentPulserRateCorrection(ws).has_value();
        // The true time is used when a pulser rate correction is in force, and the live time
        // otherwise.
        const double time = pulser ? info.TrueTime : info.LiveTime;
        const double rate = time > 0.0 ? fitted.netArea / time : 0.0;
        if (!(rate > 0.0) || !std::isfinite(rate)) {
            ws.prompt.Tell(Formatted("The Peak at %6.1f keV has no net counts", line.energy));
            continue;
        }
        const double lineU = line.uncertainty / 100.0;
        const double areaU = fitted.netAreaUncert / 100.0;
        // The relative uncertainties of the strength, the source line and the peak area are added
        // in quadrature. For example, 0.01, 0.02 and 0.02 give 0.03.
        const double u = std::sqrt(strength->uncertainty * strength->uncertainty + lineU * lineU +
                                   areaU * areaU);
        point.channel = fitted.centroid;
        point.value = static_cast<float>(rate / strength->value);
        point.weight = std::isfinite(u) ? static_cast<float>(u) : 0.0f;
        point.peakIndex = peak;
        list.points[list.count++] = point;
    }
    // The orders are chosen from the final points, so skipped lines do not count towards either
    // side.
    SetDefaultOrders(ws, job);
    return list.count;
}

}  // namespace corvalites
