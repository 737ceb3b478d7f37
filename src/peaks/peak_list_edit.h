#pragma once
// Putting peaks into the peak list and taking them out: the search, the
// library search, hand insertion and the fit's own changes.

#include "workspace/peak_list.h"

namespace corvalites {

struct Workspace;
struct FitRegion;

// Empties the list, what the fit remembers, the pulser peak measured and the
// auxiliary peaks; the low
// limit of the search range becomes the Peak Search Start Channel.
void ClearPeakList(Workspace& ws);

// Inserts a peak found by a search at fractional channel x (width: the
// calibration width there), before the first peak with a greater centroid,
// with its limits at x - 3.5 and x + 4.5 widths. Returns its number, or 0
// when the list is full. The insertion that finds 900 peaks already there
// tells "Too many Peaks were found" and stops the search.
int InsertFoundPeak(Workspace& ws, float x, float width, float significance);

// Inserts a peak at a whole channel, before the first peak whose nearest
// channel is greater (hand insertion, library search, auxiliary peaks, the
// fit). Its limits lie 3 widths out: the width `held` fitted for the current
// peak when that is one of its peaks, else the calibration's. Returns its
// number, or 0 when the list is full or the channel lies outside the
// spectrum.
int InsertPeakAtChannel(Workspace& ws, int channel, const FitRegion* held = nullptr);

// Removes the first peak whose nearest channel is within 1 of the channel;
// the pulser peak only after the user agrees. Returns 1 when a peak was
// removed.
int DeletePeakAtChannel(Workspace& ws, int channel);

// The peak whose energy is nearest to `energy` (within 100 keV), when it lies
// within the identification energy tolerance; else 0.
int FindPeakNearEnergy(const Workspace& ws, float energy);

}  // namespace corvalites
