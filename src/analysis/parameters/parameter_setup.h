#pragma once
// Changes made from the top of the set-up dialogue and its General and
// Quantitative pages: a new application, a new parameter file number, the
// results database name, the activity units and the limit type.

#include <string>
#include <string_view>

#include "workspace/analysis_parameters.h"

namespace corvalites {

struct Workspace;

// A new application name. Empty: no change (returns 0 silently). A name of 16
// characters or more, with a blank, or with other characters than letters,
// digits, '_' and '-' is refused with a message. Otherwise AppName, the
// database name (unless numbered databases are used), the numbered file
// prefix and SpectrumNumber follow the name, and a spectra directory of that
// name under the working directory becomes SpectraDir. Returns 1 when applied.
[[nodiscard]] int SetApplicationName(Workspace& ws, const std::string& name);

// A new parameter file number (1-99): the record becomes that detector's.
// Returns 1 when applied, 0 with "The file number should be between 1 and 99".
[[nodiscard]] int SetParameterFileNumber(Workspace& ws, int number);

// The database file chosen on the General page (used while the database is
// updated and not numbered): its name without directory and extension becomes
// DatabaseName. Returns 1 when applied, 0 with a message when the name is
// unusable.
[[nodiscard]] int SetDatabaseFileName(Workspace& ws, std::string_view fileName);

// The reported activity units: the first four characters.
void SetActivityUnits(AnalysisParameters& p, std::string_view units);

// The limit of detection type; the upper limit needs no limit for found
// nuclides, so that switch goes off with it.
void SetLodType(AnalysisParameters& p, std::int16_t type);

}  // namespace corvalites
