#pragma once
// Which defaults files exist: the detector and application lists of the
// set-up dialogue and of the sample information dialogue.

#include <string>
#include <vector>

namespace corvalites {

struct Workspace;

// Detector numbers 1-99 that have a defaults file of `appName`, ascending.
std::vector<int> DetectorsWithDefaults(const Workspace& ws, const std::string& appName);

// Application names that have a defaults file for `detector`, sorted.
std::vector<std::string> ApplicationsWithDefaults(const Workspace& ws, int detector);

}  // namespace corvalites
