#pragma once
// Limits of detection: how much of a nuclide could be present without being
// seen, computed per gamma line from the continuum under the place where its
// peak would be (Currie's formulas), and the walk over the limit-of-detection
// library that fills ws.quant.limits and "LOD Diagnostic.txt".

#include <string>

#include "workspace/analysis_parameters.h"

namespace corvalites {

struct Workspace;

// The limit types are the LodType values of the parameters (LODType).
inline constexpr int kMaximumSampleActivity = kLodMaximumSampleActivity;

// "Critical Limit or LLD" ... "LOD - maximum sample activity"; "" outside 1-5.
const char* LimitTypeName(int type);

// The smallest count n (from the whole part of mean, at most 49) whose
// Poisson upper tail (n to M - 1) falls below the tail probability of the
// sigma value.
double PoissonLimit(double mean, float sigma);

// The tail probability taken for a sigma value, and the sum limit M. The
// sigma value is the parameters' float and its bands are compared as floats:
// 2.33 typed by the user must fall in the 2.33 band, not just below it.
double PoissonTailProbability(float sigma);
int PoissonSumLimit(double mean);

// The limit L in counts for a limit type, from the continuum B, the peak
// area P (type 3), the sigma value k and the maximum peak area uncertainty
// in percent (types 4 and 5). An unknown type gives 0.
double LimitCounts(int type, double continuum, double peakArea, double sigma,
                   double maxAreaUncertPercent);

struct ContinuumCounts {
    double counts = 0;    // B
    double peakArea = 0;  // P
    // The area was asked for (wantPeak or type 3) and a fitted peak lay
    // within the tolerance of the energy; otherwise P, when asked for, comes
    // from a single-peak fit over the window.
    bool peakFound = false;
};

// The continuum figure B under a line at energy (keV), and the peak area P
// there when wantPeak is set or type is 3. diagnostic == nullptr: no working
// lines are written; otherwise they are appended to *diagnostic.
ContinuumCounts ComputeContinuumCounts(Workspace& ws, float energy, bool wantPeak, int type,
                                       std::string* diagnostic);

// The limit in gammas per second at energy: LimitCounts of the continuum,
// divided by the efficiency there and by the live time (each when positive).
double LimitGammasPerSecond(Workspace& ws, float energy, bool wantPeak, int type,
                            std::string* diagnostic);

// The limits section: for each nuclide of the limit-of-detection library
// (params.LODLib in LIBRARIES) fills one NuclideLimit of ws.quant.limits and
// writes the working lines to ws.quant.lodDiagnosticText and to the file
// "LOD Diagnostic.txt" in the working directory (the decay interval comes
// from ws.quant.decayIntervalMinutes). A nuclide that gets no value (sample
// older than 20 half-lives, no line in the energy range) has computed false,
// zero limits and the words of its diagnostic line, without the line end, in
// its note. forTemplate: reported nuclides are passed over only when limits
// for found nuclides are not wanted and their uncertainty is not 0; without a
// template every reported nuclide is passed over. Returns the number of
// limits computed, -1 when the library cannot be read.
int ComputeLibraryLimits(Workspace& ws, bool forTemplate = false);

}  // namespace corvalites
