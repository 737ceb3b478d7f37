#pragma once
// The efficiency data file (".edf"): the measured points of a completed
// efficiency calibration, one "EFF energy efficiency uncertainty" line each,
// and merging such a file into the working calibration points.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "numeric/calibration_points.h"
#include "workspace/spectrum_record.h"

namespace corvalites {

inline constexpr const char* kCombineQuestion = "Do you want to combine Efficiency values ?";
inline constexpr const char* kCombineCaption = "No adds new Calibration points";

// The spectrum file name with its extension (after the last '.') replaced by
// ".edf".
std::string EfficiencyDataFileName(const std::string& spectrumFileName);

// "EFF %6.1f %12.5e %12.5e\r\n" per point (energy, efficiency, relative
// uncertainty).
std::string EfficiencyDataText(const EfficiencyPoints& points);

struct MeasuredEfficiency {
    float energy = 0.0f;
    float efficiency = 0.0f;   // fraction
    float uncertainty = 0.0f;  // relative
};

// The lines "%s %f %f %f" of an ".edf" text whose energy and efficiency are
// above 0 (all three numbers finite).
std::vector<MeasuredEfficiency> ParseEfficiencyData(std::string_view text);

// Merges read points into the efficiency calibration points. A read point
// within 0.5 keV of an existing one is combined with it when the question
// (asked once, at the first such match) is answered yes: the inverse-variance
// mean when both uncertainties are above 0, else the plain mean with the
// file's uncertainty. Otherwise it is appended (channel from toChannel) while
// there is room for it. Returns the number of points appended or combined.
int MergeEfficiencyPoints(CalibrationPoints& list, const std::vector<MeasuredEfficiency>& read,
                          const std::function<bool()>& askCombine,
                          const std::function<float(float)>& toChannel);

}  // namespace corvalites
