#pragma once
// The fitting driver: walks the peak list region by region, fits each
// region and changes the list where the fit asks for it (a peak added where
// the residuals show one, a peak removed when its result is not credible),
// telling an observer (the peak fitting report, a plot) about each region.

#include <memory>
#include <vector>

#include "peaks/fit_observer.h"
#include "peaks/fit_region.h"

namespace corvalites {

struct Workspace;

// Solutions one region may take with all its refits before it is given up as
// not converging. Real spectra stay below a tenth of it (the busiest region
// seen takes some 700); counts that no detector records can send the nested
// refinements round for minutes.
inline constexpr int kRegionSolveLimit = 10000;

// What the driver carries between the regions of one fit besides the
// workspace: the region being fitted, the channel the display points at and
// the channel of the peak the user last agreed to add (never removed
// automatically near it).
struct FitSession {
    // Kept from region to region, and by an interactive caller from command
    // to command: the region fitted last (ws.fitting) is completed from it
    // only when the next one starts, and set up again it keeps its widths.
    std::unique_ptr<FitRegion> region = std::make_unique<FitRegion>();
    int cursorChannel = 0;
    int agreedChannel = 0;
    int addedPeak = 0;                // the peak added last in this region, 0 when none
    std::vector<float> triedPairs;    // centroids of wide peaks tried as pairs in this region
    FitObserver* observer = nullptr;  // none: nobody is told
    int regionSolveLimit = kRegionSolveLimit;

    FitObserver& Observer() {
        static FitObserver nobody;
        return observer ? *observer : nobody;
    }
};

// Fits every peak not yet fitted, region by region. A region that cannot be
// set up or fitted has its message shown and its first peak skipped (left
// unfitted, never offered again in this fit); the fit is closed over the
// regions fitted. Returns 1 when the fit ran to its end (ws.fitting.
// peaksFitted tells whether every peak was fitted), 0 when it was stopped.
// With Pause after Fitting each Peak region and the display on, each region
// stays on view for the Fitting Delay (the stop flag ends the wait). The
// residual search follows ws.lookForNewPeaks, the working switch a high dead
// time turns off.
[[nodiscard]] int FitAllPeaks(Workspace& ws, FitObserver& observer);

// Fits the region that starts at the session region's first peak, adding
// and removing peaks as the fit shows, and marks its peaks fitted. Returns 1
// when the region was accepted (or there was nothing left to fit), 0 when it
// could not be set up or fitted, or did not converge within the session's
// regionSolveLimit (told and noted in the report). In automatic mode the
// questions about keeping an added peak are asked as well.
[[nodiscard]] int FitNextRegion(Workspace& ws, FitSession& session, bool automatic);

// With Pause after Fitting each Peak region and the display on, the region
// just fitted stays on view for the Fitting Delay ("Pausing, Press the Esc key
// to continue..."); the stop flag (Esc or Abort) ends the wait. The observer
// is polled meanwhile, so that a window can take those keys.
void PauseAfterRegion(Workspace& ws, FitObserver* observer = nullptr);

// The residual search of the region just fitted: the channel of a new peak
// (0 when none); its significance stays in region.candidateSignificance.
int FindNewPeakInResiduals(const Workspace& ws, FitRegion& region);

// Decides whether a peak of the session's region just fitted must go
// (negative area, too near another, below the Currie critical limit, too
// uncertain), asks when the rules call for it and removes it. Returns the
// removed peak's number, with its centroid in *centroid, or 0.
int CheckPeakRemoval(Workspace& ws, FitSession& session, float* centroid);

// Removes peak `peak` (at `energy` keV, for the status line) while `region`
// is being fitted. Returns its number, or 0 when it was not removed or the
// stop flag is set.
int RemovePeak(Workspace& ws, FitRegion& region, float energy, int peak);

// The Currie critical limit of a fitted area (counts) with its uncertainty
// (percent) at k sigma: k * sqrt((A u / 100 / k)^2 - A). False when it
// cannot be computed (A <= 0, k <= 0 or a negative radicand).
bool CurrieCriticalLimit(double area, double uncertaintyPercent, double k, double* limit);

}  // namespace corvalites
