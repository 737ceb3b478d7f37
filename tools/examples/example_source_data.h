#pragma once
// The certificate of the example mixed standard as a source data file
// (".efc"): its nuclides and activities at the reference date, one activity
// line per clean full-energy line of the example library.

#include "calibration/efficiency_source.h"
#include "examples/example_samples.h"
#include "simulate/line_catalogue.h"

namespace corvalites::tools {

// The lines of 40 keV or more with at least 2 % emission of each nuclide of
// the sample's settings, referenced to its sample date in Bq, with the
// certificate's 1.5 % uncertainty; crossover 200 keV.
EfficiencySourceData StandardSourceData(const ExampleSample& sample,
                                        const simulate::LineCatalogue& catalogue);

}  // namespace corvalites::tools
