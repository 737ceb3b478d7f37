#pragma once
// The analyst's region commands: what the desktop window calls when the user
// picks a region, changes its limits, continuum or area method, or edits the
// peaks, and then refits it. Each works on the window's FitSession, whose
// region is the one fitted last; messages go through ws.prompt.
//
// The region the user shapes keeps that shape until another region is
// picked: its limits (Set Region Width), its continuum and summation stay
// through every refit, and a region fitted last is completed (report lines,
// net areas) only when the next one is fitted or every peak is fitted.

#include "peaks/continuum_kind.h"

namespace corvalites {

struct Workspace;
struct FitSession;

// The user sees the region under (or nearest to) the channel picked; its
// first peak becomes the session's region and the current peak. Returns
// that peak, 0 when the channel lies outside the spectrum or the list is
// empty (told).
int SelectRegionAtChannel(Workspace& ws, FitSession& session, int channel);

// The user sees the session's region fitted again with their choices, or
// why it could not be set up. Returns 1 when it was fitted and accepted.
int RepeatFit(Workspace& ws, FitSession& session);

// The user sees a region of exactly these channels (either order) fitted
// with every peak strictly inside; nothing changes when the limits are
// refused ("Can only have 300 channels in a Region", no peaks inside, more
// than 20). Returns the fit's result, 0 when refused.
int SetRegionWidth(Workspace& ws, FitSession& session, int startChannel, int endChannel);

// The user sees the peak summed between these channels (either order,
// around its centroid) when its area is found by summation, and its region
// fitted again. Returns the fit's result, 0 when refused.
int SetPeakLimits(Workspace& ws, FitSession& session, int peak, int startChannel,
                  int endChannel);

// The user sees the peak marked " X": position fitting leaves its centroid
// where it is (or moves it again once released). Returns 0 for no such peak.
int FixPeakPosition(Workspace& ws, int peak, bool fixed);

// The user sees the session's region fitted again on the continuum chosen
// (Use Linear, Use Non-Linear, Use Step Continuum), which stays until
// another region is picked or a peak of it is removed. Returns the fit's
// result.
int UseContinuum(Workspace& ws, FitSession& session, ContinuumKind kind);

// The user sees the single peak of the session's region with its area
// summed over its limits above a straight background, its Currie critical
// limit and a goodness of fit of 0; off, the region is fitted again. A
// region of several peaks is told that summation needs a single peak.
// Returns the fit's result.
int UseSummationForArea(Workspace& ws, FitSession& session, bool on);

// The user sees a new peak marker at the channel; the fitted region that
// held the channel is marked unfitted (it must be fitted again with the new
// peak) and becomes the session's region. Returns the new peak's number, 0
// when the channel lies outside the spectrum or the list is full.
int InsertPeakAt(Workspace& ws, FitSession& session, int channel);

// The user sees the peak at the channel (within one channel) gone and the
// rest of its fitted region marked unfitted; that region becomes the
// session's. Returns 1 when a peak was removed; 0 when none lies there
// (told) or the user kept the pulser peak.
int DeletePeakAt(Workspace& ws, FitSession& session, int channel);

// The user sees an empty peak list and no region; the fit's report starts
// afresh with the next fit.
void ClearPeaks(Workspace& ws, FitSession& session);

}  // namespace corvalites
