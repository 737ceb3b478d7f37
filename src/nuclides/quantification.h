#pragma once
// The computing part of the quantitative analysis: from the fitted peaks of
// the current spectrum to identified nuclides and their activities, held in
// ws.quant. The analysis chain (analysis/quantitative_analysis.h) runs it and
// writes the reports.

#include "nuclides/interference_solving.h"
#include "nuclides/set_reporting.h"

namespace corvalites {

struct Workspace;

// Asks "Warning - not all peaks have been fitted yet, do you want to
// continue ?" when the fitting driver left peaks unfitted. False: abandon.
bool ConfirmUnfittedPeaks(Workspace& ws);

// Decay interval, analysis energy range and units of this pass.
void SetAnalysisState(Workspace& ws);

// The pulser peak explains no nuclide: while this lives, it is taken out of
// the analysis by clearing its uncertainties; they are given back after.
class PulserExclusion {
  public:
    explicit PulserExclusion(Workspace& ws);
    ~PulserExclusion();
    PulserExclusion(const PulserExclusion&) = delete;
    PulserExclusion& operator=(const PulserExclusion&) = delete;

  private:
    Workspace& ws_;
    int peak_ = 0;
    float netAreaUncert_ = 0.0f;
    float rateUncert_ = 0.0f;
};

// How a pass of identification and solving ended.
struct Quantification {
    SolvingEnd end = SolvingEnd::Done;
    bool identified = false;  // there were peaks to identify, and they were
};

// Identification and the interference sets over the present peaks (none: the
// activity text says why). `work` keeps the interference matrix file and the
// legend flags for the reports.
Quantification Quantify(Workspace& ws, AnalysisWork& work);

}  // namespace corvalites
