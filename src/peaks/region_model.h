#pragma once
// The model of the counts in a fitting region: peaks of a Gaussian core with
// exponential tails on a polynomial continuum, and the weighted linear
// least-squares step that finds the continuum coefficients and the peak
// amplitudes for fixed positions, widths and tails. The iterative fit of a
// region is built on this step.

#include "peaks/fit_region.h"

namespace corvalites {

struct Workspace;

// Counts of a Gaussian of unit height per unit width.
inline constexpr double kSqrtTwoPi = 2.5066282746310002;

// Shape at unit amplitude at distance d = channel - position, for width
// sigma and the distances where the low and high tails take over. The three
// pieces join with equal value and slope.
double PeakShape(double d, double sigma, double lowTail, double highTail);

// Peak `peak` (region order) of the region at a channel: the core shape
// with the region's width modification, 1e-20 beyond 10 widths of the first
// peak, and the spectrum's long tail when the region gives the peak one.
double RegionPeakShape(const FitRegion& region, int peak, double channel);
// The core alone (no long tail). A Gaussian core of unit height holds
// sigma sqrt(2 pi) counts; a long tail adds ratio times that.
double RegionCoreShape(const FitRegion& region, int peak, double channel);

// The long low tail at distance d below (d < 0) or above a peak of Gaussian
// width sigma: an exponential of decay length `slope` convolved with the
// Gaussian, of unit area over all channels.
double LongTailShape(double d, double sigma, double slope);

// Fills region.basis with every peak's shape, and region.tailBasis with every
// long tail's, for the channels of the region.
void ComputeBasisTable(FitRegion& region);

// The continuum plus the peaks of the current solution at a channel of the
// region.
double RegionModelAt(const FitRegion& region, int channel);

enum class SolvePass {
    First,   // weights from the data; sets the goodness of fit
    Second,  // robust weights from the current solution, for the covariance
};

// One solution for the region as set up in `region` (channels, peaks with
// their positions, widths and tails, polynomial continuum of 2 or 3 terms or
// the two-term step continuum): centre, width factor, basis table, normal
// equations, inversion. The step basis follows the peaks of the previous
// step solution, or the counts before there is one. Sets
// region.solver.solution and region.solver.inverse (the covariance) and, in
// the first pass, region.goodnessOfFit. Returns 1, or 0 (the solution not
// usable) for a region outside the spectrum, too many channels or peaks, a
// singular normal matrix, a step continuum with no peak counts to follow, or
// a region whose solve allowance (solveLimit) is spent. Counts each solve.
int SolveRegion(const Workspace& ws, FitRegion& region, SolvePass pass);

}  // namespace corvalites
