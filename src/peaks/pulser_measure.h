#pragma once
// Fitting the pulser peak: measuring it in each spectrum after the peak
// search (the values the gain and count-rate corrections take), and fitting
// it for the pulser calibration at the cursor.

#include <optional>
#include <string>

namespace corvalites {

struct Workspace;

// What one fit of the pulser peak's region gave for that peak.
struct PulserPeakFit {
    float centroid = 0.0f;    // channel
    float width = 0.0f;       // sigma, channels
    float area = 0.0f;        // counts
    float areaUncert = 0.0f;  // percent
};

// Fits the region that starts at peak `peak` with the area by summation
// option given; the peak list and what the fit remembers are left as they
// were. nullopt when the region could not be set up or fitted, or the peak
// fell out of it.
std::optional<PulserPeakFit> FitPulserRegion(Workspace& ws, int peak, bool areaBySum);

// Looks up the pulser peak of the current spectrum: the most significant
// peak within 5 energy tolerances of the calibration's pulser energy,
// fitted with the calibration's summation flag. On success the measured
// values are set (found), the peak becomes ws.peaks.pulserPeak and
// `diagnostic` receives the lines comparing measured and calibration values
// for "Diagnostic Report.txt". Otherwise the reason is told ("The True Time
// was zero", "The Pulser Calibration Peak centre was zero", "There is no
// Energy Calibration", "No Peak was found near the Pulser channel of %3.0f",
// or a fit without a usable peak) and nothing is corrected. Returns 1 or 0.
[[nodiscard]] int MeasurePulserPeak(Workspace& ws, std::string& diagnostic);

// The pulser calibration's "Set Channel": fits the peak within 3 channels of
// the cursor (nullopt: no cursor), inserting one there (significance 200)
// when the user agrees or the list is empty, and fills the dialogue's record
// from it (centre, energy, width, count rate, uncertainty, now), marking it
// fitted and modified. A peak without a positive centroid and area clears
// the record to its defaults (gain and rate flags on). Returns 1 when fitted.
[[nodiscard]] int FitPulserCalibrationPeak(Workspace& ws, std::optional<int> cursorChannel);

// FWHM in keV of a pulser width (sigma, channels) on this calibration's gain.
float PulserFwhmKev(const Workspace& ws, float width);

}  // namespace corvalites
