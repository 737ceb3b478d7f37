#pragma once
// The fitting driver's bookkeeping of one fit (ws.fitProgress): opening it,
// completing each region (the peaks' widths, net areas, rates and background
// subtraction) and closing it, telling the observer at each step.

namespace corvalites {

struct Workspace;
struct FitRegion;
class FitObserver;

// Before the first region of a fit: a fresh fit (no region completed yet)
// clears nothing but tells the observer so; an empty peak list closes the
// fit at once. A fit closed earlier is continued. Clears the width-limit
// legend flag.
void OpenFit(Workspace& ws, FitObserver& observer);

// The region fitted last (ws.fitting.previousFirst and previousCount) is
// final: stores each peak's FWHM, net area and uncertainty, goodness of fit
// and gammas per second from `region`, which still holds its fit, subtracts
// background peaks, and tells the observer. Does nothing while the fit is
// closed.
void CompleteRegion(Workspace& ws, const FitRegion& region, FitObserver& observer);

// Tells the observer, then closes the fit; the commands that need a finished
// fit may be enabled.
void CloseFit(Workspace& ws, FitObserver& observer);

// The fitted continuum of the region summed over the channels
// trunc(centroid - 2 sigma) to trunc(centroid + 2 sigma): the "2 Sigma
// Background" of the peak fitting report.
double TwoSigmaBackground(const FitRegion& region, double centroid, double sigma);

}  // namespace corvalites
