#pragma once
// Validation of the set-up dialogue pages. Values outside their usual range
// give warnings the user may accept; hard errors keep the page open. The
// dialogue calls these when a changed page is left or OK is pressed.

#include <string>
#include <vector>

#include "workspace/analysis_parameters.h"

namespace corvalites {

struct Workspace;

struct PageCheck {
    std::vector<std::string> warnings;  // in the order the fields are read
    std::string error;                  // the first hard error, empty when none
};

PageCheck CheckPeakSearchPage(const AnalysisParameters& p);
PageCheck CheckPeakFittingPage(const AnalysisParameters& p);
PageCheck CheckQuantitativePage(const AnalysisParameters& p);
PageCheck CheckGeneralPage(const AnalysisParameters& p);

// Tests the four directories with CheckDirectory, which tells the user what
// failed. Returns 1 when all can be used.
[[nodiscard]] int CheckDirectoriesPage(Workspace& ws, const AnalysisParameters& p);

// Tells a hard error (error style) and returns false; with warnings asks "Are
// you sure you want to use this value ?" under the last warning (Yes/No,
// default Yes) and returns the answer; true when there is nothing to say.
bool AcceptPage(Workspace& ws, const PageCheck& check);

// After the Peak Fitting page is accepted: the working maximum width change
// and the new-peaks switch follow the parameters again, doubled and off while
// the spectrum carries the high dead-time mark.
void SetFittingRunValues(Workspace& ws);

}  // namespace corvalites
