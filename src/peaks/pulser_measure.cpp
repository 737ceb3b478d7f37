/*
 * Fits the pulser peak's region, both to measure the pulser in a spectrum and to set the
 * calibration record at the cursor. Both paths check the true time, pick a peak, and call
 * FitPulserRegion. They then check the result with Usable and turn the area into counts per second
 * by dividing by the true time. FitPulserRegion saves the peak list, the fitting state and
 * AreaBySum, changes them for the fit, and then restores them, so callers see only the returned
 * values. MeasurePulserPeak must set ws.peaks.pulserPeak before the fit and clears it on every
 * failure.
 */
#include "peaks/pulser_measure.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>

#include "calibration/current_calibration.h"
#include "calibration/energy_calibration.h"
#include "peaks/fit_region.h"
#include "peaks/fitting_driver.h"
#include "peaks/peak_list_edit.h"
#include "peaks/region_areas.h"
#include "peaks/region_fit.h"
#include "peaks/region_setup.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

constexpr const char* kCannotUse = "Cannot use the Pulser Peak";
constexpr const char* kNotFitted = "The Pulser Peak could not be fitted";
constexpr float kInsertedPulserSignificance = 200.0f;

// snprintf truncates output longer than 159 characters and always terminates the buffer.
template <class... Args>
std::string Format(const char* pattern, Args... values) {
    char text[160];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

// NaN and infinities fail isfinite, so only finite values above zero pass.
bool Positive(float value) {
    return std::isfinite(value) && value > 0.0f;
}

// The fit must give a peak that can stand for the pulser: somewhere in the
// spectrum, with counts.
bool Usable(const PulserPeakFit& fit) {
    return Positive(fit.centroid) && Positive(fit.area) && std::isfinite(fit.width) &&
           std::isfinite(fit.areaUncert);
}

// While the fit reports a split it is repeated, at most kMaxRegionPeaks more times. It counts only
// if the last attempt did not split, no stop was requested, and areas were computed for the region
// starting at r.firstPeak.
bool Fit(Workspace& ws, FitRegion& r) {
    RegionFitResult result = FitCurrentRegion(ws, r);
    for (int parts = 0; result.split && parts < kMaxRegionPeaks; ++parts)
        result = FitCurrentRegion(ws, r);
    return result.ok == 1 && !result.split && !ws.stop.Requested() &&
           ComputeFittedAreas(ws, r, r.firstPeak) == 1;
}

}  // namespace

// FWHM is 2.355 sigma, scaled by the linear energy coefficient; for example, sigma 1.5 channels at
// 0.5 keV per channel gives about 1.77 keV.
float PulserFwhmKev(const Workspace& ws, float width) {
    return 2.355f * width * ws.spectrum.calibration.energyCoeff[1];
}

std::optional<PulserPeakFit> FitPulserRegion(Workspace& ws, int peak, bool areaBySum) {
    if (peak < 1 || peak > ws.peaks.count) return std::nullopt;
    // The fit moves centroids and writes areas, and region set-up reads and
    // writes what the analysis' fit remembers: both are put back, so that the
    // analysis later fits and reports this region like any other.
    const PeakList listBefore = ws.peaks;
    const FittingState fittingBefore = ws.fitting;
    const std::int32_t sumBefore = ws.params.AreaBySum;
    for (int k = 1; k <= ws.peaks.count; ++k) ws.peaks[k].continuumCode = 0;
    ws.fitting.previousCount = 0;
    // ComputeFittedAreas reads this option to decide between summation limits and the whole
    // region, so the caller's flag governs this fit only.
    ws.params.AreaBySum = areaBySum ? 1 : 0;

    std::optional<PulserPeakFit> fit;
    auto region = std::make_unique<FitRegion>();
    FitRegion& r = *region;
    r.firstPeak = peak;
    r.solveLimit = kRegionSolveLimit;
    if (SetUpRegion(ws, r).ok == 1 && Fit(ws, r)) {
        // j is the peak's offset in the region as set up; a peak outside the region gives no
        // result.
        const int j = peak - r.firstPeak;
        if (j >= 0 && j < r.peakCount && j < kMaxGrowingPeaks) {
            const PeakRecord& p = ws.peaks[peak];
            // Centroid and area are read from the list before it is restored below, and the width
            // comes from the region.
            fit = PulserPeakFit{p.centroid, r.width[j], p.fittedArea, p.fittedAreaUncert};
        }
    }
    // The restore runs on success and failure alike, so the caller's list keeps its original
    // centroids and areas.
    ws.params.AreaBySum = sumBefore;
    ws.peaks = listBefore;
    ws.fitting = fittingBefore;
    return fit;
}

int MeasurePulserPeak(Workspace& ws, std::string& diagnostic) {
    PulserState& pulser = ws.calibrationState.pulser;
    const PulserCalibration& record = pulser.record;
    const DetectorCalibration& cal = ws.spectrum.calibration;
    const float trueTime = ws.spectrum.info.TrueTime;
    // Clearing this first means any failure leaves no measurement and no pulser peak, and
    // CurrentPulserRateCorrection then returns nullopt.
    pulser.measured = PulserMeasurement{};
    ws.peaks.pulserPeak = 0;
    if (!Positive(trueTime)) {
        ws.prompt.Tell("The True Time was zero", kCannotUse);
        return 0;
    }
    if (!pulser.loaded || !Positive(record.centre)) {
        ws.prompt.Tell("The Pulser Calibration Peak centre was zero", kCannotUse);
        return 0;
    }
    // Fewer than two terms or a zero slope give no linear gain to convert the energy window with.
    if (cal.energyTerms < 2.0f || cal.energyCoeff[1] == 0.0f) {
        ws.prompt.Tell("There is no Energy Calibration", kCannotUse);
        return 0;
    }

    // Measured values were cleared above: the window is in calibration channels.
    const float reach = 5.0f * ws.params.EnergyTol;
    // The window spans 5 energy tolerances on either side, so a tolerance of 1 keV gives ±5 keV.
    // The swap covers a calibration where higher energy maps to a lower channel.
    float low = EnergyToChannel(ws, record.energy - reach);
    float high = EnergyToChannel(ws, record.energy + reach);
    if (low > high) std::swap(low, high);
    int best = 0;
    for (int k = 1; k <= ws.peaks.count; ++k) {
        const PeakRecord& p = ws.peaks[k];
        if (p.centroid < low || p.centroid > high) continue;
        // Significances are compared by magnitude because second-difference peaks carry a negative
        // one; on a tie the lower index stays.
        if (best == 0 || std::fabs(p.significance) > std::fabs(ws.peaks[best].significance))
            best = k;
    }
    if (best == 0) {
        ws.prompt.Tell(Format("No Peak was found near the Pulser channel of %3.0f",
                              static_cast<double>(record.centre)));
        return 0;
    }

    ws.status.Show("Fitting the Pulser Peak, please wait...");
    // Set first, so that the region gives this peak the pulser's width.
    ws.peaks.pulserPeak = best;
    const auto fit = FitPulserRegion(ws, best, record.areaBySum != 0);
    if (!fit || !Usable(*fit)) {
        ws.peaks.pulserPeak = 0;
        ws.prompt.Tell(kNotFitted, kCannotUse);
        return 0;
    }
    PulserMeasurement& m = pulser.measured;
    m.centre = fit->centroid;
    m.width = fit->width;
    // For example, 12000 counts over a true time of 600 s gives 20 cps.
    m.countRate = fit->area / trueTime;
    m.areaUncert = fit->areaUncert;
    m.found = true;

    // Both FWHM columns use the current spectrum's gain, so the widths are compared on one scale.
    diagnostic = "\tPulser Correction:-\t Measured,\t Calibration value\r\n";
    diagnostic += Format("\tPeak centre channel\t   %6.1f \t   %6.1f\r\n", double(m.centre),
                         double(record.centre));
    diagnostic += Format("\tPeak FWHM ( keV ) \t   %6.2f \t   %6.2f\r\n",
                         double(PulserFwhmKev(ws, m.width)), double(PulserFwhmKev(ws, record.width)));
    diagnostic += Format("\tCount rate ( cps )\t   %6.2f \t   %6.2f\r\n", double(m.countRate),
                         double(record.countRate));
    diagnostic += Format("\tUncertainty ( %% )\t   %6.1f \t   %6.1f\r\n", double(m.areaUncert),
                         double(record.areaUncert));
    ws.status.Show("Pulser Peak has been fitted");
    return 1;
}

int FitPulserCalibrationPeak(Workspace& ws, std::optional<int> cursorChannel) {
    PulserState& pulser = ws.calibrationState.pulser;
    const float trueTime = ws.spectrum.info.TrueTime;
    if (!Positive(trueTime)) {
        ws.prompt.Tell("The True Time was zero");
        return 0;
    }
    if (!cursorChannel) {
        ws.prompt.Tell("Place the Cursor on the Pulser Peak");
        return 0;
    }
    const int cursor = *cursorChannel;
    int peak = 0;
    // The first peak within 3 channels wins, not the nearest, and the loop stops as soon as one is
    // set.
    for (int k = 1; k <= ws.peaks.count && peak == 0; ++k)
        if (std::fabs(ws.peaks[k].centroid - cursor) < 3.0f) peak = k;
    if (peak == 0) {
        // With an empty list the peak is inserted without asking; otherwise a No answer cancels.
        if (ws.peaks.count > 0 &&
            !ws.prompt.AskYes("Insert a Peak at the Cursor location ?",
                              "A Peak is needed for this Calibration", kAnswerYes))
            return 0;
        peak = InsertPeakAtChannel(ws, cursor);
        // A non-positive index means the insertion failed.
        if (peak <= 0) return 0;
        ws.peaks[peak].significance = kInsertedPulserSignificance;
    }

    // The summation flag comes from the record before it is overwritten below.
    const auto fit = FitPulserRegion(ws, peak, pulser.record.areaBySum != 0);
    PulserCalibration& record = pulser.record;
    if (!fit || !Usable(*fit)) {
        // A failed fit discards the whole previous record, not only the fitted fields.
        record = PulserCalibration{};
        record.gainShift = 1;
        record.rateCorrection = 1;
        ws.prompt.Tell(kNotFitted);
        return 0;
    }
    record.centre = fit->centroid;
    // The calibration relates the channel as measured: no pulser gain.
    record.energy = ChannelToEnergy(ws.spectrum.calibration, fit->centroid);
    record.width = fit->width;
    record.countRate = fit->area / trueTime;
    record.areaUncert = fit->areaUncert;
    record.date = DateOf(ws.Now());
    record.time = TimeOf(ws.Now());
    pulser.fitted = true;
    pulser.modified = true;
    ws.status.Show("Pulser Peak has been fitted");
    return 1;
}

}  // namespace corvalites
