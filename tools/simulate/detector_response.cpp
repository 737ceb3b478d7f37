/*
 * Turns a SimulationJob into two calibration records: one the simulated peaks are drawn with and
 * one stored with the spectrum. Build fills calibration_'s energy, width, tail and efficiency
 * blocks and checks the resolution curve across the spectrum. It then copies the result to
 * stored_, and when the job names a calibration file, it overwrites the stored copy's energy and
 * shape blocks from that file. The accessors convert through the library calibration functions.
 * Each call builds an EvaluationContext over points_, so that interpolated efficiencies read the
 * points Build set. Build must run before any accessor.
 */
#include "simulate/detector_response.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "calibration/calibration_check.h"
#include "calibration/calibration_file.h"
#include "calibration/efficiency.h"
#include "calibration/energy_calibration.h"
#include "calibration/peak_shape.h"
#include "numeric/calibration_points.h"
#include "numeric/invert_matrix.h"
#include "platform/file_io.h"
#include "spectrum/spectrum_file.h"

namespace corvalites::simulate {
namespace {

// Ratio of a Gaussian's FWHM to its sigma, 2·sqrt(2·ln 2).
constexpr double kFwhmPerSigma = 2.355;
// Energies of the model efficiency points: 21, what a native file holds.
constexpr std::array<double, 21> kModelEnergies = {
    40.0,  50.0,  60.0,  80.0,   100.0,  122.0,  150.0,  200.0,  250.0,  300.0, 400.0,
    500.0, 662.0, 800.0, 1000.0, 1173.0, 1332.0, 1600.0, 2000.0, 2614.0, 3000.0};
// Put in the uncertainty field of every model point, the same field a measured point fills.
constexpr double kModelUncertainty = 0.02;

// FWHM (keV) as a polynomial in energy through measured points.
bool FitResolutionPoints(const SimulationJob& job, std::array<double, 3>& coeff,
                         std::string* error) {
    // The fit is a three-term polynomial with equal weights. Points beyond kMaxCalibrationPoints
    // are left out, and energies and widths are narrowed to float.
    CalibrationPoints list;
    list.termCount = 3;
    for (const ResolutionPoint& p : job.resolutionPoints) {
        if (list.count >= kMaxCalibrationPoints) break;
        CalibrationPoint& point = list.points[static_cast<std::size_t>(list.count++)];
        point.energy = static_cast<float>(p.energy);
        point.value = static_cast<float>(p.fwhm);
        point.weight = 1.0f;
    }
    auto work = std::make_unique<SolverWork>();
    if (!PolynomialLeastSquares(list, *work, nullptr)) {
        *error = "fwhm_points: the points do not give a resolution curve";
        return false;
    }
    // Unused terms stay zero if the solver used fewer than three.
    coeff = {};
    for (int j = 0; j < list.termCount; ++j) coeff[static_cast<std::size_t>(j)] = work->solution[j];
    return true;
}

// In the polynomial form, the coefficients are divided by 2.355 times the linear gain, turning a
// FWHM in keV into a sigma in channels. For example, {1.0, 0.0005, 0} with a gain of 0.5 keV per
// channel becomes {0.849, 0.000425, 0}.
void SetResolution(DetectorCalibration& cal, ResolutionForm form,
                   const std::array<double, 3>& coeff, double gain) {
    if (form == ResolutionForm::SquareRoot) {
        // The calibration's square-root form gives the FWHM in keV itself.
        cal.widthType = -2.0f;
        cal.widthCoeff = {static_cast<float>(coeff[0]), static_cast<float>(coeff[1]), 0.0f};
        return;
    }
    cal.widthType = 3.0f;
    for (std::size_t i = 0; i < 3; ++i)
        cal.widthCoeff[i] = static_cast<float>(coeff[i] / (kFwhmPerSigma * gain));
}

// Clears the old points and keeps at most kStoredEfficiencyPoints in the given order, narrowed to
// float. The kept points are then passed to SortEfficiencyPoints.
void SetEfficiencyPoints(EfficiencyPoints& points, const std::vector<EfficiencyPoint>& from) {
    points = EfficiencyPoints{};
    for (const EfficiencyPoint& p : from) {
        if (points.count >= kStoredEfficiencyPoints) break;
        const auto i = static_cast<std::size_t>(points.count++);
        points.energy[i] = static_cast<float>(p.energy);
        points.efficiency[i] = static_cast<float>(p.efficiency);
        points.uncertainty[i] = static_cast<float>(p.uncertainty);
    }
    SortEfficiencyPoints(points);
}

// The energy and shape blocks of a calibration file's detector-wide record
// put into `stored`, after the checks an analysis would make of them.
bool StoreCalibrationFile(const std::filesystem::path& path, int channels,
                          DetectorCalibration& stored, std::string* error) {
    // Only record 0 is read. An unreadable file and a missing record give the same message.
    const auto image = ReadWholeFile(path);
    const auto record = image ? RecordAt(*image, 0) : std::nullopt;
    if (!record) {
        *error = "stored_calibration: cannot read a calibration record from " + path.string();
        return false;
    }
    auto problem = EnergyCalibrationProblem(*record, channels);
    // The shape check runs only when the energy check passes, so the message names the first
    // problem found.
    if (!problem) problem = ShapeCalibrationProblem(*record, channels);
    // A record is also refused when it has no energy terms or a zero width type, even if both
    // checks passed.
    if (problem || !(record->energyTerms > 0.0f) || record->widthType == 0.0f) {
        *error = "stored_calibration: " + path.string() + " has no usable energy and shape " +
                 "calibration" + (problem ? ": " + *problem : std::string());
        return false;
    }
    // Only these two blocks are replaced. The efficiency, date and sample fields of stored keep
    // the values built from the job.
    CopyEnergyBlock(*record, stored);
    CopyShapeBlock(*record, stored);
    return true;
}

}  // namespace

// Scales linearly from 0.0118 at 661.7 keV for a 40 % detector and falls as E^-0.82. The last
// factor rises from 0 towards 1 around the cut-off. For a 40 % germanium detector at 122 keV:
// (122/661.7)^-0.82 ≈ 4.0 and 1 - exp(-(122/85)^2.5) ≈ 0.915, giving about 0.043.
double ModelEfficiency(DetectorKind kind, double relativeEfficiency, double energy) {
    if (!(energy > 0.0)) return 0.0;
    // Sodium iodide sits behind a thin aluminium window: the cut-off lies lower.
    const double cutoff = kind == DetectorKind::SodiumIodide ? 45.0 : 85.0;
    return 0.0118 * (relativeEfficiency / 40.0) * std::pow(energy / 661.7, -0.82) *
           (1.0 - std::exp(-std::pow(energy / cutoff, 2.5)));
}

bool DetectorResponse::Build(const SimulationJob& job, std::string* error) {
    std::string ignored;
    // A null error is pointed at a local, so the steps below can assign to it without checks.
    if (!error) error = &ignored;
    channels_ = job.channels;
    relativeEfficiency_ = job.relativeEfficiency;
    // Resets the record, so nothing from an earlier Build survives.
    calibration_ = DetectorCalibration{};
    DetectorCalibration& cal = calibration_;
    // The record holds two energy terms unless a nonzero quadratic term was given.
    cal.energyTerms = job.energy[2] != 0.0 ? 3.0f : 2.0f;
    cal.energyCoeff = {static_cast<float>(job.energy[0]), static_cast<float>(job.energy[1]),
                       static_cast<float>(job.energy[2])};
    cal.energyDate = job.collectDate;
    cal.energyTime = job.collectTime;
    cal.shapeDate = job.collectDate;
    cal.shapeTime = job.collectTime;

    std::array<double, 3> resolution = job.resolutionCoeff;
    // Points are fitted first. On failure the message comes from FitResolutionPoints.
    if (job.resolution == ResolutionForm::Points && !FitResolutionPoints(job, resolution, error))
        return false;
    // The linear gain job.energy[1] is the only factor used to turn keV widths into channels.
    SetResolution(cal, job.resolution, resolution, job.energy[1]);
    // Fitted points are kept as a polynomial, so CoreFwhmAt only ever sees two forms.
    resolutionForm_ = job.resolution == ResolutionForm::SquareRoot ? ResolutionForm::SquareRoot
                                                                   : ResolutionForm::Polynomial;
    resolution_ = resolution;
    cal.lowTailTerms = static_cast<float>(job.lowTailTerms);
    cal.highTailTerms = static_cast<float>(job.highTailTerms);
    for (std::size_t i = 0; i < 3; ++i) {
        cal.lowTailCoeff[i] = static_cast<float>(job.lowTail[i]);
        cal.highTailCoeff[i] = static_cast<float>(job.highTail[i]);
    }
    // The curve must give a width at every energy of the spectrum: the
    // calibration would quietly hold a negative one at 0.5 channel.
    for (int c = 0; c < channels_; c += 64) {
        const double energy = EnergyOf(c);
        const double fwhm = CoreFwhmAt(energy);
        if (energy > 0.0 && !(fwhm > 0.0)) {
            *error = "the resolution curve is not positive at " + std::to_string(energy) + " keV";
            return false;
        }
    }

    points_ = EfficiencyPoints{};
    // Points are in use for every form except Coefficients: the measured points or the model
    // points.
    pointsInUse_ = job.efficiency != EfficiencyForm::Coefficients;
    if (job.efficiency == EfficiencyForm::Coefficients) {
        cal.crossoverEnergy = static_cast<float>(job.crossover);
        // The order is the number of coefficients given. The copy stops at the size of the
        // record's array.
        cal.lowOrder = static_cast<float>(job.lowCoeff.size());
        for (std::size_t i = 0; i < job.lowCoeff.size() && i < cal.lowCoeff.size(); ++i)
            cal.lowCoeff[i] = static_cast<float>(job.lowCoeff[i]);
        cal.highOrder = static_cast<float>(job.highCoeff.size());
        for (std::size_t i = 0; i < job.highCoeff.size() && i < cal.highCoeff.size(); ++i)
            cal.highCoeff[i] = static_cast<float>(job.highCoeff[i]);
    } else if (job.efficiency == EfficiencyForm::Points) {
        SetEfficiencyPoints(points_, job.efficiencyPoints);
    } else {
        // With no coefficients and no points, 21 model points are computed at kModelEnergies with
        // ModelEfficiency.
        std::vector<EfficiencyPoint> model;
        for (double e : kModelEnergies)
            model.push_back(
                {e, ModelEfficiency(job.detector, job.relativeEfficiency, e), kModelUncertainty});
        SetEfficiencyPoints(points_, model);
    }
    cal.efficiencyDate = job.collectDate;
    cal.efficiencyTime = job.collectTime;
    // The geometry number is narrowed to 16 bits.
    cal.geometryNumber = static_cast<std::int16_t>(job.sample.geometry);
    cal.geometryDescription.set("Simulated counting geometry");
    cal.sampleSize = static_cast<float>(job.sample.size);
    cal.sampleSizeUnits.setUnterminated(job.sample.sizeUnits);
    // stored_ is copied only after every block is filled. A stored calibration file then changes
    // stored_ alone, so the peaks are still drawn with the job's own values.
    stored_ = cal;
    // With no stored_calibration path, stored_ is identical to calibration_.
    return job.storedCalibration.empty() ||
           StoreCalibrationFile(job.storedCalibration, job.channels, stored_, error);
}

// A new context is built on every call. It points into points_, so it stays valid only as long as
// this object does.
EvaluationContext DetectorResponse::Context() const {
    EvaluationContext ctx;
    ctx.points = &points_;
    ctx.interpolated = pointsInUse_;
    ctx.spectrumFormat = kFormatNative;
    ctx.detectorFile = 0;
    ctx.numChannels = channels_;
    return ctx;
}

double DetectorResponse::ChannelOf(double energy) const {
    return corvalites::EnergyToChannel(calibration_, static_cast<float>(energy));
}

double DetectorResponse::EnergyOf(double channel) const {
    return corvalites::ChannelToEnergy(calibration_, static_cast<float>(channel));
}

// The slope of offset + gain·c + quad·c² at channel c. For example, gain 0.5 and quad 1e-6 at
// channel 1000 give 0.502 keV per channel.
double DetectorResponse::KeVPerChannel(double channel) const {
    return calibration_.energyCoeff[1] + 2.0 * calibration_.energyCoeff[2] * channel;
}

double DetectorResponse::WidthAt(double channel) const {
    return PeakWidthAt(calibration_, Context(), static_cast<float>(channel));
}

double DetectorResponse::LowTailAt(double channel) const {
    return corvalites::LowTailAt(calibration_, Context(), static_cast<float>(channel));
}

double DetectorResponse::HighTailAt(double channel) const {
    return corvalites::HighTailAt(calibration_, Context(), static_cast<float>(channel));
}

double DetectorResponse::FwhmAt(double energy) const {
    const double channel = ChannelOf(energy);
    // Converts the record's sigma back to keV with the local slope. It therefore follows the
    // stored width model, not the job's curve (compare CoreFwhmAt).
    return kFwhmPerSigma * WidthAt(channel) * KeVPerChannel(channel);
}

double DetectorResponse::CoreFwhmAt(double energy) const {
    const auto& r = resolution_;
    // Negative energies are clamped to 0 before the square root.
    if (resolutionForm_ == ResolutionForm::SquareRoot)
        return r[0] + r[1] * std::sqrt(std::max(energy, 0.0));
    return r[0] + r[1] * energy + r[2] * energy * energy;
}

double DetectorResponse::EfficiencyAt(double energy) const {
    // Takes the record's coefficients or points_, whichever the context selects through its
    // interpolated flag.
    return corvalites::EfficiencyAt(calibration_, Context(), static_cast<float>(energy), nullptr);
}

}  // namespace corvalites::simulate
