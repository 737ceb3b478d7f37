#pragma once
// Germanium peaks carry a long low-energy tail (charge lost in the crystal)
// of a few per cent of their area, longer than the short exponential of the
// calibrated shape can follow: strong peaks then read low and leave
// residuals the new-peak search takes for peaks. The tail is measured on the
// spectrum's strongest isolated peaks before the fit, each fitted over a
// wide window with a free tail amplitude and decay length, and the fit then
// gives every peak the tail in proportion to its core.

#include <vector>

#include "workspace/fitting_state.h"

namespace corvalites {

struct Workspace;

// The tail of one peak, for a core with the calibrated short tail and for a
// plain Gaussian core. `ratio` is the tail's area over the Gaussian core's
// (amplitude x sigma x sqrt(2 pi)); `usable` when the tail is positive and
// above three of its uncertainties.
struct LongTailFit {
    bool usable = false;
    double ratio = 0.0;
    double ratioUncert = 0.0;
    double slopeWidths = 0.0;  // decay length in Gaussian widths
    double chiSquare = 0.0;    // not reduced
};

struct LongTailPoint {
    double energy = 0.0;  // keV
    LongTailFit calibratedCore;
    LongTailFit plainCore;
};

// Measures the strongest isolated peaks of the list (search significance of
// 100 or more, at most ten, no other peak within six FWHM below or three
// widths above, not the annihilation or pulser peak).
std::vector<LongTailPoint> MeasureLongTails(const Workspace& ws);

// The tail for the whole spectrum: the core form with the smaller sum of
// chi-squares over the peaks where both fits were usable, then the decay
// length as the weighted mean and the ratio as a weighted straight line in
// energy (a constant from one peak, or from peaks within 200 keV). No usable
// peak: no tail (peaksMeasured 0).
LongTailModel CombineLongTails(const std::vector<LongTailPoint>& points);

}  // namespace corvalites
