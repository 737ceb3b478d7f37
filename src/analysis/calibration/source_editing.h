#pragma once
// The checks and the saving of the source editing dialogue ("EditSource"):
// each check returns the message that refuses the entry, or nothing.

#include <optional>
#include <string>

#include "calibration/efficiency_source.h"

namespace corvalites {

struct Workspace;
struct EfficiencyCalibrationJob;

// Energy above 0, value above 0, type A, G or E, and for activities units
// B, K, M or U.
std::optional<std::string> CheckSourceLine(const SourceLine& line);
// A plain name of at most 12 characters with the extension ".bkg" (empty is
// allowed: no background file).
std::optional<std::string> CheckBackgroundFileName(const std::string& name);
// Grams or kilograms.
std::optional<std::string> CheckStandardWeightUnits(const std::string& units);

// A new line of the list: an activity in Bq referenced at 12:00.
SourceLine NewSourceLine();

// The line as the editing list shows it.
std::string SourceListLine(const SourceLine& line);

// On leaving the editor with changes: asks whether to update the data file,
// chooses the file (confirming an existing one) and writes it. Returns 1 when
// saved, 0 when not (declined, cancelled or failed).
int SaveEditedSource(Workspace& ws, EfficiencyCalibrationJob& job);

}  // namespace corvalites
