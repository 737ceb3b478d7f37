#pragma once
// The results database update after an analysis: the CSV form (both copies)
// or, with Update MS Access Dbase files, the ODBC database.

namespace corvalites {

struct Workspace;

// Does nothing and returns 1 when updating is off. Otherwise clears the
// CORR, AERR and %ERR options, adds the limits of detection to the results
// when they are calculated and the main report did not print them, and
// updates the database. Returns 1 when every copy was written; 0 when the
// template is missing, a copy could not be written or the ODBC update
// failed: the user is told, each file not written is listed in
// ws.unwrittenFiles (an automated run fails), and what a file held before
// stays as it was.
[[nodiscard]] int UpdateResultsDatabase(Workspace& ws, bool limitsSectionWritten);

}  // namespace corvalites
