#pragma once
// The results database reached through ODBC: the data source "Corvalites
// Database" of the user's odbc.ini, on SQLite (a file in the working
// directory, made from "Reference Database.sqlite" when missing) or on a
// PostgreSQL server shared by several workstations. Each analysis adds one
// SampleInfo row with its Activities and PeakData rows in one transaction.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace corvalites {

struct Workspace;
class OdbcConnection;

inline constexpr const char* kOdbcDataSource = "Corvalites Database";
inline constexpr const char* kReferenceDatabaseName = "Reference Database.sqlite";
inline constexpr const char* kOdbcDatabaseExtension = ".sqlite";

// In a process of a parallel batch (for the whole process): the database
// file and the reference are those of the batch's working directory, not of
// the process's scratch directory, and each update first waits for its
// spectrum's turn, so that the rows are added in list order. waitForTurn
// false: the turn never came (the batch ended); the update is not made.
struct OdbcBatchJob {
    std::filesystem::path workingDir;
    std::function<bool(Workspace&)> waitForTurn;
};
void SetOdbcBatchJob(OdbcBatchJob job);

// The database file of a file-based data source: DatabaseName + ".sqlite" in
// the working directory (a name with a directory is taken as it is).
std::string OdbcDatabasePath(const Workspace& ws);

// Connects ws.resultsDatabase when not connected to the database the
// parameters name now. 1 connected, 0 not (told to the user; a No to creating
// the database file also sets nothing and gives 0).
int ConnectResultsDatabase(Workspace& ws);
void DisconnectResultsDatabase(Workspace& ws);

// One step of the update, inside the caller's transaction. ok false: message
// says what failed; conflict: another writer got in the way and the whole
// transaction is worth a retry.
struct InsertResult {
    bool ok = false;
    bool conflict = false;
    std::string message;
    std::int64_t id = 0;  // InsertSampleInfo: the new row's ID
};
InsertResult InsertSampleInfo(Workspace& ws, OdbcConnection& db);
InsertResult InsertActivities(Workspace& ws, OdbcConnection& db, std::int64_t sampleNumber);
InsertResult InsertPeakData(Workspace& ws, OdbcConnection& db, std::int64_t sampleNumber);

// The update after an analysis: connect when needed, then the three inserts
// in one transaction, retried when a concurrent writer took the new ID and
// rolled back on any failure, so no row is left without its sample. 1 on
// success; 0 after telling what failed (the run then counts the database as
// not written).
int UpdateOdbcDatabase(Workspace& ws);

}  // namespace corvalites
