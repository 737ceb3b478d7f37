#pragma once
// What a loaded defaults record goes through before it is used: the user's
// preferences that follow them across detectors, and the corrections that
// turn out-of-range or unusable values into working ones.

#include <string>
#include <vector>

#include "workspace/analysis_parameters.h"

namespace corvalites {

// Copies the preferences that follow the user across detectors (prompts,
// display, fitting delay, report window, plot, window geometry) and AppName
// from `from` into `to`.
void RestoreGlobalPreferences(AnalysisParameters& to, const AnalysisParameters& from);

// Puts usable values in place of out-of-range ones, so that even a record of
// zeros is a working start. Returns the names of the file name fields that
// were reset because they were not plain file names.
std::vector<std::string> ApplyLoadCorrections(AnalysisParameters& p);

// "DBase", or "DBase%03d" with the detector number for numbered databases.
std::string DefaultDatabaseName(const AnalysisParameters& p);

}  // namespace corvalites
