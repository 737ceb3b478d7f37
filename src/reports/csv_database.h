#pragma once
// The CSV results database: the template (the database name with ".TPL",
// else "dbase.tpl", in the working directory) lays out one row per analysed
// spectrum, appended to the database name with ".CSV" in the working
// directory and again in the data directory.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "reports/csv_database_row.h"

namespace corvalites {

struct Workspace;

inline constexpr const char* kCsvFallbackTemplateName = "dbase.tpl";
inline constexpr const char* kDatabaseInUseMessage =
    "The database file is in use by another application";
// How long an unattended run waits for a database another writer holds,
// unless CORVALITES_DATABASE_WAIT gives the seconds.
inline constexpr double kDefaultDatabaseWaitSeconds = 30.0;

// The database name: DatabaseName, or the default name when it is empty.
std::string ResultsDatabaseName(const Workspace& ws);

// The template found (any letter case), or nullopt.
std::optional<std::filesystem::path> FindCsvTemplate(const Workspace& ws);

// The copies to write: the working directory's, then the data directory's
// unless there is none (SpectraDir empty) or it is the same file. A name
// with a directory (from /dbase=) is used as it stands for the first copy.
// A data directory that cannot be found is returned as written, so that
// writing there fails and names it.
std::vector<std::filesystem::path> CsvDatabaseCopies(const Workspace& ws);

// Appends the record to one copy: header first when the file is new or
// holds fewer than 3 bytes, a line end first when its last line lacks one.
// While another writer holds the file: interactively the user is asked (OK
// tries again, Cancel sets the stop flag); unattended the writer waits a
// bounded time. Returns 1 when written; 0 when not (told; the file is then
// left as it was).
[[nodiscard]] int WriteCsvRow(Workspace& ws, const std::filesystem::path& copy,
                              const CsvRecord& record);

// Seconds an unattended writer waits for the database.
double DatabaseWaitSeconds();

}  // namespace corvalites
