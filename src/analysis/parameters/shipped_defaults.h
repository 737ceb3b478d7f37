#pragma once
// The parameters of a new installation: the record the shipped
// "DefaultFiles/Normal.000" holds, and the source of the values the load
// puts in place of unusable ones.

#include "workspace/analysis_parameters.h"

namespace corvalites {

AnalysisParameters ShippedDefaults();

}  // namespace corvalites
